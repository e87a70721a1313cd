/*
 * Feeds hand-built trailers to HandleLANTrailer, which evaluates the receiver's replies and also
 * drives the command sender. LANTrailerTest covers sequence numbers and reply tags with no
 * connection open. LANSenderTest adds a loopback TCP pair: the sender writes to common::LANSocket
 * and the test reads the frames at peer. A posted command goes out when the next block is handled
 * and stays at the head of the queue until it is acknowledged or given up. Timeouts are counted in
 * blocks, so NextBlock acts as the clock.
 */
#include <cstring>
#include <vector>

#include "common/receiver_state.h"
#include "common/update_reply.h"
#include "link/command_frames.h"
#include "link/lan_block.h"
#include "link/lan_command_sender.h"
#include "link/sender_state.h"
#include "platform/sockets.h"
#include "usb_fixture.h"

using namespace rlink;

namespace {

// LAN trailers built here; no connection is open, so nothing is sent.
struct LANTrailerTest : USBFixture {
  // Kept between blocks: reply words written once are presented again by each later Block until
  // overwritten.
  std::uint8_t trailer[kTrailerMaxBytes] = {};
  void Block(std::uint32_t seq, std::uint32_t status = 0) {
    PutU32(trailer + kTrailerSequence, seq);
    PutU32(trailer + kTrailerStatus, status);
    HandleLANTrailer(trailer);
  }
};

TEST_F(LANTrailerTest, GapsCountOnceAndOnlyFromSix) {
  // After 5 the next expected number is 6; 9 leaves out 6, 7 and 8, yet that counts as one gap.
  for (std::uint32_t s : {0u, 1u, 5u, 9u}) Block(s);
  EXPECT_EQ(common::LANLostCount, 1u) << "the gap before 5 (expected 2) is not counted, the one before 9 is";
  EXPECT_EQ(common::LANNextSeq, 10u);
}

TEST_F(LANTrailerTest, RepliesParsedOnlyOnANewNonZeroTag) {
  PutU32(trailer + kTrailerReplyCount, 1);
  // The low byte holds the reply code and the 16 bits above it the value, so the word is 0x0101F2.
  PutU32(trailer + kTrailerReplies, 0xF2u | 0x0101u << 8);
  Block(0, 0x01000000);
  EXPECT_EQ(common::ReceiverRegisterMirror[5], 0x0101u);
  PutU32(trailer + kTrailerReplies, 0xF2u | 0x0202u << 8);
  Block(1, 0x01000000);  // same tag
  Block(2, 0x00000000);  // tag 0 never parses
  EXPECT_EQ(common::ReceiverRegisterMirror[5], 0x0101u);
  Block(3, 0x02000000);
  EXPECT_EQ(common::ReceiverRegisterMirror[5], 0x0202u);
  EXPECT_EQ(common::LastStatusWord, 0x02000000u);
}

// The LAN sender on a real loopback connection: the receiver's end reads frames.
struct LANSenderTest : LANTrailerTest {
  net::SocketHandle peer = net::kInvalidSocket;
  net::WSAEVENT event = net::kInvalidEvent;
  std::uint32_t seq = 0;

  void SetUp() override {
    LANTrailerTest::SetUp();
    ASSERT_EQ(net::WSAStartup(), 0);
    net::SocketHandle listener = net::WSASocketW(net::kAfInet, net::kSockStream, net::kIpprotoTcp);
    const std::uint32_t loopback = net::inet_addr("127.0.0.1");
    // Port 0 lets the system choose a free port, which getsockname then reports for the connect.
    ASSERT_EQ(net::bind(listener, {loopback, 0}), 0);
    ASSERT_EQ(net::listen(listener, 1), 0);
    net::Ipv4Endpoint at;
    ASSERT_EQ(net::getsockname(listener, &at), 0);
    net::SocketHandle link = net::WSASocketW(net::kAfInet, net::kSockStream, net::kIpprotoTcp);
    ASSERT_EQ(net::connect(link, at), 0);
    peer = net::accept(listener, nullptr);
    net::closesocket(listener);
    ASSERT_NE(peer, net::kInvalidSocket);
    common::LANSocket = link;
    event = net::WSACreateEvent();
    ResetLANSender(event);
  }
  void TearDown() override {
    CloseLANSocketForTest();
    if (peer != net::kInvalidSocket) net::closesocket(peer);
    net::WSACloseEvent(event);
    net::WSACleanup();
    LANTrailerTest::TearDown();
  }
  static void CloseLANSocketForTest() {
    // The exchange takes ownership, so a socket the sender has already closed and cleared is not
    // closed twice.
    const net::SocketHandle s = common::LANSocket.exchange(net::kInvalidSocket);
    if (s != net::kInvalidSocket) net::closesocket(s);
  }
  void NextBlock() { Block(seq++); }
  std::vector<std::uint8_t> ReadFrame(int n) {
    std::vector<std::uint8_t> f(static_cast<std::size_t>(n));
    // Waits for all n bytes, since TCP may deliver a frame in pieces; it blocks while the sender
    // sends nothing.
    EXPECT_EQ(net::recv(peer, f.data(), n, static_cast<int>(net::kMsgWaitAll)), n);
    return f;
  }
};

TEST_F(LANSenderTest, SendsTheHeadWithTheSharedCounterAndResendsAfterTheTimeout) {
  // Incremented before use: 41 gives frame number 42, and the resend takes a new number, 43,
  // instead of repeating the old one.
  common::LANCmdCounter = 41;  // identify and stream frames share this counter
  ASSERT_TRUE(common::PostCommand(common::MakeSetClock(0x1234)));
  NextBlock();
  auto f = ReadFrame(8);
  EXPECT_EQ(GetU32(f.data()), 42u);
  EXPECT_EQ(f[4], 0xF2);
  EXPECT_EQ(f[7], 0) << "attempt count before this transmission";
  // L = 1: no acknowledgement within two more blocks sends it again on the third.
  NextBlock();
  NextBlock();
  NextBlock();
  f = ReadFrame(8);
  EXPECT_EQ(GetU32(f.data()), 43u);
  EXPECT_EQ(f[7], 1);
  // The acknowledgement of the latest number removes it.
  PutU32(trailer + kTrailerReplyCount, 1);
  // An acknowledgement is two words, code 0 and then the frame number; the new tag 5 below gets it
  // parsed.
  PutU32(trailer + kTrailerReplies, 0x00);
  PutU32(trailer + kTrailerReplies + 4, 43);
  Block(seq++, 0x05000000);
  EXPECT_EQ(common::Take(common::LANCmdQueue).Count(), 0);
}

TEST_F(LANSenderTest, AnUnansweredUpdateCommandIsGivenUpWithTheMarker) {
  common::UpdateReplyLock.set(std::make_shared<plat::TCriticalSection>());
  common::UpdateReply = -1;
  ASSERT_TRUE(common::PostCommand(common::MakeCommand({common::UpdateEnable, 2, 0, 0}, 2)));
  NextBlock();
  ReadFrame(9);
  // Nothing acknowledges the command in these four blocks, so it leaves the queue and UpdateReply
  // changes from -1 to the marker.
  for (int i = 0; i < 4; ++i) NextBlock();
  EXPECT_EQ(common::Take(common::LANCmdQueue).Count(), 0);
  // Not 2, which a receiver's serial byte may be.
  EXPECT_EQ(common::UpdateReply, common::kUpdateGivenUp);
}

TEST_F(LANSenderTest, AStopFrameInBetweenLeavesTheCommandToTheTimeout) {
  ASSERT_TRUE(common::PostCommand(common::MakeSetClock(1)));
  NextBlock();
  ReadFrame(8);
  ++common::LANCmdCounter;  // a direct frame took the next number
  PutU32(trailer + kTrailerReplyCount, 1);
  // Names frame 1 while the counter has moved past it, so it does not match the latest number; the
  // code word is still the buffer's initial 0.
  PutU32(trailer + kTrailerReplies + 4, 1);
  Block(seq++, 0x07000000);
  EXPECT_EQ(common::Take(common::LANCmdQueue).Count(), 1) << "acknowledges an older number";
}

TEST_F(LANSenderTest, FailedImmediateSendClosesTheConnectionAndBlocksTheSender) {
  ASSERT_TRUE(common::PostCommand(common::MakeSetClock(1)));
  // A socket that is no longer valid refuses the send at once.
  const net::SocketHandle live = common::LANSocket.load();
  // Only the handle is closed; LANSocket still holds its value, so the sender tries it and fails.
  net::closesocket(live);
  NextBlock();
  EXPECT_EQ(common::LANSocket.load(), net::kInvalidSocket);
  EXPECT_NE(LanSendStatus, 0);
  EXPECT_EQ(common::Take(common::LANCmdQueue).Count(), 1) << "the head waits for a new connection";
}

}  // namespace
