#pragma once
#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

namespace plat {

// Ordered list of strings; callers guard it with their own lock. The count
// may also be read without the lock (a hint, re-checked under it).
class TStringList {
 public:
  int Count() const { return count_.load(std::memory_order_relaxed); }
  const std::string& Get(int i) const { return items_.at(static_cast<std::size_t>(i)); }
  void Add(std::string s) {
    items_.push_back(std::move(s));
    Recount();
  }
  void Insert(int i, std::string s) {
    items_.insert(items_.begin() + i, std::move(s));
    Recount();
  }
  void Delete(int i) {
    items_.erase(items_.begin() + i);
    Recount();
  }
  void Clear() {
    items_.clear();
    Recount();
  }

 private:
  void Recount() { count_.store(static_cast<int>(items_.size()), std::memory_order_relaxed); }
  std::vector<std::string> items_;
  std::atomic<int> count_{0};
};

}  // namespace plat
