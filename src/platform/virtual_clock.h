#pragma once
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/clock.h"

// The clock of the tests and of the headless form backend; never linked
// into the plug-in (nothing there refers to it).
namespace plat {

// A clock whose time passes only by sleeping and by Advance. Every sleep is
// recorded, so a test can check a back-off without waiting for it.
//
// By default a sleep takes no real time. With a poll scale k (not 0) polls,
// sleeps of 2 ms or less, take k times their length in real time, so that a
// stream over real sockets has its real poll budget; longer pauses take a
// hundredth of their length (at least 1 ms).
class VirtualClock : public Clock {
 public:
  explicit VirtualClock(std::uint32_t pollScale = 0) : pollScale_(pollScale) {}

  void Sleep(std::uint32_t ms) override;
  std::uint64_t NowMs() override;
  void Advance(std::uint64_t ms);

  std::uint64_t TotalSleptMs() const;
  // Every sleep so far, in order.
  std::vector<std::uint32_t> Sleeps() const;
  // How many sleeps were exactly ms long.
  int Count(std::uint32_t ms) const;

  void SetPollScale(std::uint32_t k);

 private:
  mutable std::mutex m_;
  std::uint64_t now_ = 0;
  std::uint64_t slept_ = 0;
  std::vector<std::uint32_t> sleeps_;
  std::uint32_t pollScale_;
};

}  // namespace plat
