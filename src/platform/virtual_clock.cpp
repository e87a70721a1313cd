/*
 * Keeps a simulated time that Sleep and Advance move forward, and records each Sleep for later
 * queries. One mutex guards it all.
 */
#include "platform/virtual_clock.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace plat {

void VirtualClock::Sleep(std::uint32_t ms) {
  std::uint32_t real = 0;
  {
    std::lock_guard<std::mutex> lk(m_);
    sleeps_.push_back(ms);
    slept_ += ms;
    now_ += ms;
    // With scale 5, Sleep(2) really waits 10 ms, Sleep(50) 1 ms and Sleep(1000) 10 ms; scale 0
    // only yields. The wait happens after the lock is released, so other threads can use the clock
    // meanwhile.
    if (pollScale_ != 0) real = ms <= 2 ? ms * pollScale_ : std::max<std::uint32_t>(1, ms / 100);
  }
  if (real != 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(real));
  } else {
    std::this_thread::yield();  // let other threads run, as a real sleep would
  }
}

std::uint64_t VirtualClock::NowMs() {
  std::lock_guard<std::mutex> lk(m_);
  return now_;
}

void VirtualClock::Advance(std::uint64_t ms) {
  std::lock_guard<std::mutex> lk(m_);
  now_ += ms;
}

std::uint64_t VirtualClock::TotalSleptMs() const {
  std::lock_guard<std::mutex> lk(m_);
  return slept_;
}

std::vector<std::uint32_t> VirtualClock::Sleeps() const {
  std::lock_guard<std::mutex> lk(m_);
  return sleeps_;
}

int VirtualClock::Count(std::uint32_t ms) const {
  std::lock_guard<std::mutex> lk(m_);
  return static_cast<int>(std::count(sleeps_.begin(), sleeps_.end(), ms));
}

void VirtualClock::SetPollScale(std::uint32_t k) {
  std::lock_guard<std::mutex> lk(m_);
  pollScale_ = k;
}

}  // namespace plat
