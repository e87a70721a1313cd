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
  sim::FT60xSim device;
  sim::ReceiverEngine engine;
  sim::USBReceiver usb{engine};
  Receiver() { device.AttachPeer(&usb); }
};

// Made at the first call (never inside DllMain) and kept for the process.
Receiver& Rx() {
  static Receiver* receiver = new Receiver();
  return *receiver;
}

const Api& Table() {
  Rx();
  return sim::FT60xBridge();
}

}  // namespace

// Exported undecorated (the build links with --kill-at), as the library does.
#define KXJ_EXPORT __declspec(dllexport)

extern "C" {
#define KXJ_STANDIN_CALL(name, params, args) \
  KXJ_EXPORT FT_STATUS KXJ_STDCALL FT_##name params { return Table().FT_##name args; }
KXJ_FT60X_CALLS(KXJ_STANDIN_CALL)
#undef KXJ_STANDIN_CALL

// For the test host only: what the simulated receiver holds and took, and
// its firmware side. The image received (up to cap bytes copied); returns its size.
KXJ_EXPORT unsigned KXJ_STDCALL KxjSimFirmwareImage(unsigned char* out, unsigned cap) {
  const std::vector<std::uint8_t> image = Rx().engine.firmware.Image();
  for (unsigned i = 0; i < cap && i < image.size(); ++i) out[i] = image[i];
  return static_cast<unsigned>(image.size());
}
// Block j (from 1) goes unanswered; 0 answers every block.
KXJ_EXPORT void KXJ_STDCALL KxjSimSilentBlock(unsigned block) {
  sim::FirmwareMemory::Knobs k;
  k.silent = block ? sim::FirmwareMemory::Silent::Block : sim::FirmwareMemory::Silent::None;
  k.silentBlock = block;
  Rx().engine.firmware.SetKnobs(k);
}
KXJ_EXPORT int KXJ_STDCALL KxjSimRecoveryClears() { return Rx().engine.firmware.RecoveryClears(); }
KXJ_EXPORT unsigned KXJ_STDCALL KxjSimRegister16(int reg) { return Rx().engine.Register16(reg); }
KXJ_EXPORT unsigned KXJ_STDCALL KxjSimRegister32(int reg) { return Rx().engine.Register32(reg); }
KXJ_EXPORT unsigned KXJ_STDCALL KxjSimClockWord() { return Rx().engine.ClockWord(); }
KXJ_EXPORT unsigned KXJ_STDCALL KxjSimCommandCount() { return static_cast<unsigned>(Rx().engine.Commands().size()); }
// Copies command i (opcode first) into buf; returns its length, or -1.
KXJ_EXPORT int KXJ_STDCALL KxjSimCommand(int i, unsigned char* buf, int size) {
  const auto cmds = Rx().engine.Commands();
  if (i < 0 || i >= static_cast<int>(cmds.size())) return -1;
  const auto& c = cmds[static_cast<std::size_t>(i)];
  const int n = static_cast<int>(c.size()) < size ? static_cast<int>(c.size()) : size;
  for (int k = 0; k < n; ++k) buf[k] = c[static_cast<std::size_t>(k)];
  return static_cast<int>(c.size());
}
// What the receiver reports in its status word.
KXJ_EXPORT void KXJ_STDCALL KxjSimSetStatus(int temperature, int gps, int overload1, int overload2) {
  Rx().engine.SetStatus(static_cast<std::int8_t>(temperature), static_cast<std::int16_t>(gps), overload1 != 0,
                        overload2 != 0);
}
}
