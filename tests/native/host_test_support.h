#pragma once
// What the host's callbacks receive, the command queues of both links as if
// both were up, and tasks that run until told to end.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "common/command_queue.h"
#include "common/receiver_state.h"
#include "platform/calling.h"
#include "platform/forms/headless_backend.h"
#include "platform/tasks.h"
#include "plugin/extio_exports.h"
#include "wait_for.h"

namespace host_test {

using Bytes = std::vector<std::uint8_t>;

// One notification as the host saw it, with the value it read back.
struct Note {
  int slot;
  int status;
  std::int64_t value;  // GetHWLO64 for 101, GetHWSR for 100, else 0
  std::uint64_t atMs;  // on the window thread's clock
};

// The host's side: notifications per slot, sample blocks counted.
struct HostLog {
  std::mutex m;
  std::vector<Note> notes;
  std::atomic<int> blocks[4] = {};
  bool readBack = true;   // the host reads the value back inside the callback
  int throwOnStatus = 0;  // a host whose code fails on this notification
  int echoes = 0;         // a host that sets the frequency it read back again, this many times
  forms::HeadlessBackend* clock = nullptr;

  std::vector<Note> Notes(int status = 0) {
    std::lock_guard<std::mutex> lk(m);
    std::vector<Note> out;
    for (const Note& n : notes) {
      if (status == 0 || n.status == status) out.push_back(n);
    }
    return out;
  }
};

inline HostLog* g_log = nullptr;

template <int Slot>
int KXJ_CDECL Callback(int count, int status, float, void*) {
  HostLog& log = *g_log;
  if (count != -1) {
    ++log.blocks[Slot];
    return 0;
  }
  std::int64_t value = 0;
  if (status == 101) value = log.readBack ? GetHWLO64() : common::ReportedLO();
  if (status == 100) value = log.readBack ? GetHWSR() : common::ReportedSampleRate();
  {
    std::lock_guard<std::mutex> lk(log.m);
    log.notes.push_back({Slot, status, value, log.clock ? log.clock->NowMs() : 0});
  }
  if (status == log.throwOnStatus) throw std::runtime_error("host failure");
  if (status == 101 && log.echoes > 0) {
    --log.echoes;
    SetHWLO64(value);
  }
  return 0;
}

inline constexpr common::ExtIOCallback kCallbacks[4] = {Callback<0>, Callback<1>, Callback<2>, Callback<3>};

// Both links counted as open, each with its queue, so that posted commands
// stay there to be read. No task drains them.
struct QueueProbe {
  QueueProbe() {
    common::FTHandle = reinterpret_cast<void*>(0x5A5A);
    common::LANSocket = 0x5A5A;
    if (!common::Take(common::USBCmdQueue)) common::USBCmdQueue.Create();
    if (!common::Take(common::LANCmdQueue)) common::LANCmdQueue.Create();
  }
  ~QueueProbe() {
    common::FTHandle = nullptr;
    common::LANSocket = net::kInvalidSocket;
  }
  static std::vector<Bytes> Commands(const common::CommandQueue& q) {
    std::vector<Bytes> out;
    const common::QueueRef r = common::Take(q);
    if (!r) return out;
    std::lock_guard<plat::TCriticalSection> lk(*r.lock);
    for (int i = 0; i < r.list->Count(); ++i) {
      const std::string& c = r.list->Get(i);
      out.emplace_back(c.begin(), c.end());
    }
    return out;
  }
  static std::vector<Bytes> USB() { return Commands(common::USBCmdQueue); }
  static std::vector<Bytes> LAN() { return Commands(common::LANCmdQueue); }
  // Takes the head off a queue, as its acknowledgement does.
  static void SendHead(const common::CommandQueue& q) {
    const common::QueueRef r = common::Take(q);
    std::lock_guard<plat::TCriticalSection> lk(*r.lock);
    if (r.list->Count() > 0) r.list->Delete(0);
  }
  static void Clear() {
    for (const common::CommandQueue* q : {&common::USBCmdQueue, &common::LANCmdQueue}) {
      const common::QueueRef r = common::Take(*q);
      std::lock_guard<plat::TCriticalSection> lk(*r.lock);
      r.list->Clear();
    }
  }
};

// A task that runs until `done` says so (polling gently).
class UntilTask : public plat::IProc {
 public:
  explicit UntilTask(std::function<bool()> done) : done_(std::move(done)) {}
  void Invoke() override {
    while (!done_()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

 private:
  std::function<bool()> done_;
};

inline plat::ITask RunUntil(plat::TThreadPool& pool, std::function<bool()> done) {
  return pool.Run(std::make_shared<UntilTask>(std::move(done)));
}

// An end signal that abandoned tasks may still read after their test ended.
using EndFlag = std::shared_ptr<std::atomic<bool>>;
inline EndFlag NewEndFlag() { return std::make_shared<std::atomic<bool>>(false); }
inline plat::ITask RunUntilEnd(plat::TThreadPool& pool, EndFlag end) {
  return RunUntil(pool, [end] { return end->load(); });
}

}  // namespace host_test
