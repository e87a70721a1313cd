#pragma once
#include <utility>

// Every export ends a failure raised inside it at the boundary: the host
// receives the export's failure value instead.
namespace plugin {

template <typename R, typename F>
R Guard(R failure, F&& body) noexcept {
  try {
    return std::forward<F>(body)();
  } catch (...) {
    return failure;
  }
}

template <typename F>
void Guard(F&& body) noexcept {
  try {
    std::forward<F>(body)();
  } catch (...) {
  }
}

}  // namespace plugin
