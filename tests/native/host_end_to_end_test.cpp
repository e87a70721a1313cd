/*
 * Runs complete host sessions through the exported calls, from OpenHW to CloseHW or an unload,
 * against a simulated USB receiver. The commands the receiver took show what was sent, and
 * log.blocks shows what reached the host callback. Waiting goes through PumpUntil, since the test
 * thread also plays the host's window thread. Both tests end by checking that the stop frame came
 * last and that the settings file was written.
 */
#include <algorithm>
#include <filesystem>
#include <functional>

#include "host_test_support.h"
#include "plugin_fixture.h"
#include "trace_recorder.h"

using namespace common;

namespace {

// A host's whole session against the simulated receiver on USB.
struct HostEndToEndTest : PluginFixture {
  host_test::HostLog log;
  TraceRecorder trace;
  void SetUp() override {
    PluginFixture::SetUp();
    host_test::g_log = &log;
  }
  // Callback dereferences g_log without a null check, so the pointer is cleared only after the
  // base TearDown. The trace is read last, so text recorded during teardown fails the test too.
  void TearDown() override {
    PluginFixture::TearDown();
    host_test::g_log = nullptr;
    EXPECT_EQ(trace.Text(), "") << "a normal session swallows no failure";
  }
  // Waits as a host's thread does: dispatching the window's messages.
  bool PumpUntil(const std::function<bool()>& cond) {
    return WaitFor([&] {
      forms::Application().ProcessMessages();
      return cond();
    });
  }
  bool ReceiverTook(const host_test::Bytes& head) { return TookAt(head) >= 0; }
};

TEST_F(HostEndToEndTest, OpenStartStreamTuneStopClose) {
  AttachReceiver();
  ASSERT_TRUE(OpenHW());
  // The first open's push: the frequency of the edit (999.000.000), then the USB format.
  EXPECT_TRUE(PumpUntil([&] { return ReceiverTook({0xB4, 0x01}); }));
  // TookAt is negative for a command not taken, which would also pass the order check below, so
  // presence is tested first.
  EXPECT_GE(TookAt({0xB0, 0x02, 0xC0, 0x87, 0x8B, 0x3B}), 0);
  EXPECT_LT(TookAt({0xB0, 0x02, 0xC0, 0x87, 0x8B, 0x3B}), TookAt({0xB4, 0x01}));
  SetCallback(host_test::kCallbacks[0]);
  ASSERT_EQ(StartHW(14000000), 130560);
  EXPECT_TRUE(PumpUntil([&] { return log.blocks[0] >= 3; })) << "blocks reach the callback";
  EXPECT_TRUE(PumpUntil([&] { return ReceiverTook({0xB0, 0x02, 0x80, 0x9F, 0xD5, 0x00}); })) << "14000000 Hz";

  EXPECT_EQ(SetHWLO64(7100000), 0);
  EXPECT_TRUE(PumpUntil([&] { return ReceiverTook({0xB0, 0x02, 0x60, 0x56, 0x6C, 0x00}); })) << "7100000 Hz";
  EXPECT_EQ(GetHWLO64(), 7100000);
  EXPECT_EQ(GetHWSR(), 7812500);
  EXPECT_EQ(engine.StreamConfig(PortUSB), 0x03) << "decimation 16 at 24 bits";

  // After the stop at most the transfer being delivered still reaches the host.
  StopHW();
  const int atStop = log.blocks[0];
  const std::uint64_t sent = receiver.PacketsSent();
  // Gives late blocks time to arrive: without waiting for more than 1920 further packets, the
  // limit of atStop + 1 would be checked too early to mean anything.
  EXPECT_TRUE(PumpUntil([&] { return receiver.PacketsSent() > sent + 10 * 192; })) << "the stream goes on";
  EXPECT_LE(log.blocks[0], atStop + 1);

  CloseHW();
  EXPECT_EQ(OpenCount, 0);
  const auto frames = dev.Frames();
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames.back().bytes[4], 0x16) << "the USB stop frame";
  EXPECT_EQ(frames.back().bytes[5], 0x02);
  EXPECT_TRUE(std::filesystem::exists("KXJ537V2.22")) << "settings saved";
}

// Hosts that end the session without StopHW, or without CloseHW at all:
// the stream stops, the receiver is told, nothing hangs.
TEST_F(HostEndToEndTest, SessionsEndedWithoutStopOrClose) {
  struct Case {
    const char* how;
    std::function<void()> end;
  };
  const Case cases[] = {
      {"CloseHW without StopHW", [] { CloseHW(); }},
      {"unloaded while open", [] { plugin::LibraryEntry(nullptr, 0, false); }},
      {"unloaded while open twice", [] {
         // A second open with no matching close; the single unload must still bring OpenCount to
         // 0.
         OpenHW();
         plugin::LibraryEntry(nullptr, 0, false);
       }},
  };
  AttachReceiver();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    // The log outlives each case, so an old count would satisfy the wait below before this session
    // delivered a block.
    log.blocks[0] = 0;
    ASSERT_TRUE(OpenHW());
    SetCallback(host_test::kCallbacks[0]);
    ASSERT_EQ(StartHW(14000000), 130560);
    ASSERT_TRUE(PumpUntil([&] { return log.blocks[0] >= 1; }));
    const std::size_t framesBefore = dev.Frames().size();
    c.end();
    EXPECT_EQ(OpenCount, 0);
    EXPECT_FALSE(USBTaskHandle) << "the USB data task ended";
    EXPECT_EQ(USBDeliverSamples, 0);
    const auto frames = dev.Frames();
    ASSERT_GT(frames.size(), framesBefore);
    EXPECT_EQ(frames.back().bytes[4], 0x16) << "the USB stop frame";
    EXPECT_TRUE(std::filesystem::exists("KXJ537V2.22"));
    // Removed so that the next case's check sees its own save.
    std::filesystem::remove("KXJ537V2.22");
    // Empties the slots so that the next SetCallback starts at slot 0 instead of adding the same
    // callback again.
    for (auto& cb : HostCallbacks) cb = nullptr;
  }
}

}  // namespace
