// The simulated receiver's registers, and its answers as the reply parser reads them.
#include <gtest/gtest.h>

#include <vector>

#include "common/receiver_state.h"
#include "link/replies.h"
#include "sim/receiver_engine.h"
#include "tests/support/state_reset.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Runs commands through the simulated receiver and feeds its answers to the real reply parser, so
// both ends must agree. The parser writes to shared state, hence the reset before and after each
// test.
struct ReceiverRegistersTest : ::testing::Test {
  sim::ReceiverEngine engine;
  std::uint32_t seq = 0;
  void SetUp() override { common::ResetReceiverStateForTest(); }
  void TearDown() override { common::ResetReceiverStateForTest(); }

  // One command frame in, its answer out through the parser; returns the status word.
  std::uint32_t Send(const Bytes& command) {
    // A four-byte header comes before the command, its first byte the low eight bits of a running
    // sequence number. The engine's next status then yields the reply code and sequence, which are
    // parsed as a list of one.
    Bytes frame{static_cast<std::uint8_t>(++seq), 0, 0, 0};
    frame.insert(frame.end(), command.begin(), command.end());
    engine.OnCommandFrame(frame.data(), frame.size(), sim::FrameLink::USB);
    sim::SimReply r{};
    const std::uint32_t status = engine.NextStatus(r);
    const rlink::ReplyEntry e{r.code, r.sequence};
    rlink::ParseReplies({1, &e}, rlink::Link::USB);
    return status;
  }
};

TEST_F(ReceiverRegistersTest, ReadBacksReachTheMirror) {
  struct Case {
    Bytes command;
    int mirror;
    std::uint32_t value;
  };
  // Values arrive low byte first: 04 01 is 0x0104. The clock command fills slot 5 with both its
  // bytes, 8C 80 giving 0x808C.
  const Case cases[] = {
      {{0xF5, 0x01, 0x04, 0x01, 0x00}, 1, 0x0104},  {{0xF5, 0x02, 0x0A, 0x01, 0x00}, 2, 0x010A},
      {{0xF5, 0x03, 0xB2, 0x01, 0x00}, 3, 0x01B2},  {{0xF5, 0x04, 0x74, 0x00, 0x00}, 4, 0x0074},
      {{0xF5, 0x00, 0x7B, 0x00, 0x00}, 0, 0x007B},  {{0xF2, 0x8C, 0x80, 0x00}, 5, 0x808C},
  };
  for (const Case& c : cases) {
    Send(c.command);
    EXPECT_EQ(common::ReceiverRegisterMirror[static_cast<std::size_t>(c.mirror)], c.value) << c.mirror;
  }
  EXPECT_EQ(engine.Register16(common::RegAtt2), 0x010A);
  EXPECT_EQ(engine.ClockWord(), 0x808C);
  Send({0xF5, 0x06, 0xBC, 0x1B, 0x00});
  // BC 1B is 0x1BBC, or 7100.
  EXPECT_EQ(engine.Register16(common::RegTune1), 7100) << "kept, though not mirrored";
  Send({0xB0, 0x09, 0xFF, 0x4F, 0x01, 0xC0, 0x00});
  // The magnitude word 0x4FFF sits in the low half and the phase word 0xC001 in the high half.
  EXPECT_EQ(engine.Register32(common::RegMixWeight), 0xC0014FFFu);
}

TEST_F(ReceiverRegistersTest, RefusedAddressStaysUnchanged) {
  Send({0xB0, 0x0A, 10, 0, 0, 7, 0});
  EXPECT_EQ(engine.Register32(common::RegIPAddress), 0x0700000Au);
  EXPECT_EQ(common::IPSetError, 0);
  // From here the engine answers an address command with an error, so the register must keep the
  // address ending in 7 and the parser must raise IPSetError.
  engine.faults.ipReplyError = 1;
  Send({0xB0, 0x0A, 10, 0, 0, 8, 0});
  EXPECT_EQ(engine.Register32(common::RegIPAddress), 0x0700000Au);
  EXPECT_EQ(common::IPSetError, 1);
}

TEST_F(ReceiverRegistersTest, GPSFieldReportsTheCorrectionWhileGPSIsOff) {
  engine.gps = -40;  // -20 Hz from the GPS discipline
  EXPECT_EQ(rlink::StatusGPS(Send({0xF2, 125, 0x00, 0x00})), -40);
  EXPECT_EQ(rlink::StatusGPS(Send({0xF5, 0x00, 0x7B, 0x00, 0x00})), -40) << "GPS on: the correction waits";
  // The correction 0x007B, sent while GPS was on, was kept and is reported once GPS is off.
  EXPECT_EQ(rlink::StatusGPS(Send({0xF2, 125, 0x80, 0x00})), 123) << "12.3 Hz";
  // The status field is narrower than the 16-bit register: 0x8000, or -32768, is reported as
  // -8191, and 0x7FFF as 8191.
  EXPECT_EQ(rlink::StatusGPS(Send({0xF5, 0x00, 0x00, 0x80, 0x00})), -8191) << "within the field, not 'no value'";
  EXPECT_EQ(rlink::StatusGPS(Send({0xF5, 0x00, 0xFF, 0x7F, 0x00})), 8191);
}

}  // namespace
