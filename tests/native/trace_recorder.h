#pragma once
#include <mutex>
#include <string>
#include <vector>

#include "platform/trace.h"

// Collects the trace's lines while it lives (one at a time).
class TraceRecorder {
 public:
  TraceRecorder() { plat::SetTraceSink(&Take); }
  ~TraceRecorder() {
    plat::SetTraceSink(nullptr);
    std::lock_guard<std::mutex> lk(Lock());
    Store().clear();
  }
  TraceRecorder(const TraceRecorder&) = delete;
  TraceRecorder& operator=(const TraceRecorder&) = delete;

  // Every line so far, one after the other.
  std::string Text() const {
    std::lock_guard<std::mutex> lk(Lock());
    std::string all;
    for (const std::string& line : Store()) all += line;
    return all;
  }

 private:
  static std::mutex& Lock() {
    static std::mutex m;
    return m;
  }
  static std::vector<std::string>& Store() {
    static std::vector<std::string> lines;
    return lines;
  }
  static void Take(const char* line) {
    std::lock_guard<std::mutex> lk(Lock());
    Store().emplace_back(line);
  }
};
