/*
 * Drives the USB command sender by hand: a test queues commands, calls PumpUSBCommands with a
 * reply list of its own, then checks the frames recorded by the simulated bridge and what is still
 * queued. No data task is started, so time-outs are counted in pump calls. The queue and the
 * transmission numbering are shared state that the fixture resets, which is why the expected
 * numbers start at 1.
 */
#include <mutex>

#include "common/receiver_state.h"
#include "common/update_reply.h"
#include "link/command_frames.h"
#include "link/replies.h"
#include "link/sender_state.h"
#include "link/usb_command_sender.h"
#include "usb_fixture.h"

using namespace rlink;

namespace {

struct USBSenderTest : USBFixture {
  void SetUp() override {
    USBFixture::SetUp();
    OpenDevice();
    common::UpdateReplyLock.set(std::make_shared<plat::TCriticalSection>());
    // Neither a reply value nor kUpdateGivenUp has been stored yet, so a later change comes from
    // the sender.
    common::UpdateReply = -1;
    // As the data task leaves things when streaming starts.
    ft60x::Bridge().FT_InitializeOverlapped(common::FTHandle.load(), &USBWriteOverlapped);
    USBCmdReady = 1;
  }
  static void Queue(const common::ReceiverCommand& c) { ASSERT_TRUE(common::PostToUSBQueue(c)); }
  static int Waiting() { return common::Take(common::USBCmdQueue).Count(); }
  static void Pump(int times = 1) {
    for (int i = 0; i < times; ++i) PumpUSBCommands({0, nullptr});
  }
  static void Ack(std::uint32_t code, std::uint32_t seq) {
    ReplyEntry e{code, seq};
    PumpUSBCommands({1, &e});
  }
  std::vector<std::vector<std::uint8_t>> Sent() { return CommandFrames(dev); }
};

TEST_F(USBSenderTest, UnacknowledgedCommandGoesThreeTimesThenIsGivenUp) {
  Queue(common::MakeSetClock(0x1234));
  // Transmissions fall on calls 1, 4 and 7; the remaining calls let the last one time out, so the
  // command leaves the queue.
  Pump(12);  // L = 1: a resend on every third call
  const auto sent = Sent();
  ASSERT_EQ(sent.size(), 3u);
  for (std::uint32_t i = 0; i < 3; ++i) {
    ASSERT_EQ(sent[i].size(), 8u);  // 4 + 4 command bytes, already a multiple of 4
    EXPECT_EQ(GetU32(sent[i].data()), i + 1) << "a new number each time";
    EXPECT_EQ(sent[i][4], 0xF2);
    EXPECT_EQ(sent[i][7], i) << "the attempt count before this transmission";
  }
  EXPECT_EQ(Waiting(), 0);
  EXPECT_EQ(common::UpdateReply, common::kUpdateGivenUp);
}

TEST_F(USBSenderTest, ALateAcknowledgementOfAGivenUpCommandLeavesTheNextOne) {
  Queue(common::MakeSetClock(0x1234));
  Pump(12);
  ASSERT_EQ(Waiting(), 0);
  Queue(common::MakeSetRegister16(common::RegAtt1, 3));
  // This one call takes the stale reply and also transmits the new head, hence four frames in all
  // with the new command still waiting.
  Ack(0xF2, 3);  // the given-up command's last transmission
  EXPECT_EQ(Waiting(), 1);
  ASSERT_EQ(Sent().size(), 4u);
  EXPECT_EQ(Sent()[3][5], common::RegAtt1);
}

TEST_F(USBSenderTest, UpdateEnableGoesOnce) {
  Queue(common::MakeCommand({common::UpdateEnable, 7, 0, 0}, 2));
  // An ordinary command would have been resent on calls 4 and 7.
  Pump(8);
  ASSERT_EQ(Sent().size(), 1u);
  EXPECT_EQ(Waiting(), 0);
  EXPECT_EQ(common::UpdateReply, common::kUpdateGivenUp);
}

TEST_F(USBSenderTest, OnlyTheLatestTransmissionsAcknowledgementRemovesTheHeadOnce) {
  Queue(common::MakeSetRegister16(common::RegAtt1, 3));
  Queue(common::MakeSetRegister16(common::RegAtt2, 4));
  Pump(4);  // first transmission (1), then a resend (2) after the time-out
  ASSERT_EQ(Sent().size(), 2u);
  // The resend made 2 the valid number, so a reply to 1 must not remove the head.
  Ack(0x00, 1);  // the earlier number
  EXPECT_EQ(Waiting(), 2);
  // The latest, twice in one list: the head goes once, the next follows at once.
  ReplyEntry twice[] = {{0x00, 2}, {0x00, 2}};
  PumpUSBCommands({2, twice});
  EXPECT_EQ(Waiting(), 1);
  ASSERT_EQ(Sent().size(), 3u);
  EXPECT_EQ(Sent()[2][5], common::RegAtt2);
}

TEST_F(USBSenderTest, ResendOnTheNinthCallWithTimeoutFour) {
  common::USBTimeoutBlocks = 4;
  Queue(common::MakeSetClock(1));
  Pump(1);
  ASSERT_EQ(Sent().size(), 1u);
  // The wait is 2 * L + 1 calls: 3 for L = 1, 9 for L = 4. Eight calls are therefore one short.
  Pump(8);
  EXPECT_EQ(Sent().size(), 1u);
  Pump(1);
  EXPECT_EQ(Sent().size(), 2u) << "the ninth call after the transmission";
}

TEST_F(USBSenderTest, PendingWriteIsNotSentTwice) {
  dev.HoldWrites();
  Queue(common::MakeSetClock(1));
  Pump(1);
  EXPECT_EQ(USBWriteStatus, static_cast<std::int32_t>(ft60x::FT_IO_PENDING));
  // Still in flight, also when the poll answers "incomplete": no second write.
  dev.FailNext(sim::FT60xSim::Call::GetOverlappedResult, ft60x::FT_IO_INCOMPLETE);
  // With L = 1 six calls would span two resends, so a single frame shows that a pending write
  // holds them back.
  Pump(6);
  EXPECT_EQ(dev.Frames().size(), 1u);
  dev.ReleaseWrites();
  Pump(1);
  EXPECT_EQ(USBWriteStatus, 0);
}

TEST_F(USBSenderTest, FailedCompletionSendsTheHeadAgainAtOnce) {
  dev.HoldWrites();
  Queue(common::MakeSetClock(1));
  Pump(1);
  dev.ReleaseWrites(ft60x::FT_IO_ERROR);
  Pump(1);
  ASSERT_EQ(dev.Frames().size(), 2u);
  // The failed write counts as an attempt: byte 7 is already 1, and the resend came on the second
  // call, before any time-out.
  EXPECT_EQ(dev.Frames()[1].bytes[7], 1);
}

TEST_F(USBSenderTest, ReplyListEffects) {
  struct Case {
    const char* name;
    std::vector<ReplyEntry> entries;
    // Expected register mirrors 1 and 5. A 0xF5 entry holds the register in bits 8-15 and the
    // value from bit 16; a 0xF2 entry holds its value from bit 8 and lands in mirror 5.
    std::uint32_t mirror1, mirror5;
    bool acknowledged;
  };
  // The head is sent as number 1 before each case.
  const Case cases[] = {
      {"register read-back", {{0xF5u | 1u << 8 | 0x1234u << 16, 1}}, 0x1234, 0, true},
      {"register field above 4 acknowledges only", {{0xF5u | 5u << 8 | 0x1234u << 16, 1}}, 0, 0, true},
      {"clock word", {{0xF2u | 0xABCDu << 8, 1}}, 0, 0xABCD, true},
      {"identify code acknowledges nothing", {{0x12, 1}}, 0, 0, false},
      {"eleven entries change nothing", std::vector<ReplyEntry>(11, {0xF5u | 1u << 8 | 9u << 16, 1}), 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh fixture clears the mirrors and restarts the numbering, so the head is number 1
    // again, as the entries expect.
    TearDown();
    SetUp();
    Queue(common::MakeSetClock(1));
    Pump(1);
    PumpUSBCommands({static_cast<std::uint32_t>(c.entries.size()), c.entries.data()});
    EXPECT_EQ(common::ReceiverRegisterMirror[1], c.mirror1);
    EXPECT_EQ(common::ReceiverRegisterMirror[5], c.mirror5);
    EXPECT_EQ(Waiting(), c.acknowledged ? 0 : 1);
  }
}

TEST_F(USBSenderTest, UpdateAndAddressReplies) {
  Queue(common::MakeSetClock(1));
  Pump(1);
  // Numbers 99 and 98 match no transmission: these replies take effect without acknowledging
  // anything. The value sits above the code byte, so 0x00AB01 << 8 comes back as 0x00AB01.
  ReplyEntry e[] = {{0x0Du | 0x00AB01u << 8, 99}, {0xB0u | 10u << 8 | 1u << 16, 98}};
  PumpUSBCommands({2, e});
  EXPECT_EQ(common::UpdateReply, 0x00AB01);
  EXPECT_EQ(common::IPSetError, 1);
}

}  // namespace
