// A stand-in for the FT60x vendor library, for the wine checks only: the
// simulated bridge with the simulated receiver attached, exported under the
// library's names. Copied beside the test host as FTD3XXWU.DLL; never shipped.
#include "platform/ft60x.h"
#include "sim/ft60x_sim.h"
#include "sim/receiver_engine.h"
#include "sim/usb_receiver.h"

using namespace ft60x;

namespace {

struct Receiver {
  sim::Ft60xSim device;
  sim::ReceiverEngine engine;
  sim::UsbReceiver usb{engine};
  Receiver() { device.AttachPeer(&usb); }
};

// Made at the first call (never inside DllMain) and kept for the process.
Receiver& TheReceiver() {
  static Receiver* receiver = new Receiver();
  return *receiver;
}

const Api& Table() {
  TheReceiver();
  return sim::Ft60xBridge();
}

}  // namespace

extern "C" {
FT_STATUS KXJ_STDCALL FT_CreateDeviceInfoList(LPDWORD n) { return Table().FT_CreateDeviceInfoList(n); }
FT_STATUS KXJ_STDCALL FT_Create(PVOID arg, ULONG flags, FT_HANDLE* h) { return Table().FT_Create(arg, flags, h); }
FT_STATUS KXJ_STDCALL FT_Close(FT_HANDLE h) { return Table().FT_Close(h); }
FT_STATUS KXJ_STDCALL FT_SetSuspendTimeout(FT_HANDLE h, ULONG t) { return Table().FT_SetSuspendTimeout(h, t); }
FT_STATUS KXJ_STDCALL FT_SetPipeTimeout(FT_HANDLE h, UCHAR pipe, ULONG ms) {
  return Table().FT_SetPipeTimeout(h, pipe, ms);
}
FT_STATUS KXJ_STDCALL FT_SetStreamPipe(FT_HANDLE h, BOOLEAN allWrite, BOOLEAN allRead, UCHAR pipe, ULONG size) {
  return Table().FT_SetStreamPipe(h, allWrite, allRead, pipe, size);
}
FT_STATUS KXJ_STDCALL FT_ReadPipe(FT_HANDLE h, UCHAR pipe, PUCHAR buf, ULONG len, PULONG n, LPOVERLAPPED ov) {
  return Table().FT_ReadPipe(h, pipe, buf, len, n, ov);
}
FT_STATUS KXJ_STDCALL FT_ReadPipeEx(FT_HANDLE h, UCHAR pipe, PUCHAR buf, ULONG len, PULONG n, LPOVERLAPPED ov) {
  return Table().FT_ReadPipeEx(h, pipe, buf, len, n, ov);
}
FT_STATUS KXJ_STDCALL FT_WritePipe(FT_HANDLE h, UCHAR pipe, PUCHAR buf, ULONG len, PULONG n, LPOVERLAPPED ov) {
  return Table().FT_WritePipe(h, pipe, buf, len, n, ov);
}
FT_STATUS KXJ_STDCALL FT_InitializeOverlapped(FT_HANDLE h, LPOVERLAPPED ov) {
  return Table().FT_InitializeOverlapped(h, ov);
}
FT_STATUS KXJ_STDCALL FT_GetOverlappedResult(FT_HANDLE h, LPOVERLAPPED ov, PULONG n, BOOL wait) {
  return Table().FT_GetOverlappedResult(h, ov, n, wait);
}
FT_STATUS KXJ_STDCALL FT_ReleaseOverlapped(FT_HANDLE h, LPOVERLAPPED ov) { return Table().FT_ReleaseOverlapped(h, ov); }
FT_STATUS KXJ_STDCALL FT_AbortPipe(FT_HANDLE h, UCHAR pipe) { return Table().FT_AbortPipe(h, pipe); }
FT_STATUS KXJ_STDCALL FT_ClearStreamPipe(FT_HANDLE h, BOOLEAN allWrite, BOOLEAN allRead, UCHAR pipe) {
  return Table().FT_ClearStreamPipe(h, allWrite, allRead, pipe);
}
FT_STATUS KXJ_STDCALL FT_CycleDevicePort(FT_HANDLE h) { return Table().FT_CycleDevicePort(h); }

// For the test host, not the library's: what the receiver reports, and what it was set to.
void KXJ_STDCALL KXJSim_SetStatus(int temperature, int gps, int overload1, int overload2) {
  TheReceiver().engine.SetStatus(static_cast<std::int8_t>(temperature), static_cast<std::int16_t>(gps), overload1 != 0,
                                 overload2 != 0);
}
std::uint32_t KXJ_STDCALL KXJSim_Register32(int reg) { return TheReceiver().engine.Register32(reg); }
}
