#pragma once
#include <atomic>
#include <cstdint>

// One seam for sleeping and for reading monotonic time, so that back-off
// paths can run on a virtual clock in tests.
namespace plat {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual void Sleep(std::uint32_t ms) = 0;
  virtual std::uint64_t NowMs() = 0;
};

// The process-wide clock; the real one unless a test installed another.
Clock& CurrentClock();
// Installs a clock (nullptr restores the real one). Not for use while tasks run.
void InstallClock(Clock* clock);

inline void Sleep(std::uint32_t ms) { CurrentClock().Sleep(ms); }
inline std::uint64_t NowMs() { return CurrentClock().NowMs(); }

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
