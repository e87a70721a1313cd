#include <atomic>
#include <cstring>
#include <filesystem>
#include <thread>

#include "common/receiver_state.h"
#include "plugin_fixture.h"
#include "wait_for.h"

using namespace common;

namespace {

struct OpenCloseTest : PluginFixture {};

// Compares whole delivered blocks with the receiver's channel-1 samples.
std::atomic<int> g_blocks{0};
std::atomic<int> g_badBlocks{0};
std::atomic<std::uint64_t> g_next{0};
std::atomic<bool> g_synced{false};
std::atomic<const sim::USBReceiver*> g_receiver{nullptr};

int KXJ_CDECL CompareBlock(int count, int status, float, void* data) {
  const auto* b = static_cast<const std::uint8_t*>(data);
  std::uint8_t want[6];
  if (!g_synced) {
    // The first block starts wherever the stream stood when delivery began,
    // which is after the receiver acknowledged the first open's format: the
    // commands pushed ahead of it take their round trips first.
    const std::uint64_t sent = g_receiver.load()->PacketsSent() * 680;
    for (std::uint64_t k = 0; k < sent; k += 680) {
      sim::USBReceiver::ExpectedHostSample(0, k, false, want);
      if (std::memcmp(b, want, 6) == 0) {
        g_next = k;
        g_synced = true;
        break;
      }
    }
  }
  bool same = count == 130560 && status == 0 && g_synced;
  for (std::uint64_t k = 0; same && k < 130560; ++k) {
    sim::USBReceiver::ExpectedHostSample(0, g_next + k, false, want);
    same = std::memcmp(b + 6 * k, want, 6) == 0;
  }
  g_next += 130560;
  ++(same ? g_blocks : g_badBlocks);
  return 0;
}

TEST_F(OpenCloseTest, OpenCountRule) {
  Unplug();  // no receiver: the open still succeeds
  // Parallel coupling: two opens, the third refused.
  EXPECT_TRUE(OpenHW());
  EXPECT_TRUE(OpenHW());
  EXPECT_FALSE(OpenHW());
  EXPECT_EQ(OpenCount, 2);
  // Above 1 a close only counts down, and the process's end does nothing.
  EXPECT_EQ(plugin::LibraryEntry(nullptr, 0, true), 0);
  EXPECT_EQ(OpenCount, 2);
  CloseHW();
  EXPECT_EQ(OpenCount, 1);
  ASSERT_NE(panel::F_ZEL1, nullptr);
  // Separate coupling: four opens in all, the fifth refused.
  panel::F_ZEL1->RB_Csep->SetChecked(true);
  EXPECT_TRUE(OpenHW());
  EXPECT_TRUE(OpenHW());
  EXPECT_TRUE(OpenHW());
  EXPECT_FALSE(OpenHW());
  EXPECT_EQ(OpenCount, 4);
  for (int i = 0; i < 4; ++i) CloseHW();
  EXPECT_EQ(OpenCount, 0);
  EXPECT_EQ(panel::F_ZEL1, nullptr);
}

TEST_F(OpenCloseTest, CloseWhileClosedOnlySetsTheFlags) {
  USBDeliverSamples = 1;
  LANDeliverSamples = 1;
  CloseHW();
  EXPECT_EQ(USBStopRequest, 1);
  EXPECT_EQ(LANStopRequest, 1);
  EXPECT_EQ(USBDeliverSamples, 0);
  EXPECT_EQ(LANDeliverSamples, 0);
  EXPECT_EQ(OpenCount, 0);
  EXPECT_FALSE(std::filesystem::exists("KXJ537V2.22")) << "no window, nothing saved";
}

TEST_F(OpenCloseTest, FirstOpenWithoutDeviceCreatesWindowAndSavesAtLastClose) {
  Unplug();
  ASSERT_TRUE(OpenHW());
  ASSERT_NE(panel::F_ZEL1, nullptr);
  EXPECT_TRUE(panel::F_ZEL1->Visible());
  EXPECT_FALSE(panel::F_ZEL1->CB_USB->Checked());
  EXPECT_EQ(FTHandle.load(), nullptr);
  EXPECT_EQ(dev.Count(sim::FT60xSim::Call::Create), 0u) << "no device listed, no open tried";
  CloseHW();
  EXPECT_EQ(panel::F_ZEL1, nullptr);
  EXPECT_TRUE(std::filesystem::exists("KXJ537V2.22"));
  EXPECT_FALSE(TaskPool);
  EXPECT_FALSE(Take(USBCmdQueue));
}

TEST_F(OpenCloseTest, DeviceThatDoesNotIdentifyIsClosedAgain) {
  // A device is listed and opens, but nothing streams: the identify fails.
  ASSERT_TRUE(OpenHW());
  EXPECT_FALSE(panel::F_ZEL1->CB_USB->Checked());
  EXPECT_EQ(FTHandle.load(), nullptr);
  EXPECT_EQ(dev.Count(sim::FT60xSim::Call::Create), 1u);
  EXPECT_EQ(dev.Count(sim::FT60xSim::Call::Close), 1u);
  EXPECT_FALSE(USBTaskHandle);
}

TEST_F(OpenCloseTest, FirstOpenIdentifiesTheReceiverAndStartsStreaming) {
  engine.firmwareVersion = 0x10A;
  engine.serialByte = 7;
  AttachReceiver();
  ASSERT_TRUE(OpenHW());
  panel::TF_ZEL1& w = *panel::F_ZEL1;
  EXPECT_EQ(w.L_Firm->Caption(), "KXJ537 V10A S/N 0007");
  EXPECT_TRUE(w.CB_USB->Checked());
  EXPECT_TRUE(w.CB_USB1->Checked());
  EXPECT_TRUE(w.B_Update->Enabled());
  EXPECT_TRUE(USBTaskHandle);
  EXPECT_EQ(ReceiverSerialByte, 7);
  // Delivery on (set directly here): whole blocks equal to the receiver's samples.
  g_blocks = 0;
  g_badBlocks = 0;
  g_synced = false;
  g_receiver = &receiver;
  HostCallbacks[0] = CompareBlock;
  CallbackSources[0] = 1;
  USBDeliverSamples = 1;
  WaitFor([] { return g_blocks + g_badBlocks >= 3; });
  USBDeliverSamples = 0;
  EXPECT_GE(g_blocks, 3);
  EXPECT_EQ(g_badBlocks, 0);
  CloseHW();
  EXPECT_EQ(OpenCount, 0);
  const auto frames = dev.Frames();
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames.back().bytes[4], 0x16) << "the data task's stop frame";
  EXPECT_EQ(frames.back().bytes[5], 0x02);
  EXPECT_EQ(FTHandle.load(), nullptr);
}

}  // namespace
