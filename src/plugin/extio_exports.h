#pragma once
#include <cstdint>

#include "common/receiver_state.h"
#include "platform/calling.h"

// The plug-in interface: every export is a free function with the Windows
// API convention, exported under its undecorated name.
extern "C" {
bool KXJ_STDCALL InitHW(char* name, char* model, int* type);
bool KXJ_STDCALL OpenHW();
void KXJ_STDCALL CloseHW();
int KXJ_STDCALL StartHW(std::int32_t freq);
std::int64_t KXJ_STDCALL StartHW64(std::int64_t freq);
void KXJ_STDCALL StopHW();
std::int32_t KXJ_STDCALL SetHWLO(std::int32_t freq);
std::int64_t KXJ_STDCALL SetHWLO64(std::int64_t freq);
std::int32_t KXJ_STDCALL GetHWLO();
std::int64_t KXJ_STDCALL GetHWLO64();
std::int32_t KXJ_STDCALL GetHWSR();
int KXJ_STDCALL GetStatus();
void KXJ_STDCALL SetCallback(common::ExtIOCallback callback);
void KXJ_STDCALL TuneChanged(std::int32_t freq);
void KXJ_STDCALL VersionInfo(const char* progname, int major, int minor);
void KXJ_STDCALL ExtIoSDRInfo(int info, int value, void* ptr);
int KXJ_STDCALL GetAttenuators(int idx, float* attenuation);
int KXJ_STDCALL GetActualAttIdx();
int KXJ_STDCALL SetAttenuators(int idx);
void KXJ_STDCALL ShowGUI();
void KXJ_STDCALL HideGUI();
}

namespace plugin {
// The entry routine's work: reason 0 is process detach. `terminating` is
// true when the whole process ends (its other threads are already gone).
int LibraryEntry(void* instance, std::uint32_t reason, bool terminating);
}  // namespace plugin
