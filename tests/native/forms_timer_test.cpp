/*
 * Tests when timers tick on a simulated clock. Advance only moves the time, ProcessMessages
 * dispatches what is due, and HandleMessage can move the clock itself, up to a bound. The scripts
 * in kScripts are applied to T1 step by step, with the running tick count compared after each
 * step. The other tests cover the time HandleMessage takes, handlers that affect another timer,
 * nested pumping and destruction.
 */
#include "forms_test_support.h"

using namespace forms;
using namespace forms_test;

namespace {

class TF_Timers : public TForm {
 public:
  explicit TF_Timers(TComponent* owner) : TForm(owner) {
    T1->SetInterval(100);
    T1->OnTimer = [this](TComponent*) { ++ticks1; };
    // T2 starts switched off so that T1 alone decides what is due; tests that need both switch it
    // on.
    T2->SetEnabled(false);
    T2->OnTimer = [this](TComponent*) { ++ticks2; };
  }
  TTimer* T1 = Make<TTimer>("T1");
  TTimer* T2 = Make<TTimer>("T2");
  int ticks1 = 0;
  int ticks2 = 0;
};

// A script on T1 (interval 100, on from time 0): each step, then T1's total ticks.
enum class Op { Advance, Process, Handle, On, Off, Interval };
// arg is in milliseconds for Advance, Handle and Interval and is ignored by the other steps. ticks
// is a running total, so a repeated number means that the step caused no tick.
struct Step {
  Op op;
  std::uint32_t arg;
  int ticks;
};
struct Script {
  const char* name;
  std::vector<Step> steps;
};

// In the second script four intervals have passed at 450, yet one tick comes. The next is due at
// 500, not 550, so nothing happens at 499 and the count reaches 2 at 500. In the last script the
// first wait ends at 60 and the second meets the tick at 100, before its own bound at 120.
const Script kScripts[] = {
    {"ticks only while dispatching",
     {{Op::Advance, 100, 0}, {Op::Advance, 50, 0}, {Op::Process, 0, 1}, {Op::Process, 0, 1}}},
    {"many missed intervals tick once, keeping the phase",
     {{Op::Advance, 450, 0}, {Op::Process, 0, 1}, {Op::Advance, 49, 1}, {Op::Process, 0, 1}, {Op::Advance, 1, 1},
      {Op::Process, 0, 2}}},
    {"switching on again starts a fresh count",
     {{Op::Advance, 80, 0}, {Op::Off, 0, 0}, {Op::On, 0, 0}, {Op::Advance, 99, 0}, {Op::Process, 0, 0},
      {Op::Advance, 1, 0}, {Op::Process, 0, 1}}},
    {"switching on while on keeps the count",
     {{Op::Advance, 80, 0}, {Op::On, 0, 0}, {Op::Advance, 20, 0}, {Op::Process, 0, 1}}},
    {"a new interval starts a fresh count",
     {{Op::Advance, 80, 0}, {Op::Interval, 50, 0}, {Op::Advance, 49, 0}, {Op::Process, 0, 0}, {Op::Advance, 1, 0},
      {Op::Process, 0, 1}}},
    {"the same interval changes nothing",
     {{Op::Advance, 80, 0}, {Op::Interval, 100, 0}, {Op::Advance, 20, 0}, {Op::Process, 0, 1}}},
    {"an overdue tick of a timer switched off never comes",
     {{Op::Advance, 150, 0}, {Op::Off, 0, 0}, {Op::Process, 0, 0}, {Op::Handle, 1000, 0}}},
    {"HandleMessage waits for the next due tick", {{Op::Advance, 30, 0}, {Op::Handle, 100, 1}}},
    {"HandleMessage waits no longer than its bound", {{Op::Handle, 60, 0}, {Op::Handle, 60, 1}}},
};

struct TimerTest : FormsTest {
  void Run(TF_Timers& f, const Step& s) {
    switch (s.op) {
      case Op::Advance: backend.Advance(s.arg); break;
      case Op::Process: Application().ProcessMessages(); break;
      case Op::Handle: Application().HandleMessage(s.arg); break;
      case Op::On: f.T1->SetEnabled(true); break;
      case Op::Off: f.T1->SetEnabled(false); break;
      case Op::Interval: f.T1->SetInterval(s.arg); break;
    }
  }
};

TEST_F(TimerTest, Scripts) {
  for (const Script& script : kScripts) {
    SCOPED_TRACE(script.name);
    const std::uint64_t start = backend.NowMs();
    // A new form for each script, freed at the end of the pass, starts T1 at zero ticks although
    // the backend's clock runs on.
    auto f = MakeForm<TF_Timers>();
    for (std::size_t i = 0; i < script.steps.size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i) + " at +" + std::to_string(backend.NowMs() - start));
      Run(*f, script.steps[i]);
      EXPECT_EQ(f->ticks1, script.steps[i].ticks);
    }
  }
}

TEST_F(TimerTest, HandleMessageTimes) {
  auto f = MakeForm<TF_Timers>();
  // Up to the tick at 100, not beyond it.
  EXPECT_TRUE(Application().HandleMessage(500));
  EXPECT_EQ(backend.NowMs(), 100u);
  // No tick within the bound: the whole bound passes.
  f->T1->SetInterval(1000);
  // The new interval counts from 100, so the tick is due at 1100 and the wait ends at 200.
  EXPECT_FALSE(Application().HandleMessage(100));
  EXPECT_EQ(backend.NowMs(), 200u);
  // Posted work goes first and costs no time.
  bool ran = false;
  Application().Post([&] { ran = true; });
  EXPECT_TRUE(Application().HandleMessage(500));
  EXPECT_TRUE(ran);
  EXPECT_EQ(backend.NowMs(), 200u);
}

TEST_F(TimerTest, HandlerSwitchesAnotherOffBeforeItsTick) {
  auto f = MakeForm<TF_Timers>();
  f->T2->SetInterval(100);
  f->T2->SetEnabled(true);
  // Both timers are due at 100. T1 goes first and switches T2 off, so T2's tick is dropped
  // although it was already due when the pump began.
  f->T1->OnTimer = [&](TComponent*) {
    ++f->ticks1;
    f->T2->SetEnabled(false);
  };
  backend.Advance(100);
  Application().ProcessMessages();
  EXPECT_EQ(f->ticks1, 1);
  EXPECT_EQ(f->ticks2, 0);
}

TEST_F(TimerTest, NestedPumpDoesNotTickTheSameTimerAgain) {
  auto f = MakeForm<TF_Timers>();
  f->T2->SetInterval(100);
  f->T2->SetEnabled(true);
  // T1 must no longer count as due while its handler runs; otherwise the inner pump would call
  // this handler again without end, since the clock stands still. T2 still ticks once in all.
  f->T1->OnTimer = [&](TComponent*) {
    ++f->ticks1;
    Application().ProcessMessages();
  };
  backend.Advance(100);
  Application().ProcessMessages();
  EXPECT_EQ(f->ticks1, 1);
  EXPECT_EQ(f->ticks2, 1);
}

TEST_F(TimerTest, DestroyedTimerStopsTicking) {
  auto f = MakeForm<TF_Timers>();
  f->T1->Free();
  // T2 is switched off, so with T1 gone nothing is due.
  EXPECT_EQ(backend.NextDueMs(), std::nullopt);
  backend.Advance(500);
  Application().ProcessMessages();
  EXPECT_EQ(f->ticks1, 0);
}

}  // namespace
