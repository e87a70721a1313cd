#include "platform/virtual_clock.h"

#include <thread>

namespace plat {

void VirtualClock::Sleep(std::uint32_t ms) {
  slept_.fetch_add(ms, std::memory_order_relaxed);
  now_.fetch_add(ms, std::memory_order_relaxed);
  // Let other threads run, as a real sleep would.
  std::this_thread::yield();
}

std::uint64_t VirtualClock::NowMs() { return now_.load(std::memory_order_relaxed); }
void VirtualClock::Advance(std::uint64_t ms) { now_.fetch_add(ms, std::memory_order_relaxed); }
std::uint64_t VirtualClock::TotalSleptMs() const { return slept_.load(std::memory_order_relaxed); }

}  // namespace plat
