#include "platform/forms/own_code.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/forms/application.h"
#include "platform/trace.h"

namespace plat {
namespace {

thread_local int t_depth = 0;
std::mutex g_lock;
std::condition_variable g_closed;
std::thread::id g_windowThread;  // under g_lock
CloseWork g_pending = nullptr;   // under g_lock
std::atomic<bool> g_pendingFlag{false};

void PostRunner() {
  forms::Application().Post([] { RunPendingClose(); });
}

}  // namespace

OwnCode::OwnCode() { ++t_depth; }

OwnCode::~OwnCode() {
  // Unwound to the outermost scope: the held close runs from the next message.
  if (--t_depth == 0 && g_pendingFlag.load() && OnWindowThread()) PostRunner();
}

void SetWindowThread() {
  std::lock_guard<std::mutex> lk(g_lock);
  g_windowThread = std::this_thread::get_id();
}

void ForgetWindowThread() {
  std::lock_guard<std::mutex> lk(g_lock);
  g_windowThread = std::thread::id();
}

bool OnWindowThread() {
  std::lock_guard<std::mutex> lk(g_lock);
  return g_windowThread == std::thread::id() || g_windowThread == std::this_thread::get_id();
}

bool InsideOwnCode() { return t_depth > 0 && OnWindowThread(); }

bool ClosePending() { return g_pendingFlag.load(); }

bool PumpInside() {
  OwnCode inside;
  forms::Application().ProcessMessages();
  forms::Application().HandleMessage();
  return !ClosePending();
}

bool RequestClose(CloseWork work) {
  {
    std::lock_guard<std::mutex> lk(g_lock);
    g_pending = work;
    g_pendingFlag = true;
  }
  if (OnWindowThread()) {
    if (t_depth == 0) {
      RunPendingClose();
      return true;
    }
    return false;  // the outermost scope posts it when it ends
  }
  PostRunner();
  return false;
}

void RunPendingClose() {
  if (t_depth > 0 || !OnWindowThread()) return;
  CloseWork work = nullptr;
  {
    std::lock_guard<std::mutex> lk(g_lock);
    work = g_pending;
  }
  if (!work) return;
  {
    OwnCode inside;  // the close's own message boxes pump: no second run from there
    try {
      work();
    } catch (...) {
      KXJ_TRACE_CAUGHT();
    }
    std::lock_guard<std::mutex> lk(g_lock);
    g_pending = nullptr;
    g_pendingFlag = false;
  }
  g_closed.notify_all();
}

bool AwaitPendingClose(std::uint32_t ms) {
  std::unique_lock<std::mutex> lk(g_lock);
  return g_closed.wait_for(lk, std::chrono::milliseconds(ms), [] { return g_pending == nullptr; });
}

void ResetOwnCode() {
  {
    std::lock_guard<std::mutex> lk(g_lock);
    g_pending = nullptr;
    g_pendingFlag = false;
    g_windowThread = std::thread::id();
  }
  g_closed.notify_all();
}

}  // namespace plat
