#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace plat {

// Ordered list of strings; callers guard it with their own lock.
class TStringList {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  const std::string& Get(int i) const { return items_.at(static_cast<std::size_t>(i)); }
  void Add(std::string s) { items_.push_back(std::move(s)); }
  void Insert(int i, std::string s) { items_.insert(items_.begin() + i, std::move(s)); }
  void Delete(int i) { items_.erase(items_.begin() + i); }
  void Clear() { items_.clear(); }

 private:
  std::vector<std::string> items_;
};

}  // namespace plat
