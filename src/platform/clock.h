#pragma once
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

}  // namespace plat
