/*
 * Gives fixed answers for most of the exports: starts and attenuator calls return -1, tuning
 * setters return 0, and the void ones do nothing. Only the frequency and sample rate getters read
 * the shared receiver state. The other export files define the same functions, so a binary can
 * link either this file or those.
 */
#include "plugin/extio_exports.h"

// Exports whose behaviour has not been built yet. Each answers as the
// library does while it is not open.

int KXJ_STDCALL StartHW(std::int32_t) { return -1; }
std::int64_t KXJ_STDCALL StartHW64(std::int64_t) { return -1; }
void KXJ_STDCALL StopHW() {}
std::int32_t KXJ_STDCALL SetHWLO(std::int32_t) { return 0; }
std::int64_t KXJ_STDCALL SetHWLO64(std::int64_t) { return 0; }
std::int32_t KXJ_STDCALL GetHWLO() { return static_cast<std::int32_t>(common::ReportedLO()); }
std::int64_t KXJ_STDCALL GetHWLO64() { return common::ReportedLO(); }
// The rate is returned as stored, without the floor of 41000 and the countdown of pending
// notifications found in tuning_exports.cpp.
std::int32_t KXJ_STDCALL GetHWSR() { return static_cast<std::int32_t>(common::ReportedSampleRate()); }
int KXJ_STDCALL GetStatus() { return 0; }
void KXJ_STDCALL SetCallback(common::ExtIOCallback) {}
void KXJ_STDCALL TuneChanged(std::int32_t) {}
void KXJ_STDCALL VersionInfo(const char*, int, int) {}
void KXJ_STDCALL ExtIoSDRInfo(int, int, void*) {}
int KXJ_STDCALL GetAttenuators(int, float*) { return -1; }
int KXJ_STDCALL GetActualAttIdx() { return -1; }
int KXJ_STDCALL SetAttenuators(int) { return -1; }
void KXJ_STDCALL ShowGUI() {}
void KXJ_STDCALL HideGUI() {}
