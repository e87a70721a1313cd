#pragma once
#include <atomic>

namespace common {

// A module-wide field that several threads read and write without a lock:
// each access is one atomic access of the field's width, relaxed, because
// nothing relies on the order in which two fields become visible.
template <typename T>
class Shared {
 public:
  constexpr Shared() : v_() {}
  constexpr Shared(T v) : v_(v) {}  // NOLINT: reads like the plain field it stands for
  Shared(const Shared&) = delete;
  // Takes the other field's value: one load, then one store.
  Shared& operator=(const Shared& other) {
    v_.store(other.load(), std::memory_order_relaxed);
    return *this;
  }

  operator T() const { return v_.load(std::memory_order_relaxed); }  // NOLINT
  T load() const { return v_.load(std::memory_order_relaxed); }
  Shared& operator=(T v) {
    v_.store(v, std::memory_order_relaxed);
    return *this;
  }
  T exchange(T v) { return v_.exchange(v, std::memory_order_relaxed); }
  // Stores desired only while the field still holds expected.
  bool compare_exchange(T expected, T desired) {
    return v_.compare_exchange_strong(expected, desired, std::memory_order_relaxed);
  }
  // Increments return the new value, as "x += 1" then "read x" would.
  T operator++() { return v_.fetch_add(1, std::memory_order_relaxed) + 1; }
  T operator+=(T d) { return v_.fetch_add(d, std::memory_order_relaxed) + d; }

 private:
  std::atomic<T> v_;
  static_assert(std::atomic<T>::is_always_lock_free, "shared fields are single machine words");
};

}  // namespace common
