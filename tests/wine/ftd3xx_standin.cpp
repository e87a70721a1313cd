// A stand-in for the FT60x vendor library, for the wine checks only: the
// simulated bridge with the simulated receiver attached, exported under the
// library's names. Copied beside the test host as FTD3XXWU.DLL; never shipped.
#include "platform/ft60x.h"
#include "sim/ft60x_sim.h"
#include "sim/receiver_engine.h"
#include "sim/usb_receiver.h"

#include <vector>

using namespace ft60x;

namespace {

struct Receiver {
  sim::Ft60xSim device;
  sim::ReceiverEngine engine;
  sim::UsbReceiver usb{engine};
  Receiver() { device.AttachPeer(&usb); }
};

// Made at the first call (never inside DllMain) and kept for the process.
Receiver& Rx() {
  static Receiver* receiver = new Receiver();
  return *receiver;
}

const Api& Table() {
  Rx();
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

// For the test host only: what the simulated receiver holds and took, and
// its firmware side. The image received (up to cap bytes copied); returns its size.
unsigned KXJ_STDCALL KxjSimFirmwareImage(unsigned char* out, unsigned cap) {
  const std::vector<std::uint8_t> image = Rx().engine.firmware.Image();
  for (unsigned i = 0; i < cap && i < image.size(); ++i) out[i] = image[i];
  return static_cast<unsigned>(image.size());
}
// Block j (from 1) goes unanswered; 0 answers every block.
void KXJ_STDCALL KxjSimSilentBlock(unsigned block) {
  sim::FirmwareMemory::Knobs k;
  k.silent = block ? sim::FirmwareMemory::Silent::Block : sim::FirmwareMemory::Silent::None;
  k.silentBlock = block;
  Rx().engine.firmware.SetKnobs(k);
}
int KXJ_STDCALL KxjSimRecoveryClears() { return Rx().engine.firmware.RecoveryClears(); }
unsigned KXJ_STDCALL KxjSimRegister16(int reg) { return Rx().engine.Register16(reg); }
unsigned KXJ_STDCALL KxjSimRegister32(int reg) { return Rx().engine.Register32(reg); }
unsigned KXJ_STDCALL KxjSimClockWord() { return Rx().engine.ClockWord(); }
unsigned KXJ_STDCALL KxjSimCommandCount() { return static_cast<unsigned>(Rx().engine.Commands().size()); }
// Copies command i (opcode first) into buf; returns its length, or -1.
int KXJ_STDCALL KxjSimCommand(int i, unsigned char* buf, int size) {
  const auto cmds = Rx().engine.Commands();
  if (i < 0 || i >= static_cast<int>(cmds.size())) return -1;
  const auto& c = cmds[static_cast<std::size_t>(i)];
  const int n = static_cast<int>(c.size()) < size ? static_cast<int>(c.size()) : size;
  for (int k = 0; k < n; ++k) buf[k] = c[static_cast<std::size_t>(k)];
  return static_cast<int>(c.size());
}
// What the receiver reports in its status word.
void KXJ_STDCALL KxjSimSetStatus(int temperature, int gps, int overload1, int overload2) {
  Rx().engine.SetStatus(static_cast<std::int8_t>(temperature), static_cast<std::int16_t>(gps), overload1 != 0,
                        overload2 != 0);
}
}
