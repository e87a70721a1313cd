/*
 * Runs queued tasks on detached threads that are never joined. Run puts a task in the pool's queue
 * and starts a thread if too few are idle; a worker takes it, invokes it outside the lock and
 * signals its state, on which Wait blocks. Pool and task states are shared, so either outlives its
 * handle while a worker still needs it.
 */
#include "platform/tasks.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/trace.h"

namespace plat {

struct TaskState {
  std::shared_ptr<IProc> proc;
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
};

struct PoolState {
  std::mutex m;
  std::condition_variable cv;
  std::deque<std::shared_ptr<TaskState>> work;
  int threads = 0;
  int idle = 0;
  bool closing = false;
};

namespace {

std::atomic<int> g_liveWorkers{0};
thread_local const TaskState* t_current = nullptr;
thread_local bool t_poolThread = false;

void RunOne(TaskState& t) {
  t_current = &t;
  try {
    t.proc->Invoke();
  } catch (...) {
    KXJ_TRACE_CAUGHT();
    // A failure ends the task; it must not end the process.
  }
  t_current = nullptr;
  // Comes before done is set, so whoever sees the task finished knows this reference to the object
  // is gone.
  t.proc.reset();  // the task object dies on its own thread, after Invoke
  std::lock_guard<std::mutex> lk(t.m);
  t.done = true;
  t.cv.notify_all();
}

void Worker(void* arg) {
  std::shared_ptr<PoolState> pool = std::move(*static_cast<std::shared_ptr<PoolState>*>(arg));
  delete static_cast<std::shared_ptr<PoolState>*>(arg);
  t_poolThread = true;
  std::unique_lock<std::mutex> lk(pool->m);
  for (;;) {
    ++pool->idle;
    // Closing alone does not end a worker: tasks already queued still run first.
    pool->cv.wait(lk, [&] { return pool->closing || !pool->work.empty(); });
    --pool->idle;
    if (pool->work.empty()) break;  // closing and nothing left
    auto task = std::move(pool->work.front());
    pool->work.pop_front();
    lk.unlock();
    RunOne(*task);
    task.reset();
    lk.lock();
  }
  --pool->threads;
  lk.unlock();
  // The pool state goes before the count drops, so WaitForPoolThreadsToEnd cannot return while
  // this thread still holds it.
  pool.reset();
  g_liveWorkers.fetch_sub(1, std::memory_order_release);
}

}  // namespace

bool WaitForPoolThreadsToEnd(std::uint32_t ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (g_liveWorkers.load(std::memory_order_acquire) > 0) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

bool ITask::Wait(std::uint32_t ms) const {
  // An empty handle counts as ended.
  if (!state_) return true;
  std::unique_lock<std::mutex> lk(state_->m);
  return state_->cv.wait_for(lk, std::chrono::milliseconds(ms), [&] { return state_->done; });
}

bool ITask::Finished() const { return Wait(0); }

bool ITask::IsCurrent() const { return state_ && state_.get() == t_current; }

bool OnPoolThread() { return t_poolThread; }

TThreadPool::TThreadPool() : state_(std::make_shared<PoolState>()) {}

TThreadPool::~TThreadPool() {
  std::lock_guard<std::mutex> lk(state_->m);
  state_->closing = true;
  state_->cv.notify_all();
}

ITask TThreadPool::Run(std::shared_ptr<IProc> proc) {
  auto task = std::make_shared<TaskState>();
  task->proc = std::move(proc);
  std::lock_guard<std::mutex> lk(state_->m);
  state_->work.push_back(task);
  // A woken worker counts as idle until it takes its task off the queue, so the two numbers stay
  // comparable: one idle and two queued starts another thread.
  if (state_->idle < static_cast<int>(state_->work.size())) {
    auto* arg = new std::shared_ptr<PoolState>(state_);
    // Counted before the start, so a wait at unload cannot miss a thread that has yet to run.
    g_liveWorkers.fetch_add(1, std::memory_order_relaxed);
    if (StartPoolThread(Worker, arg)) {
      ++state_->threads;
    } else {
      g_liveWorkers.fetch_sub(1, std::memory_order_relaxed);
      delete arg;
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    }
  }
  state_->cv.notify_one();
  return ITask(task);
}

int TThreadPool::ThreadCount() const {
  std::lock_guard<std::mutex> lk(state_->m);
  return state_->threads;
}

}  // namespace plat
