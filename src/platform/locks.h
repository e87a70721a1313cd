#pragma once
#include <mutex>

namespace plat {

// A critical section: recursive, as the platform's is.
class TCriticalSection {
 public:
  void Acquire() { m_.lock(); }
  void Release() { m_.unlock(); }
  void lock() { m_.lock(); }
  void unlock() { m_.unlock(); }

 private:
  std::recursive_mutex m_;
};

}  // namespace plat
