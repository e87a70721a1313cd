#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

#include "common/command_queue.h"
#include "common/receiver_command.h"
#include "common/receiver_state.h"
#include "link/command_frames.h"
#include "link/sample_conversion.h"
#include "link/usb_data_task.h"
#include "link/usb_format_hold.h"
#include "platform/tasks.h"
#include "usb_fixture.h"
#include "wait_for.h"
#include "tests/support/state_reset.h"

using namespace rlink;
using Call = sim::FT60xSim::Call;

namespace {

// What the host saw: blocks per slot, and whether each matched the stream.
struct HostLog {
  std::atomic<int> blocks[4] = {};
  std::atomic<int> mismatches{0};
  std::atomic<const void*> last[4] = {};
};
HostLog* g_log = nullptr;

template <int Slot>
int KXJ_CDECL Callback(int count, int status, float, void* data) {
  if (count != static_cast<int>(common::SamplesPerCallback) || status != 0) ++g_log->mismatches;
  g_log->last[Slot] = data;
  ++g_log->blocks[Slot];
  return 0;
}

// Checks the block's content against the simulated receiver's samples of
// one channel, at a few places across the block.
std::uint64_t g_nextSample[2] = {};
template <int Channel>
int KXJ_CDECL CheckingCallback(int count, int, float, void* data) {
  const auto* b = static_cast<const std::uint8_t*>(data);
  std::uint8_t want[6];
  for (std::uint64_t k : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{65535}, std::uint64_t{130559}}) {
    sim::USBReceiver::ExpectedHostSample(Channel, g_nextSample[Channel] + k, common::USBExpand16, want);
    if (std::memcmp(b + 6 * k, want, 6) != 0) ++g_log->mismatches;
  }
  g_nextSample[Channel] += static_cast<std::uint64_t>(count);
  ++g_log->blocks[Channel];
  return 0;
}

struct USBTaskTest : USBFixture {
  HostLog log;
  plat::TThreadPool pool;
  plat::ITask task;

  void SetUp() override {
    USBFixture::SetUp();
    g_log = &log;
    OpenDevice();
    dev.AttachPeer(&receiver);
  }
  void TearDown() override {
    Stop();
    dev.AttachPeer(nullptr);
    USBFixture::TearDown();
  }
  void Start() { task = plat::TTask::Run(std::make_shared<TUSBTask>(), pool); }
  void Stop() {
    if (!task) return;
    common::USBStopRequest = 1;
    dev.TimeOutNow();  // a read that waits for data ends
    ASSERT_TRUE(task.Wait(20000));
    task.Release();
  }
  // Waits (without a time budget that matters) until the host has seen n blocks in slot 0.
  void AwaitBlocks(int n) {
    ASSERT_TRUE(WaitFor([&] { return log.blocks[0] >= n; }));
  }
  void SetFormat(std::uint8_t config, std::uint32_t packets, bool expand, bool two) {
    // The receiver's USB port format, and the plug-in's matching view of it.
    std::uint8_t frame[12] = {1, 0, 0, 0, 0xB4, 1, config, 1, 0};
    receiver.OnCommandFrame(frame, 12);
    common::USBPacketsPerTransfer = packets;
    common::USBExpand16 = expand;
    common::USBTwoChannels = two;
  }
};

TEST(SampleConversionTest, SixteenBitWordBecomesTwoWideValues) {
  const std::uint8_t word[4] = {0x34, 0x12, 0xAB, 0x89};
  std::uint8_t out[12] = {};
  EXPECT_EQ(Expand16(word, 1, out, 1), 1u);
  const std::uint8_t want[6] = {0x80, 0x34, 0x12, 0x80, 0xAB, 0x89};
  EXPECT_EQ(std::memcmp(out, want, 6), 0);
  EXPECT_EQ(Expand16(word, 1, out + 6, 0), 0u) << "no room, nothing written";
  EXPECT_EQ(out[6], 0);
}

TEST_F(USBTaskTest, DeliversTheStreamInEachFormat) {
  struct Format {
    std::uint8_t config;
    std::uint32_t packets;
    bool expand, two;
  };
  for (const Format f : {Format{0x00, 192, false, false}, Format{0x20, 128, true, false}, Format{0x30, 256, true, true}}) {
    SCOPED_TRACE(int(f.config));
    sim::ReceiverEngine fresh;  // sample numbering from 0
    sim::USBReceiver rx(fresh);
    dev.AttachPeer(&rx);
    log.blocks[0] = 0;
    log.blocks[1] = 0;
    g_nextSample[0] = g_nextSample[1] = 0;
    const std::uint8_t frame[12] = {1, 0, 0, 0, 0xB4, 1, f.config, 1, 0};
    rx.OnCommandFrame(frame, sizeof frame);
    common::USBPacketsPerTransfer = f.packets;
    common::USBExpand16 = f.expand;
    common::USBTwoChannels = f.two;
    common::HostCallbacks[0] = CheckingCallback<0>;
    common::CallbackSources[0] = common::SourceCh1USB;
    common::HostCallbacks[1] = CheckingCallback<1>;
    common::CallbackSources[1] = f.two ? common::SourceCh2USB : common::SourceNone;
    common::USBDeliverSamples = 1;
    common::USBStopRequest = 0;
    Start();
    AwaitBlocks(3);
    Stop();
    EXPECT_EQ(common::USBLostCount, 0u);
    if (f.two) {
      EXPECT_GE(log.blocks[1], 3);
    }
    dev.AttachPeer(nullptr);
  }
  EXPECT_EQ(log.mismatches, 0);
}

TEST_F(USBTaskTest, RoutesBlocksToSlotsInOrder) {
  SetFormat(0x20, 128, true, false);  // one channel, 16-bit
  common::HostCallbacks[0] = Callback<0>;
  common::HostCallbacks[1] = Callback<1>;
  common::HostCallbacks[2] = Callback<2>;
  common::HostCallbacks[3] = Callback<3>;
  common::CallbackSources[0] = common::SourceCh1USB;
  common::CallbackSources[1] = common::SourceCh2USB;  // one-channel stream: block A
  common::CallbackSources[2] = common::SourceCh1LAN;  // served by the LAN tasks
  common::CallbackSources[3] = common::SourceCh1USB;
  common::USBDeliverSamples = 1;
  Start();
  AwaitBlocks(2);
  Stop();
  EXPECT_EQ(log.last[0].load(), SampleBufferA);
  EXPECT_EQ(log.last[1].load(), SampleBufferA);
  EXPECT_EQ(log.blocks[2], 0);
  EXPECT_EQ(log.last[3].load(), SampleBufferA);
  EXPECT_EQ(log.mismatches, 0);
}

TEST_F(USBTaskTest, SequenceGapsCountOnce) {
  SetFormat(0x00, 192, false, false);
  receiver.SetNextSequence(5);  // the first packet is not 0: one loss
  common::HostCallbacks[0] = Callback<0>;
  common::CallbackSources[0] = common::SourceCh1USB;
  common::USBDeliverSamples = 1;
  Start();
  AwaitBlocks(1);
  receiver.SetNextSequence(1000);  // a jump: one more
  const int seen = log.blocks[0];
  AwaitBlocks(seen + 10);  // past the eight transfers already read
  Stop();
  EXPECT_EQ(common::USBLostCount, 2u);
}

TEST_F(USBTaskTest, ShortTransfersCountFromTheThirdPacketOn) {
  SetFormat(0x00, 192, false, false);
  dev.AttachPeer(nullptr);
  // Two short transfers at the start: USBNextSeq is 0, nothing counted.
  dev.PushShort();
  dev.PushShort();
  Start();
  dev.WaitUntilBlocked(1);
  EXPECT_EQ(common::USBLostCount, 0u);
  // A full transfer moves USBNextSeq to 192; a short one then costs N.
  std::vector<std::uint8_t> packet(4096, 0);
  for (std::uint32_t p = 0; p < 192; ++p) {
    PutU32(packet.data(), p);
    dev.PushPacket(packet);
  }
  dev.PushShort();
  dev.WaitUntilBlocked(1);
  WaitFor([] { return common::USBLostCount != 0; });
  EXPECT_EQ(common::USBLostCount, 192u);
}

TEST_F(USBTaskTest, ReopensAfterSixtyFourFailuresWithTimeoutFour) {
  common::USBTimeoutBlocks = 4;
  dev.AttachPeer(nullptr);
  dev.PushFailure(ft60x::FT_IO_ERROR);  // the completion keeps failing: the slot is not re-posted
  Start();
  ASSERT_TRUE(WaitFor([&] { return dev.Count(Call::Create) >= 2; }));
  // The open is counted as it starts; the task takes its handle once it returns.
  ASSERT_TRUE(WaitFor([&] { return common::FTHandle.load() != nullptr; }));
  EXPECT_EQ(dev.Count(Call::Close), 1u);
  EXPECT_EQ(dev.Count(Call::Create), 2u) << "the test's open, then the task's reopen";
  const auto sleeps = clock.Sleeps();
  ASSERT_GE(sleeps.size(), 65u);
  EXPECT_EQ(std::count(sleeps.begin(), sleeps.begin() + 64, 2u), 64) << "64 failures waited out";
  EXPECT_EQ(sleeps[64], 200u) << "the 65th reopens";
}

TEST_F(USBTaskTest, StopDuringTheReopenSendsNoStopFrame) {
  dev.AttachPeer(nullptr);
  dev.PushFailure(ft60x::FT_IO_ERROR);
  dev.Unplug();  // the reopen keeps failing to open
  Start();
  WaitFor([&] { return dev.Count(Call::Create) >= 3; });
  common::USBStopRequest = 1;
  ASSERT_TRUE(task.Wait(20000));
  task.Release();
  EXPECT_EQ(common::FTHandle.load(), nullptr);
  EXPECT_TRUE(dev.Frames().empty());
}

TEST_F(USBTaskTest, ExitWritesTheStopFrameAndAbortsTheCommandPipeWhenItFails) {
  for (bool failing : {false, true}) {
    SCOPED_TRACE(failing);
    dev.AttachPeer(nullptr);
    const auto abortsBefore = dev.Count(Call::AbortPipe, 0x02);
    const auto framesBefore = dev.Frames().size();
    Start();
    dev.WaitUntilBlocked(1);
    if (failing) dev.FailNext(Call::WritePipe, ft60x::FT_IO_ERROR);
    Stop();
    const auto frames = dev.Frames();
    if (!failing) {
      ASSERT_EQ(frames.size(), framesBefore + 1);
      const auto& f = frames.back().bytes;
      ASSERT_EQ(f.size(), 8u);
      EXPECT_EQ(f[4], 0x16);
      EXPECT_EQ(f[5], 0x02);
      EXPECT_EQ(f[6], 0x00);
    }
    EXPECT_EQ(dev.Count(Call::AbortPipe, 0x02) - abortsBefore, failing ? 1u : 0u);
    common::USBStopRequest = 0;
  }
}

}  // namespace

namespace {

// Whether a block of channel 0 is the receiver's stream in one format,
// sample after sample: each I value is the one before plus the generator's
// step (24-bit), or that step's top 16 bits above a low byte of 0x80 (16-bit).
std::atomic<int> g_blocks24{0};
std::atomic<int> g_blocks16{0};
int KXJ_CDECL FormatCheckingCallback(int count, int, float, void* data) {
  const auto* b = static_cast<const std::uint8_t*>(data);
  auto i = [&](int k) { return b[6 * k] | b[6 * k + 1] << 8 | b[6 * k + 2] << 16; };
  auto step = [&](int k) { return static_cast<std::uint32_t>(i(k + 1) - i(k)) & 0xFFFFFF; };
  const bool wide = step(0) == 0x3779B1;
  bool whole = wide || ((step(0) == 0x377900 || step(0) == 0x377A00) && b[0] == 0x80);
  for (int k = 1; whole && k + 1 < count; ++k) {
    const std::uint32_t d = step(k);
    whole = wide ? d == 0x3779B1 : d == 0x377900 || d == 0x377A00;
  }
  if (!whole) ++g_log->mismatches;
  ++(wide ? g_blocks24 : g_blocks16);
  ++g_log->blocks[0];
  return 0;
}

// The receiver switches some packets after the command reached it, at any
// place in a transfer, and acknowledges in its first packet of the new
// format; before that the data task already reads transfers of the new
// size. No delivered block mixes two formats or is converted as the other.
TEST_F(USBTaskTest, AfterAFormatChangeNothingIsDeliveredUntilTheReceiverHasTakenIt) {
  SetFormat(0x00, 192, false, false);
  common::USBTimeoutBlocks = 16;  // the acknowledgement comes before a resend
  common::HostCallbacks[0] = FormatCheckingCallback;
  common::CallbackSources[0] = common::SourceCh1USB;
  common::USBDeliverSamples = 1;
  g_blocks24 = 0;
  g_blocks16 = 0;
  Start();
  ASSERT_TRUE(WaitFor([] { return g_blocks24 >= 2; }));
  bool sixteen = false;
  for (std::uint32_t delay : {0u, 1u, 70u, 127u, 191u, 192u, 300u}) {
    SCOPED_TRACE(delay);
    engine.faults.usbFormatDelayPackets = delay;
    sixteen = !sixteen;
    // As the control panel changes it: the cells, then the command.
    BeginUSBFormatChange();
    common::USBPacketsPerTransfer = sixteen ? 128 : 192;
    common::USBExpand16 = sixteen;
    common::PostToUSBQueue(common::MakeSetStreamFormat(common::PortUSB, sixteen ? 0x20 : 0x00, 1));
    EndUSBFormatChange();
    std::atomic<int>& fresh = sixteen ? g_blocks16 : g_blocks24;
    const int seen = fresh;
    ASSERT_TRUE(WaitFor([&] { return fresh >= seen + 3; }));
    EXPECT_EQ(log.mismatches, 0);
  }
}

// A transfer read while the format changes is counted but not converted.
TEST(USBTransferTest, ConvertsOnlyTransfersOfTheFormatsSize) {
  common::ResetReceiverStateForTest();
  static std::uint8_t transfer[256 * 4096];
  struct Case {
    bool expand16, two;
    std::uint32_t packets;
    Converted want;
  };
  const Case cases[] = {
      {false, false, 192, Converted::OneChannel}, {true, false, 128, Converted::OneChannel},
      {true, true, 256, Converted::TwoChannels},  {true, false, 192, Converted::Nothing},
      {true, true, 128, Converted::Nothing},      {false, false, 256, Converted::Nothing},
  };
  for (const Case& c : cases) {
    common::USBExpand16 = c.expand16;
    common::USBTwoChannels = c.two;
    common::USBNextSeq = 0;
    for (std::uint32_t p = 0; p < c.packets; ++p) PutU32(transfer + p * 4096u, p);
    EXPECT_EQ(HandleUSBTransfer(transfer, c.packets, true), c.want) << c.expand16 << c.two << c.packets;
    EXPECT_EQ(common::USBNextSeq, c.packets) << "packets are counted either way";
  }
  common::ResetReceiverStateForTest();
}

}  // namespace

namespace {

// The first delivery blocks until the test lets it go, as a host callback
// that hangs would.
std::atomic<int> g_held{0};
std::atomic<bool> g_release{false};
int KXJ_CDECL HangOnce(int, int, float, void*) {
  if (g_held.fetch_add(1) == 0) {
    while (!g_release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ++g_log->blocks[0];
  return 0;
}

TEST_F(USBTaskTest, AGivenUpTaskLeavesTheDeviceToItsSuccessor) {
  g_held = 0;
  g_release = false;
  common::HostCallbacks[0] = HangOnce;
  common::CallbackSources[0] = common::SourceCh1USB;
  common::USBDeliverSamples = 1;
  Start();
  ASSERT_TRUE(WaitFor([] { return g_held >= 1; }));
  plat::ITask old = task;
  // The stopper's wait ran out: it gave the task up and started a new one.
  common::USBStopRequest = 1;
  EXPECT_FALSE(old.Wait(0));
  common::USBStopRequest = 0;
  Start();
  g_release = true;
  ASSERT_TRUE(old.Wait(20000));
  const int before = log.blocks[0];
  AwaitBlocks(before + 3);  // the new task streams on
  for (const auto& f : dev.Frames()) EXPECT_NE(f.bytes.size() >= 5 ? f.bytes[4] : 0, 0x16) << "no stop frame";
  EXPECT_EQ(dev.Count(Call::AbortPipe), 0u);
  EXPECT_EQ(dev.Count(Call::Close), 0u);
}

}  // namespace
