// The update dialog as a user reaches it, with the link tasks running
// against the simulated receiver: through the window's "Update" button over
// USB, over the LAN, and a host that closes the library during a transfer.
#include <memory>

#include "common/receiver_state.h"
#include "lan_fixture.h"
#include "link/sender_state.h"
#include "link/tcp_data_task.h"
#include "panel/control_window.h"
#include "panel/windows.h"
#include "platform/ft60x.h"
#include "plugin/extio_exports.h"
#include "forms_test_support.h"
#include "plugin_fixture.h"
#include "sim/ft60x_sim.h"
#include "update_test_support.h"

using namespace update_test;
using Knobs = sim::FirmwareMemory::Knobs;

namespace {

// The plug-in opened over USB with its data task running; the window's
// clock keeps pace with real time, as the receiver answers in real time.
struct UpdateOverUSBTest : PluginFixture {
  CaptionBackend backend;  // in place of the fixture's own
  forms::ScopedBackend useCaptions{backend};
  FirmwareFolder folder;
  forms::TTimer* host = nullptr;  // a host's own timer, dispatched by our waits

  void SetUp() override {
    PluginFixture::SetUp();
    AttachReceiver();
    backend.SetRealIdleWaits(true);
    host = forms::Create<forms::TTimer>(nullptr);
    host->SetEnabled(false);
    ASSERT_TRUE(OpenHW());
    ASSERT_TRUE(panel::F_ZEL1->B_Update->Enabled()) << "the receiver was identified";
  }
  void TearDown() override {
    host->Free();
    PluginFixture::TearDown();
  }

  // "Update", the file, "Start", then `after` (by default "Close").
  void RunDialog(const std::string& name, std::function<void(update::TF_Update&)> after = nullptr) {
    update::TF_Update* d = panel::F_Update;
    forms::Application().Post([this, d, name, after] {
      Choose(*d, folder, name);
      d->L_Bytes->SetCaption("-");
      backend.Forget();
      forms::Click(*d->B_Start);
      if (after) {
        after(*d);
      } else {
        forms::Click(*d->B_Close);
      }
    });
    forms::Click(*panel::F_ZEL1->B_Update);
  }
};

TEST_F(UpdateOverUSBTest, TheUpdateButtonsDialogWritesTheFileIntoTheReceiver) {
  const Bytes file = Pattern(1000);
  const std::string name = folder.Write("KXJ537.Bit", file);
  // The watchdog fires during the transfer: it must leave the device alone.
  void* device = common::FTHandle.load();
  const auto closes = dev.Count(sim::FT60xSim::Call::Close);
  bool watchdogRan = false;
  host->SetInterval(1);
  host->OnTimer = [&](forms::TComponent*) {
    if (!panel::F_Update->Transferring()) return;
    host->SetEnabled(false);
    panel::F_ZEL1->Timer2Timer(panel::F_ZEL1->Timer2);
    watchdogRan = true;
  };
  host->SetEnabled(true);
  std::string outcome;
  RunDialog(name, [&](update::TF_Update& d) {
    outcome = d.L_Bytes->Caption();
    forms::Click(*d.B_Close);
  });
  EXPECT_EQ(outcome, "Transfer OK!");
  EXPECT_EQ(engine.firmware.Image(), file);
  EXPECT_FALSE(panel::F_Update->Visible()) << "closed with Close";
  EXPECT_TRUE(watchdogRan);
  EXPECT_EQ(common::FTHandle.load(), device);
  EXPECT_EQ(dev.Count(sim::FT60xSim::Call::Close), closes);
}

TEST_F(UpdateOverUSBTest, ACloseFromTheHostDuringATransferEndsItAndFreesTheDialogAfterwards) {
  Knobs k;
  k.silent = sim::FirmwareMemory::Silent::Block;
  k.silentBlock = 2;  // the transfer waits for its answer
  engine.firmware.SetKnobs(k);
  const std::string name = folder.Write("KXJ537.Bit", Pattern(2000));
  std::size_t commandsAtClose = 0;
  host->SetInterval(50);
  host->OnTimer = [&](forms::TComponent*) {
    if (!panel::F_Update || !panel::F_Update->Transferring()) return;
    host->SetEnabled(false);
    commandsAtClose = engine.Commands().size();
    CloseHW();  // from the host's own handler, inside our wait
  };
  host->SetEnabled(true);
  RunDialog(name, [](update::TF_Update&) {});
  EXPECT_EQ(panel::F_ZEL1, nullptr);
  EXPECT_EQ(panel::F_Update, nullptr);
  EXPECT_EQ(common::OpenCount, 0);
  ASSERT_FALSE(backend.bytes.empty());
  EXPECT_EQ(backend.bytes.back(), "Aborted!");
  EXPECT_EQ(engine.firmware.RecoveryClears(), 0) << "no recovery after a close";
  EXPECT_EQ(engine.Commands().size(), commandsAtClose) << "nothing sent after the close";
  EXPECT_EQ(backend.AbandonedModalLoops(), 0);
}

// The dialog alone over the LAN: the TCP data task and its sender.
struct UpdateOverLANTest : ::testing::Test, LANRig {
  CaptionBackend backend;
  forms::ScopedBackend use{backend};
  FirmwareFolder folder;

  void SetUp() override {
    Begin();
    backend.SetRealIdleWaits(true);
    rx->SetPace(200);
    // As the stream format sets it: about 100 ms of stream before a resend.
    common::LANTimeoutBlocks = 10;
    ConnectLANSocket();
    RunTask<rlink::TReTask>(common::ReTaskHandle);
    // The task drops the test's connection and makes its own: a command sent
    // before that would go out on the dropped one and be given up.
    ASSERT_TRUE(WaitFor([&] { return engine.StartFrames(1) >= 1; }));
    common::ReceiverSerialByte = engine.serialByte;
  }
  void TearDown() override { End(); }
};

TEST_F(UpdateOverLANTest, AFileReachesTheReceiverAndAFailureIsRecovered) {
  auto d = forms_test::MakeForm<update::TF_Update>();
  d->Show();
  const Bytes file = Pattern(300);
  Choose(*d, folder, folder.Write("fw.Bit", file));
  forms::Click(*d->B_Start);
  EXPECT_EQ(d->L_Bytes->Caption(), "Transfer OK!");
  EXPECT_EQ(engine.firmware.Image(), file);

  Knobs k;
  k.errorAtBlock = 1;
  engine.firmware.SetKnobs(k);
  forms::Click(*d->B_Start);
  EXPECT_EQ(d->L_Send->Caption(), "No file loaded!");
  EXPECT_EQ(d->L_Bytes->Caption(), "Memory ready, try again!");
  EXPECT_EQ(engine.firmware.RecoveryClears(), 1);
}

}  // namespace
