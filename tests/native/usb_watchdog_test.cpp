#include <algorithm>
#include <vector>

#include "common/receiver_state.h"
#include "plugin_fixture.h"
#include "update/update_dialog.h"
#include "wait_for.h"

using namespace common;
using Call = sim::FT60xSim::Call;

namespace {

// The plug-in opened with the receiver on USB and streaming.
struct USBLinkTest : PluginFixture {
  panel::TF_ZEL1* w = nullptr;
  void SetUp() override {
    PluginFixture::SetUp();
    AttachReceiver();
    ASSERT_TRUE(OpenHW());
    w = panel::F_ZEL1;
    ASSERT_TRUE(w->CB_USB->Checked());
    ASSERT_TRUE(USBTaskHandle);
  }
  // The data task lost the device and was stopped; then the device is back.
  void ComeBack() {
    dev.Unplug();
    WaitFor([] { return FTHandle.load() == nullptr; });
    USBStopRequest = 1;
    ASSERT_TRUE(USBTaskHandle.get().Wait(20000));
    USBTaskHandle.Release();
    dev.Plug();
  }
  void Tick(std::uint64_t ms) {
    backend.Advance(ms);
    forms::Application().ProcessMessages();
  }
};

TEST_F(USBLinkTest, ClearWithTheLinkUpOnlyClearsTheLossCount) {
  USBLostCount = 1000000;
  w->Timer2->SetEnabled(true);
  const auto identifies = IdentifyRequests();
  const auto opens = dev.Count(Call::Create);
  w->B_CLRUClick(w->B_CLRU);
  // The stream goes on meanwhile: a slow run may count a fresh loss at once
  // (a short transfer costs up to 256).
  EXPECT_LT(USBLostCount, 1000u);
  EXPECT_FALSE(w->Timer2->Enabled());
  EXPECT_EQ(IdentifyRequests(), identifies);
  EXPECT_EQ(dev.Count(Call::Create), opens);
  EXPECT_TRUE(USBTaskHandle);
}

TEST_F(USBLinkTest, WatchdogReopensWithoutIdentifyAndArmsItself) {
  const auto opens = dev.Count(Call::Create);
  const auto identifies = engine.RepliesWaiting();
  // No status tick comes (a host that stopped dispatching): none re-arms the watchdog.
  w->T_Update->SetEnabled(false);
  w->Timer2->SetInterval(4000);
  w->Timer2->SetEnabled(true);
  Tick(3999);
  EXPECT_EQ(dev.Count(Call::Create), opens) << "not yet";
  Tick(1);
  EXPECT_EQ(dev.Count(Call::Create), opens + 1);
  EXPECT_NE(FTHandle.load(), nullptr);
  EXPECT_TRUE(USBTaskHandle);
  EXPECT_TRUE(w->CB_USB->Checked());
  EXPECT_TRUE(w->Timer2->Enabled());
  EXPECT_EQ(engine.RepliesWaiting(), identifies) << "no identify request";
}

TEST_F(USBLinkTest, WatchdogDoesNothingWhileAFirmwareTransferRuns) {
  panel::F_Update->B_Start->SetEnabled(false);
  const auto opens = dev.Count(Call::Create);
  w->Timer2Timer(w->Timer2);
  EXPECT_FALSE(w->Timer2->Enabled());
  EXPECT_EQ(dev.Count(Call::Create), opens);
  EXPECT_EQ(USBStopRequest, 0);
  panel::F_Update->B_Start->SetEnabled(true);
}

TEST_F(USBLinkTest, WatchdogWithoutADataTaskStillReopens) {
  USBStopRequest = 1;
  dev.TimeOutNow();
  ASSERT_TRUE(USBTaskHandle.get().Wait(20000));
  USBTaskHandle.Release();
  const auto closes = dev.Count(Call::Close);
  w->Timer2Timer(w->Timer2);
  EXPECT_EQ(dev.Count(Call::Close), closes + 1);
  EXPECT_TRUE(USBTaskHandle);
  EXPECT_EQ(USBStopRequest, 0);
}

TEST_F(USBLinkTest, ClearWithTheDeviceGone) {
  // The data task lost the device: Clear stops it; with no device listed the
  // link indicator goes off, with an earlier count the failed open keeps it.
  for (bool listedBefore : {false, true}) {
    SCOPED_TRACE(listedBefore);
    dev.Unplug();
    WaitFor([] { return FTHandle.load() == nullptr; });  // the task's reopen loop runs
    FTDeviceCount = listedBefore ? 1 : 0;
    w->CB_USB->SetChecked(true);
    w->B_CLRUClick(w->B_CLRU);
    EXPECT_FALSE(USBTaskHandle);
    EXPECT_EQ(w->CB_USB->Checked(), listedBefore);
    EXPECT_FALSE(w->Timer2->Enabled());
    dev.Plug();
  }
}

TEST_F(USBLinkTest, ClearReopensAndIdentifiesAfterTheDeviceCameBack) {
  ASSERT_NO_FATAL_FAILURE(ComeBack());
  engine.serialByte = 9;
  w->B_CLRUClick(w->B_CLRU);
  EXPECT_TRUE(w->CB_USB->Checked());
  EXPECT_EQ(ReceiverSerialByte, 9);
  EXPECT_TRUE(USBTaskHandle);
  EXPECT_TRUE(w->Timer2->Enabled());
  EXPECT_EQ(w->Timer2->Interval(), 4000u);
}

// "Clear" after the device came back: what the USB link lost goes again, the
// mix weight before the antennas; no coupling command.
TEST_F(USBLinkTest, ClearSendsTheUSBSettingsAgainInTheReceiversOrder) {
  ASSERT_TRUE(WaitFor([&] {  // the first open's commands all taken, the slider hold-off over
    Tick(5);
    return Take(USBCmdQueue).Count() == 0 && engine.RepliesWaiting() == 0 && !w->Timer1->Enabled();
  }));
  ASSERT_NO_FATAL_FAILURE(ComeBack());
  LastMixMagnitude = 0;                  // a pair the receiver does not hold
  w->SB_CLK->SetColor(forms::clYellow);  // a clock not sent yet
  const std::size_t before = engine.Commands().size();
  w->B_CLRUClick(w->B_CLRU);
  ASSERT_TRUE(w->CB_USB->Checked());

  std::vector<std::vector<std::uint8_t>> cmds;
  const auto at = [&](std::vector<std::uint8_t> head) {
    const auto it = std::find_if(cmds.begin(), cmds.end(), [&](const auto& c) {
      return c.size() > head.size() && std::equal(head.begin(), head.end(), c.begin());
    });
    return it == cmds.end() ? -1L : static_cast<long>(it - cmds.begin());
  };
  ASSERT_TRUE(WaitFor([&] {
    Tick(5);
    const auto all = engine.Commands();
    cmds.assign(all.begin() + static_cast<long>(before), all.end());
    return at({SetClock}) >= 0 && at({SetRegister16, RegAtt2}) >= 0;
  }));
  const long order[] = {at({SetRegister16, RegPos1}), at({SetRegister32, RegMixWeight}),
                        at({SetRegister16, RegFrontEnd}), at({SetRegister32, RegFreqBoth}),
                        at({SetStreamFormat, PortUSB}), at({SetClock})};
  for (std::size_t i = 0; i < std::size(order); ++i) EXPECT_GE(order[i], 0) << i;
  EXPECT_TRUE(std::is_sorted(std::begin(order), std::end(order)));
  for (std::uint8_t reg : {RegPos2, RegAtt1, RegAtt2}) EXPECT_GE(at({SetRegister16, reg}), 0) << int{reg};
  EXPECT_EQ(at({SetStreamFormat, PortMode}), -1);
}

}  // namespace
