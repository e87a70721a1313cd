// Closes that arrive while the library is still inside its own code: its
// nested message loops, its notifications to the host, the host's sample
// callbacks, and a failed first open.
#include <atomic>
#include <stdexcept>

#include "common/receiver_state.h"
#include "open_host_fixture.h"
#include "platform/forms/own_code.h"
#include "plugin/lifecycle.h"
#include "wait_for.h"

using namespace common;

namespace {

forms::TApplication& App() { return forms::Application(); }

// The host's timer or window procedure closing while our code pumps.
void PostClose() {
  App().Post([] { CloseHW(); });
}

// A host that closes from inside the notification with this code.
std::atomic<int> g_closeOn{0};
std::atomic<int> g_notes{0};
int KXJ_CDECL ClosingCallback(int count, int status, float, void*) {
  if (count != -1) return 0;
  ++g_notes;
  if (status == g_closeOn) CloseHW();
  return 0;
}

struct CloseInsideTest : OpenHostFixture {
  void SetUp() override {
    OpenHostFixture::SetUp();
    probe.reset();  // the real queues, no stand-in handles
    g_notes = 0;
    g_closeOn = 0;
  }
  // The close was held while our code ran and is carried out now.
  void ExpectClosedOnlyNow() {
    EXPECT_EQ(panel::F_ZEL1, w) << "nothing freed under our own code";
    App().ProcessMessages();
    EXPECT_EQ(panel::F_ZEL1, nullptr);
    EXPECT_EQ(OpenCount, 0);
    EXPECT_FALSE(TaskPool);
    EXPECT_FALSE(plat::ClosePending());
  }
};

TEST_F(CloseInsideTest, InsideTheReadBackWait) {
  Register(2);
  w->CB_USB1->SetChecked(true);  // both slots: channel 1 over USB
  log.readBack = false;          // the second slot waits for the first one's read-back
  Forget();
  PostClose();
  EXPECT_EQ(SetHWLO64(7100000), 0);
  EXPECT_EQ(log.Notes(101).size(), 1u) << "the wait ended at the close";
  EXPECT_EQ(panel::F_ZEL1, nullptr) << "carried out once the export had unwound";
  EXPECT_EQ(OpenCount, 0);
  EXPECT_LT(backend.NowMs(), 500u) << "not after the wait's time-out";
}

TEST_F(CloseInsideTest, InsideTheReadBackWaitOfAHandler) {
  Register(2);
  w->CB_USB1->SetChecked(true);
  log.readBack = false;
  Forget();
  PostClose();
  w->ApplyUSBStreamFormat();  // as the message loop runs it: sample-rate notifications
  EXPECT_EQ(log.Notes(100).size(), 1u);
  ExpectClosedOnlyNow();
}

// The host closes from inside each kind of notification; two slots, so that
// the loop over them would go on with the window.
TEST_F(CloseInsideTest, FromInsideANotification) {
  struct Case {
    int code;
    void (*trigger)(panel::TF_ZEL1&);
    bool viaExport;
  };
  const Case cases[] = {
      {101, [](panel::TF_ZEL1&) { SetHWLO64(7100000); }, true},
      {100, [](panel::TF_ZEL1& w) { w.ApplyUSBStreamFormat(); }, false},
      {102, [](panel::TF_ZEL1& w) {
         w.CB_Locked->SetChecked(true);
         w.CB_LockedClick(w.CB_Locked);
       }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    if (!panel::F_ZEL1) {
      ASSERT_TRUE(OpenHW());
      w = panel::F_ZEL1;
    }
    SetCallback(ClosingCallback);
    SetCallback(ClosingCallback);
    w->CB_USB1->SetChecked(true);
    w->UpdateCallbackSources();
    g_notes = 0;
    g_closeOn = c.code;
    c.trigger(*w);
    EXPECT_EQ(g_notes, 1) << "no slot notified after the close";
    if (c.viaExport) {
      EXPECT_EQ(panel::F_ZEL1, nullptr);
    } else {
      ExpectClosedOnlyNow();
    }
    g_closeOn = 0;
  }
}

TEST_F(CloseInsideTest, TwiceFromInsideIsOneClose) {
  SetCallback(ClosingCallback);
  w->CB_USB1->SetChecked(true);
  w->UpdateCallbackSources();
  g_closeOn = 101;
  PostClose();
  SetHWLO64(7100000);
  EXPECT_EQ(panel::F_ZEL1, nullptr);
  App().ProcessMessages();
  EXPECT_EQ(OpenCount, 0);
  g_closeOn = 0;
  EXPECT_TRUE(OpenHW()) << "a new open after it";
}

struct CloseInsideOpenTest : PluginFixture {
  host_test::HostLog log;
  void SetUp() override {
    PluginFixture::SetUp();
    host_test::g_log = &log;
  }
  void TearDown() override {
    plugin::FirstOpenStepHook = nullptr;
    PluginFixture::TearDown();
    host_test::g_log = nullptr;
  }
  // Everything the first open starts is gone again.
  void ExpectNothingLeft() {
    EXPECT_EQ(panel::F_ZEL1, nullptr);
    EXPECT_EQ(OpenCount, 0);
    EXPECT_FALSE(TaskPool);
    EXPECT_FALSE(Take(USBCmdQueue));
    EXPECT_FALSE(Take(LANCmdQueue));
    EXPECT_FALSE(USBTaskHandle);
    EXPECT_FALSE(ReTaskHandle);
    EXPECT_EQ(FTHandle.load(), nullptr);
    EXPECT_EQ(dev.OpenHandle(), nullptr);
    EXPECT_EQ(dev.StaleHandleCalls(), 0);
    EXPECT_FALSE(plat::ClosePending());
  }
};

TEST_F(CloseInsideOpenTest, InsideTheFirstOpensPump) {
  Unplug();
  PostClose();
  EXPECT_FALSE(OpenHW()) << "closed before it was done";
  ExpectNothingLeft();
  EXPECT_TRUE(OpenHW()) << "and opens again";
}

TEST_F(CloseInsideOpenTest, InsideTheIdentifyLoopOfClear) {
  Unplug();
  ASSERT_TRUE(OpenHW());
  panel::TF_ZEL1* w = panel::F_ZEL1;
  engine.faults.ignoreIdentify = true;  // the loop reads and pumps round after round
  dev.Plug();
  AttachReceiver();
  PostClose();
  w->B_CLRUClick(w->B_CLRU);  // as the message loop runs it
  EXPECT_EQ(panel::F_ZEL1, w) << "nothing freed under the handler";
  EXPECT_LE(dev.Count(sim::FT60xSim::Call::WritePipe), 1u) << "one identify, no retry after the close";
  App().ProcessMessages();
  ExpectNothingLeft();
}

// A host that closes from its sample callback, on our data task's thread.
std::atomic<int> g_blocksSeen{0};
std::atomic<bool> g_closeReturned{false};
int KXJ_CDECL CloseOnFirstBlock(int count, int, float, void*) {
  if (count == -1) return 0;
  if (++g_blocksSeen == 1) {
    CloseHW();
    g_closeReturned = true;
  }
  return 0;
}

TEST_F(CloseInsideOpenTest, FromTheDataTasksOwnThread) {
  AttachReceiver();
  ASSERT_TRUE(OpenHW());
  g_blocksSeen = 0;
  g_closeReturned = false;
  HostCallbacks[0] = CloseOnFirstBlock;
  CallbackSources[0] = 1;
  USBDeliverSamples = 1;
  ASSERT_TRUE(WaitFor([] { return g_closeReturned.load(); }));
  ASSERT_TRUE(WaitFor([] { return USBTaskHandle.get().Finished(); })) << "the task stopped without waiting for itself";
  EXPECT_TRUE(backend.MessageBoxes().empty()) << "nothing waited for in vain";
  EXPECT_NE(panel::F_ZEL1, nullptr) << "the window is the window thread's to free";
  App().ProcessMessages();
  ExpectNothingLeft();
  EXPECT_EQ(g_blocksSeen, 1);
}

// A callback that holds the data task until told to let go.
std::atomic<bool> g_hold{false};
std::atomic<bool> g_held{false};
int KXJ_CDECL HoldingCallback(int count, int, float, void*) {
  if (count == -1) return 0;
  g_held = true;
  while (g_hold) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return 0;
}

TEST_F(CloseInsideOpenTest, AGivenUpTaskLeavesTheNextOpenToStream) {
  AttachReceiver();
  ASSERT_TRUE(OpenHW());
  g_hold = true;
  g_held = false;
  HostCallbacks[0] = HoldingCallback;
  CallbackSources[0] = 1;
  USBDeliverSamples = 1;
  ASSERT_TRUE(WaitFor([] { return g_held.load(); }));
  CloseHW();  // waits for the task in vain, twice
  ASSERT_EQ(backend.MessageBoxes().size(), 2u);
  EXPECT_EQ(backend.MessageBoxes()[1].text, "Can't close USB-Task!");
  EXPECT_EQ(panel::F_ZEL1, nullptr);
  EXPECT_FALSE(USBTaskHandle) << "the given-up task's handle is released";

  ASSERT_TRUE(OpenHW());
  ASSERT_TRUE(USBTaskHandle) << "a new data task";
  HostCallbacks[0] = host_test::kCallbacks[0];
  USBDeliverSamples = 1;
  EXPECT_TRUE(WaitFor([&] { return log.blocks[0] >= 2; })) << "and it streams";
  g_hold = false;  // the old task comes back from the host
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const int before = log.blocks[0];
  EXPECT_TRUE(WaitFor([&] { return log.blocks[0] >= before + 2; })) << "the new one streams on";
  CloseHW();
  EXPECT_EQ(dev.StaleHandleCalls(), 0) << "no bridge call with a closed handle";
}

// A failure at each step of the first open, on either link, undoes all of it.
TEST_F(CloseInsideOpenTest, AFailedFirstOpenUndoesEverything) {
  using plugin::FirstOpenStep;
  static FirstOpenStep s_failAt;
  static bool s_lan;
  const FirstOpenStep steps[] = {FirstOpenStep::Pool,  FirstOpenStep::Queues,   FirstOpenStep::Window,
                                 FirstOpenStep::Show,  FirstOpenStep::Links,    FirstOpenStep::Settings,
                                 FirstOpenStep::Finish};
  for (const bool lan : {false, true}) {
    for (const FirstOpenStep step : steps) {
      SCOPED_TRACE(::testing::Message() << (lan ? "LAN" : "USB") << " step " << static_cast<int>(step));
      if (lan) {
        Unplug();
      } else {
        dev.Plug();
        AttachReceiver();
      }
      s_failAt = step;
      s_lan = lan;
      plugin::FirstOpenStepHook = [](FirstOpenStep at) {
        // The LAN connect leaves its TCP data task running.
        if (s_lan && at == FirstOpenStep::Settings) {
          ReTaskHandle.set(host_test::RunUntil(*TaskPool.get(), [] { return LANStopRequest != 0; }));
        }
        if (at == s_failAt) throw std::runtime_error("injected");
      };
      EXPECT_FALSE(OpenHW());
      ExpectNothingLeft();
      plugin::FirstOpenStepHook = nullptr;
    }
  }
  ASSERT_TRUE(OpenHW()) << "a later open succeeds";
}

}  // namespace
