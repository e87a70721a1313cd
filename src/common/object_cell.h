#pragma once
#include <memory>
#include <mutex>
#include <utility>

namespace common {

// A module-wide reference to an object that is created and freed by the host's
// thread while other threads may look at it. A reader takes its own counted
// reference, so an object is never freed while a straggler still uses it.
template <typename T>
class ObjectCell {
 public:
  std::shared_ptr<T> get() const {
    std::lock_guard<std::mutex> lk(m_);
    return p_;
  }
  void set(std::shared_ptr<T> p) {
    std::shared_ptr<T> old;
    {
      std::lock_guard<std::mutex> lk(m_);
      old = std::exchange(p_, std::move(p));
    }
  }
  void reset() { set(nullptr); }
  // Takes the other cell's object (or its emptiness).
  ObjectCell& operator=(const ObjectCell& other) {
    set(other.get());
    return *this;
  }
  explicit operator bool() const { return get() != nullptr; }

 private:
  mutable std::mutex m_;
  std::shared_ptr<T> p_;
};

}  // namespace common
