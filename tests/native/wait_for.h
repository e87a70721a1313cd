#pragma once
#include <chrono>
#include <thread>

// Polls until a condition holds that another thread brings about; the bound
// only keeps a broken build from hanging, it measures nothing.
template <typename Pred>
bool WaitFor(Pred done, std::chrono::seconds bound = std::chrono::seconds(60)) {
  const auto end = std::chrono::steady_clock::now() + bound;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}
