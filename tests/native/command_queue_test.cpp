#include <gtest/gtest.h>

#include "common/command_queue.h"
#include "common/receiver_state.h"
#include "tests/support/state_reset.h"

using namespace common;

namespace {

struct PostRuleTest : ::testing::Test {
  void SetUp() override { ResetReceiverStateForTest(); }
  void TearDown() override { ResetReceiverStateForTest(); }
  // Both queues are created whatever the arguments, so only the handle and the socket decide where
  // a command lands.
  static void Open(bool usb, bool lan) {
    USBCmdQueue.Create();
    LANCmdQueue.Create();
    FTHandle = usb ? reinterpret_cast<FTHandleT>(0x1234) : nullptr;
    LANSocket = lan ? net::SocketHandle{7} : net::kInvalidSocket;
  }
  static int Waiting(const CommandQueue& q) {
    QueueRef r = Take(q);
    // -1 tells a missing queue from an empty one, which counts 0.
    return r ? r.Count() : -1;
  }
};

enum class Post { Plain, USBFormat, LANFormat };

struct PostCase {
  const char* name;
  bool usb, lan;
  Post post;
  int usbAfter, lanAfter;
};

TEST_F(PostRuleTest, ChoosesQueueByLinks) {
  const PostCase cases[] = {
      {"usb preferred", true, true, Post::Plain, 1, 0},
      {"lan when no usb", false, true, Post::Plain, 0, 1},
      {"usb alone", true, false, Post::Plain, 1, 0},
      {"no link drops", false, false, Post::Plain, 0, 0},
      {"lan format only to lan", true, true, Post::LANFormat, 0, 1},
      {"usb format only to usb", true, true, Post::USBFormat, 1, 0},
      {"lan format dropped without lan", true, false, Post::LANFormat, 0, 0},
      {"usb format dropped without usb", false, true, Post::USBFormat, 0, 0},
      {"no link drops formats", false, false, Post::USBFormat, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResetReceiverStateForTest();
    Open(c.usb, c.lan);
    const auto cmd = MakeSetStreamFormat(PortUSB, 0x11, 0);
    switch (c.post) {
      case Post::Plain: PostCommand(cmd); break;
      case Post::USBFormat: PostToUSBQueue(cmd); break;
      case Post::LANFormat: PostToLANQueue(cmd); break;
    }
    EXPECT_EQ(Waiting(USBCmdQueue), c.usbAfter);
    EXPECT_EQ(Waiting(LANCmdQueue), c.lanAfter);
  }
}

TEST_F(PostRuleTest, ThrottlesAtTheirLimits) {
  // Positions and attenuators: appended while at most 4 wait (limit 5);
  // the Diversity mix weight while fewer than 6 wait (limit 6).
  for (int limit : {5, 6}) {
    SCOPED_TRACE(limit);
    ResetReceiverStateForTest();
    Open(true, false);
    // Fills the queue to one below the limit. For limit 5, four commands wait, the next is
    // accepted as the fifth, and the one after is refused, leaving five.
    for (int i = 0; i < limit - 1; ++i) ASSERT_TRUE(PostCommand(MakeSetRegister16(RegAtt1, i)));
    EXPECT_TRUE(PostCommandBelow(MakeSetRegister16(RegAtt1, 99), limit));
    EXPECT_FALSE(PostCommandBelow(MakeSetRegister16(RegAtt1, 100), limit));
    EXPECT_EQ(Waiting(USBCmdQueue), limit);
  }
}

TEST_F(PostRuleTest, DropsWithoutQueues) {
  // Before the first open (or with only a handle and no queue) nothing is kept.
  FTHandle = reinterpret_cast<FTHandleT>(0x1234);
  // Both links now look open, but SetUp left no queues, so the three posts below must fail for
  // want of a queue.
  LANSocket = net::SocketHandle{7};
  EXPECT_FALSE(PostCommand(MakeSetClock(0x1234)));
  EXPECT_FALSE(PostToUSBQueue(MakeSetClock(0x1234)));
  EXPECT_FALSE(PostToLANQueue(MakeSetClock(0x1234)));
  // A USB handle without its queue falls through to the LAN queue.
  LANCmdQueue.Create();
  // The socket set above still counts as an open LAN link, which lets the command land there.
  EXPECT_TRUE(PostCommand(MakeSetClock(0x1234)));
  EXPECT_EQ(Waiting(LANCmdQueue), 1);
}

TEST(ReceiverCommandTest, ByteLayouts) {
  // Values go out low byte first: 7100000 is 0x6C5660, sent as 60 56 6C 00. The explicit length is
  // needed because the zero bytes would otherwise end the string early.
  EXPECT_EQ(MakeSetRegister32(RegFreqBoth, 7100000), std::string("\xB0\x02\x60\x56\x6C\x00\x00", 7));
  EXPECT_EQ(MakeSetRegister16(RegTune1, kTuneThroughCode), std::string("\xF5\x06\x3A\x75\x00", 5));
  EXPECT_EQ(MakeSetStreamFormat(PortMode, 0, 3), std::string("\xB4\x03\x00\x03\x00", 5));
  // Here too the low byte leads, so 0xABCD becomes CD AB.
  EXPECT_EQ(MakeSetClock(0xABCD), std::string("\xF2\xCD\xAB\x00", 4));
  // The attempt count given when a command is made must be readable from the finished command.
  EXPECT_EQ(AttemptCount(MakeCommand({UpdateEnable, 7, 0, 0}, 2)), 2);
}

}  // namespace
