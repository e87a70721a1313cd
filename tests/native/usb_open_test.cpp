/*
 * Checks the firmware label text and the identify exchange that opens the USB receiver. Each
 * exchange runs against packets scripted in advance: four are read as a flush, then further reads
 * look for the reply until one arrives, the budget is used up or reads keep failing. The tests
 * judge it by the result, the read count and the number of requests sent.
 */
#include <vector>

#include "common/receiver_state.h"
#include "link/firmware_label.h"
#include "plugin_fixture.h"

using namespace common;
using Call = sim::FT60xSim::Call;
using panel::USBOpenResult;

namespace {

TEST(FirmwareLabelTest, Formats) {
  // The version is hex padded to three digits but never cut, the serial number decimal padded to
  // four.
  EXPECT_EQ(rlink::FirmwareLabel(0x10A, 7), "KXJ537 V10A S/N 0007");
  EXPECT_EQ(rlink::FirmwareLabel(0x5, 255), "KXJ537 V005 S/N 0255");
  EXPECT_EQ(rlink::FirmwareLabel(0x12345, 12), "KXJ537 V12345 S/N 0012");
}

// Builds a 4096-byte packet with the status fields near its end. The version is stored low byte
// first: 0x10A becomes 0A 01 00 00 from byte 4092.
std::vector<std::uint8_t> Packet(std::uint8_t tag, std::uint8_t code = 0, std::uint8_t serial = 0,
                                 std::uint32_t version = 0) {
  std::vector<std::uint8_t> p(4096, 0);
  p[4087] = tag;
  p[4088] = code;
  p[4089] = serial;
  for (int i = 0; i < 4; ++i) p[4092 + i] = static_cast<std::uint8_t>(version >> (8 * i));
  return p;
}

// The identify exchange on a scripted stream (no receiver behind the bridge).
struct IdentifyTest : PluginFixture {
  panel::TF_ZEL1* w = nullptr;
  void SetUp() override {
    PluginFixture::SetUp();
    TaskPool.set(std::make_shared<plat::TThreadPool>());
    USBCmdQueue.Create();
    w = forms::Create<panel::TF_ZEL1>(&forms::Application());
    panel::F_ZEL1 = w;
  }
  void TearDown() override {
    // The stop request must be set before the blocked read is ended, or the task could go back to
    // reading. The form is freed only after the task has finished.
    USBStopRequest = 1;
    if (plat::ITask t = USBTaskHandle.get()) {
      dev.TimeOutNow();
      EXPECT_TRUE(t.Wait(20000));
    }
    USBTaskHandle.Release();
    panel::F_ZEL1 = nullptr;
    w->Free();
    PluginFixture::TearDown();
  }
  void Flush(std::uint8_t tag = 1) {
    for (int i = 0; i < 4; ++i) dev.PushPacket(Packet(tag));
  }
  // The identify's reads, not the data task's overlapped ones that may follow.
  std::uint32_t Reads() const { return dev.WaitingReads(); }
};

TEST_F(IdentifyTest, ReplyInTheFirstPacket) {
  Flush();
  dev.PushPacket(Packet(2, 0x12, 7, 0x10A));
  EXPECT_EQ(w->OpenUSBReceiver(50, false), USBOpenResult::Identified);
  EXPECT_EQ(Reads(), 5u);
  EXPECT_EQ(w->L_Firm->Caption(), "KXJ537 V10A S/N 0007");
  EXPECT_EQ(USBStatusToggle, 2);
  EXPECT_TRUE(USBTaskHandle);
  EXPECT_TRUE(w->CB_USB->Checked());
}

TEST_F(IdentifyTest, NoReplyWithinTheBudget) {
  for (int budget : {50, 100}) {
    SCOPED_TRACE(budget);
    const auto before = Reads();
    Flush();
    // Five packets more than the budget, so the budget ends the search and not an empty script.
    for (int i = 0; i < budget + 5; ++i) dev.PushPacket(Packet(1));
    EXPECT_EQ(w->OpenUSBReceiver(budget, budget == 100), USBOpenResult::FailedAfterOpen);
    EXPECT_EQ(Reads() - before, 4u + budget);
    EXPECT_FALSE(USBTaskHandle);
    // Drains the leftover packets, which the next round would otherwise read as its flush.
    while (dev.ScriptLeft() > 0) {
      ULONG got = 0;
      ft60x::Bridge().FT_ReadPipe(FTHandle.load(), 0x82, USBRing[1], 4096, &got, nullptr);
    }
  }
}

TEST_F(IdentifyTest, FailingReadsEndAfterThreeWithTheRequestSentTwice) {
  Flush();
  for (int i = 0; i < 5; ++i) dev.PushFailure(ft60x::FT_IO_ERROR);
  EXPECT_EQ(w->OpenUSBReceiver(50, false), USBOpenResult::FailedAfterOpen);
  // Four flush reads plus three failures; two of the five scripted failures stay unread.
  EXPECT_EQ(Reads(), 4u + 3u);
  EXPECT_EQ(IdentifyRequests(), 2u);
}

TEST_F(IdentifyTest, ShortReadCostsOneAndKeepsTheTag) {
  Flush(1);
  dev.PushShort();
  dev.PushPacket(Packet(1, 0x12, 3, 0x5));
  EXPECT_EQ(w->OpenUSBReceiver(2, false), USBOpenResult::Identified);
  // Four flush reads, the short one and the reply: the last two use up the budget of 2.
  EXPECT_EQ(Reads(), 6u);
  // With a budget of one the short read uses it up.
  TearDown();
  SetUp();
  Flush(1);
  dev.PushShort();
  dev.PushPacket(Packet(1, 0x12, 3, 0x5));
  EXPECT_EQ(w->OpenUSBReceiver(1, false), USBOpenResult::FailedAfterOpen);
}

TEST_F(IdentifyTest, StrictFlushNeedsAWholeFourthPacket) {
  for (int i = 0; i < 3; ++i) dev.PushPacket(Packet(1));
  dev.PushShort();
  EXPECT_EQ(w->OpenUSBReceiver(100, true), USBOpenResult::FailedAfterOpen);
  // The flush fails before any identify request goes out.
  EXPECT_EQ(IdentifyRequests(), 0u);
}

}  // namespace
