/*
 * Checks the task pool and the virtual clock of the platform layer. A task runs on a pool thread
 * that shares ownership of the task object, so it can outlive both its handle and its pool, and an
 * exception ends the task alone. The tests hold tasks back with promises instead of sleeping,
 * which makes Wait(0) on a blocked task certain to report false. The virtual clock moves its time
 * forward on a sleep without waiting.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <future>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/clock.h"
#include "platform/virtual_clock.h"
#include "platform/tasks.h"

using plat::IProc;
using plat::ITask;
using plat::TThreadPool;
using plat::TTask;

namespace {

// Runs until released, then writes into its own members, as a data task
// that outlives its stopper would.
struct Straggler : IProc {
  std::promise<void> go;
  std::shared_future<void> goSignal = go.get_future().share();
  // Belongs to the test, not to the task, so the test can still wait on it after giving up its own
  // reference to the task.
  std::promise<void>* ended;
  std::vector<int> scratch = std::vector<int>(1024);
  explicit Straggler(std::promise<void>* e) : ended(e) {}
  void Invoke() override {
    goSignal.wait();
    for (int& v : scratch) v += 1;
    ended->set_value();
  }
};

struct Lambda : IProc {
  std::function<void()> f;
  explicit Lambda(std::function<void()> fn) : f(std::move(fn)) {}
  void Invoke() override { f(); }
};

TEST(TaskPoolTest, WaitReportsWhetherTheTaskEnded) {
  TThreadPool pool;
  std::promise<void> release;
  auto gate = release.get_future().share();
  ITask t = TTask::Run(std::make_shared<Lambda>([gate] { gate.wait(); }), pool);
  EXPECT_FALSE(t.Wait(0));
  release.set_value();
  EXPECT_TRUE(t.Wait(10000));
  EXPECT_TRUE(t.Finished());
  EXPECT_TRUE(ITask().Wait(0)) << "an empty handle has nothing to wait for";
}

TEST(TaskPoolTest, AbandonedTaskOutlivesHandleAndPool) {
  std::promise<void> ended;
  auto endedSignal = ended.get_future();
  // Points into the task object. It stays valid after the block just because the pool thread still
  // owns the task.
  std::promise<void>* go;
  {
    TThreadPool pool;
    auto task = std::make_shared<Straggler>(&ended);
    go = &task->go;
    ITask h = TTask::Run(task, pool);
    // Drops the test's own reference, so that nothing in the test keeps the task alive.
    task.reset();
    EXPECT_FALSE(h.Wait(0));
    h.Release();
    // pool goes away here with the task still blocked
  }
  go->set_value();  // the task object is still alive: the pool thread holds it
  endedSignal.wait();
}

TEST(TaskPoolTest, FailureEndsOnlyTheTask) {
  TThreadPool pool;
  // An exception leaving a thread's function would terminate the process, so the pool has to catch
  // it. The second task shows that the pool still works.
  ITask t = TTask::Run(std::make_shared<Lambda>([] { throw std::runtime_error("callback failed"); }), pool);
  EXPECT_TRUE(t.Wait(10000));
  std::atomic<int> ran{0};
  ITask u = TTask::Run(std::make_shared<Lambda>([&] { ran = 1; }), pool);
  EXPECT_TRUE(u.Wait(10000));
  EXPECT_EQ(ran.load(), 1);
}

TEST(VirtualClockTest, SleepAdvancesWithoutWaiting) {
  plat::VirtualClock clock;
  plat::InstallClock(&clock);
  for (int i = 0; i < 1000; ++i) plat::Sleep(300);
  EXPECT_EQ(plat::NowMs(), 300000u);
  EXPECT_EQ(clock.TotalSleptMs(), 300000u);
  // The installed clock is a local variable and must be taken out before it goes out of scope.
  plat::InstallClock(nullptr);
}

TEST(VirtualClockTest, RecordsEverySleepInOrderButNotAdvances) {
  plat::VirtualClock clock;
  for (std::uint32_t ms : {2u, 200u, 2u, 1u}) clock.Sleep(ms);
  clock.Advance(500);
  EXPECT_EQ(clock.Sleeps(), (std::vector<std::uint32_t>{2, 200, 2, 1}));
  EXPECT_EQ(clock.Count(2), 2);
  EXPECT_EQ(clock.Count(500), 0) << "an advance is not a sleep";
  // The sleeps add up to 2 + 200 + 2 + 1 = 205, and the advance of 500 brings the time to 705.
  EXPECT_EQ(clock.TotalSleptMs(), 205u);
  EXPECT_EQ(clock.NowMs(), 705u);
}

// What an unloading library waits for: every pool thread gone, idle ones
// included, once its pool is released.
TEST(TaskPoolTest, PoolThreadsEndOnceTheirPoolIsReleased) {
  auto pool = std::make_unique<TThreadPool>();
  ITask t = TTask::Run(std::make_shared<Lambda>([] {}), *pool);
  ASSERT_TRUE(t.Wait(5000));
  EXPECT_FALSE(plat::WaitForPoolThreadsToEnd(0)) << "the idle thread is kept for reuse";
  pool.reset();
  EXPECT_TRUE(plat::WaitForPoolThreadsToEnd(20000));
}

// Under a host whose threads get a small stack by default, as a host
// executable's 1-MiB reserve gives them.
TEST(TaskPoolTest, PoolThreadsHaveTheirOwnStackWhateverTheDefault) {
  // The default attributes hold for the whole process, so the old ones are saved here and put back
  // before the final check.
  pthread_attr_t small, before;
  ASSERT_EQ(pthread_getattr_default_np(&before), 0);
  ASSERT_EQ(pthread_attr_init(&small), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&small, std::size_t{1} << 20), 0);
  ASSERT_EQ(pthread_setattr_default_np(&small), 0);
  // Stays 0 if the task cannot read its attributes, which makes the final check fail.
  std::size_t stack = 0;
  {
    TThreadPool pool;
    ITask t = TTask::Run(std::make_shared<Lambda>([&] {
                           pthread_attr_t a;
                           if (pthread_getattr_np(pthread_self(), &a) != 0) return;
                           pthread_attr_getstacksize(&a, &stack);
                           pthread_attr_destroy(&a);
                         }),
                         pool);
    EXPECT_TRUE(t.Wait(20000));
  }
  pthread_setattr_default_np(&before);
  pthread_attr_destroy(&small);
  pthread_attr_destroy(&before);
  EXPECT_GE(stack, plat::kPoolThreadStackBytes);
}

}  // namespace
