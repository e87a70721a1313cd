/*
 * Holds one atomic pointer to the current clock, at first the steady-clock one. The release store
 * pairs with the acquire load, so a thread that sees a new clock also sees its contents.
 */
#include "platform/clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace plat {
namespace {

class RealClock final : public Clock {
 public:
  void Sleep(std::uint32_t ms) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
  std::uint64_t NowMs() override {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  }
};

RealClock g_real;
std::atomic<Clock*> g_clock{&g_real};

}  // namespace

Clock& CurrentClock() { return *g_clock.load(std::memory_order_acquire); }

// The pointer is not owned; the clock must outlive its use.
void InstallClock(Clock* clock) {
  g_clock.store(clock ? clock : &g_real, std::memory_order_release);
}

}  // namespace plat
