// The main job: a host session against the simulated receiver, printing what
// a user would watch: blocks per second, sample rate, frequency, lost blocks.
#include "demo_session.h"
#include "host_support.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "sim/usb_receiver.h"

namespace {

// Blocks of channel 1 in the 24-bit format, checked for continuity: a block
// that does not start where the last one ended counts as lost.
std::atomic<int> g_blocks{0};
std::atomic<int> g_lost{0};
std::uint64_t g_next = 0;
bool g_synced = false;

bool StartsAt(const std::uint8_t* block, std::uint64_t k) {
  std::uint8_t want[6];
  sim::USBReceiver::ExpectedHostSample(0, k, false, want);
  return std::memcmp(block, want, 6) == 0;
}

int __cdecl DemoCallback(int count, int status, float, void* data) {
  if (count != 130560 || status != 0) return 0;  // notifications
  const auto* block = static_cast<const std::uint8_t*>(data);
  if (!g_synced || !StartsAt(block, g_next)) {
    if (g_synced) ++g_lost;
    g_synced = false;
    // Find where the stream stands (samples come 680 to a packet).
    for (std::uint64_t k = g_next - g_next % 680; k < g_next + 50'000'000; k += 680) {
      if (StartsAt(block, k)) {
        g_next = k;
        g_synced = true;
        break;
      }
    }
  }
  g_next += 130560;
  ++g_blocks;
  return 0;
}


}  // namespace

int RunDemo(HMODULE dll, int seconds) {
  using Callback = int(__cdecl*)(int, int, float, void*);
  auto openHW = Proc<bool(__stdcall*)()>(dll, "OpenHW");
  auto closeHW = Proc<void(__stdcall*)()>(dll, "CloseHW");
  auto setCallback = Proc<void(__stdcall*)(Callback)>(dll, "SetCallback");
  auto startHW = Proc<int(__stdcall*)(int)>(dll, "StartHW");
  auto stopHW = Proc<void(__stdcall*)()>(dll, "StopHW");
  auto setLO = Proc<long long(__stdcall*)(long long)>(dll, "SetHWLO64");
  auto getLO = Proc<long long(__stdcall*)()>(dll, "GetHWLO64");
  auto getSR = Proc<int(__stdcall*)()>(dll, "GetHWSR");
  if (!openHW || !closeHW || !setCallback || !startHW || !stopHW || !setLO || !getLO || !getSR) {
    std::printf("FAIL: the plug-in lacks an export\n");
    return 1;
  }
  if (!openHW()) {
    std::printf("FAIL: OpenHW\n");
    return 1;
  }
  setCallback(DemoCallback);
  const int size = startHW(14000000);
  std::printf("demo: StartHW(14000000) = %d\n", size);
  int failures = size == 130560 ? 0 : 1;
  int last = 0;
  for (int s = 1; s <= seconds; ++s) {
    PumpFor(1000);
    const int now = g_blocks;
    std::printf("demo: t=%ds blocks/s=%d sample-rate=%d Hz frequency=%lld Hz lost=%d\n", s, now - last, getSR(),
                getLO(), g_lost.load());
    std::fflush(stdout);
    last = now;
    if (s == seconds / 2) std::printf("demo: tune to 7100000 Hz: SetHWLO64 = %lld\n", setLO(7100000));
  }
  stopHW();
  closeHW();
  const bool streamed = g_blocks > seconds;  // at least one block per second
  std::printf("demo: %d blocks, %d lost, final frequency %lld Hz\n", g_blocks.load(), g_lost.load(), getLO());
  if (!streamed) ++failures;
  if (g_lost != 0) ++failures;
  std::printf("%s: demo session\n", failures == 0 ? "ok" : "FAIL");
  return failures;
}
