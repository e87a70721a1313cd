#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

// The private task pool: long-running tasks (data tasks, the connect task)
// started on pool threads and stopped by a flag plus a bounded wait.
namespace plat {

// The parameterless procedure a task runs.
class IProc {
 public:
  virtual ~IProc() = default;
  virtual void Invoke() = 0;
};

struct TaskState;
struct PoolState;

// Counted handle of a started task. Releasing it (or letting it go out of
// scope) abandons the task, which keeps itself alive until Invoke returns.
class ITask {
 public:
  ITask() = default;
  // True when the task has ended, at the latest after ms milliseconds.
  // Only a signal is awaited, never a thread join, so this is safe under
  // the Windows loader lock.
  bool Wait(std::uint32_t ms) const;
  bool Finished() const;
  // True on the task's own thread while it runs: it must not wait for itself.
  bool IsCurrent() const;
  void Release() { state_.reset(); }
  explicit operator bool() const { return state_ != nullptr; }
  // The same started task (or both empty).
  friend bool operator==(const ITask&, const ITask&) = default;

 private:
  friend class TThreadPool;
  explicit ITask(std::shared_ptr<TaskState> s) : state_(std::move(s)) {}
  std::shared_ptr<TaskState> state_;
};

// Pool threads run the host's sample callbacks, and hosts put large arrays
// on the callback's stack: the stack is reserved here, never left to the
// host executable's default (often 1 MiB).
inline constexpr std::size_t kPoolThreadStackBytes = std::size_t{8} << 20;

// Starts a detached thread with a stack of kPoolThreadStackBytes. False when
// the system refuses.
bool StartPoolThread(void (*entry)(void*), void* arg);

// Threads are kept for reuse while the pool lives; a released pool lets its
// idle threads end and its busy ones end after their task.
class TThreadPool {
 public:
  TThreadPool();
  ~TThreadPool();
  TThreadPool(const TThreadPool&) = delete;
  TThreadPool& operator=(const TThreadPool&) = delete;

  ITask Run(std::shared_ptr<IProc> proc);
  // Threads currently alive (idle or busy); for tests.
  int ThreadCount() const;

 private:
  std::shared_ptr<PoolState> state_;
};

// Waits (polling a counter, never joining) until every pool thread of the
// process has left its work loop, or ms pass. Used before the module's code
// goes away at unload. True when none is left.
bool WaitForPoolThreadsToEnd(std::uint32_t ms);

// True on a pool thread (inside a task or idle between tasks).
bool OnPoolThread();

struct TTask {
  static ITask Run(std::shared_ptr<IProc> proc, TThreadPool& pool) { return pool.Run(std::move(proc)); }
};

}  // namespace plat
