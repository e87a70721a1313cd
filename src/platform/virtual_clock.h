#pragma once
#include <atomic>
#include <cstdint>

#include "platform/clock.h"

// The clock of the tests and of the headless form backend; never linked
// into the plug-in (nothing there refers to it).
namespace plat {

// A clock whose Sleep returns at once and advances time by the amount slept.
// Sleeps are summed so a test can check a back-off without waiting for it.
class VirtualClock : public Clock {
 public:
  void Sleep(std::uint32_t ms) override;
  std::uint64_t NowMs() override;
  void Advance(std::uint64_t ms);
  std::uint64_t TotalSleptMs() const;

 private:
  std::atomic<std::uint64_t> now_{0};
  std::atomic<std::uint64_t> slept_{0};
};

}  // namespace plat
