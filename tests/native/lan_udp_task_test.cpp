// The UDP data task against the simulated receiver on loopback. Blocks go
// out one at a time, each when the one before has been seen through.
#include <algorithm>
#include <vector>

#include "common/receiver_command.h"
#include "link/lan_buffers.h"
#include "link/lan_format.h"
#include "link/udp_data_task.h"
#include "lan_fixture.h"

using namespace rlink;
using Datagram = sim::LANReceiver::Datagram;
using Fault = sim::LANReceiver::BlockFault;

namespace {

struct UDPTaskTest : LANFixture {
  void SetUp() override {
    LANFixture::SetUp();
    clock.SetPollScale(5);  // a second of silence before the socket is remade
    rx->SetBlockBudget(0);
    Route(0, common::SourceCh1LAN);
    common::LANDeliverSamples = 1;
  }
  void Start() {
    const int starts = engine.StartFrames(0);
    RunTask<TUDPTask>(common::UDPTaskHandle);
    ASSERT_TRUE(WaitFor([&] { return engine.StartFrames(0) == starts + 1; }));
    next_ = 0;  // the receiver numbers the blocks of each start from 0
  }
  // Sends one block and waits until the task has handled its trailer.
  void SendBlock(std::vector<Datagram> plan = {}) {
    Send(std::move(plan));
    AwaitTrailerOf(sent_);
  }
  void Send(std::vector<Datagram> plan = {}) {
    sent_ = next_++;
    rx->QueueUDPPlan(std::move(plan));
    rx->AddBlocks(1);
  }
  void AwaitTrailerOf(std::uint32_t seq) {
    ASSERT_TRUE(WaitFor([&] { return common::LANNextSeq == seq + 1; }));
  }
  std::uint32_t sent_ = 0;
  std::uint32_t next_ = 0;
  static std::vector<Datagram> InOrder(std::uint32_t units) {
    std::vector<Datagram> plan;
    for (std::uint32_t u = 0; u < units; ++u) plan.push_back({u});
    return plan;
  }
};

TEST_F(UDPTaskTest, InOrderDatagramsGiveWholeBlocksInEachFormat) {
  for (const LANFormat& f : {kLANFormat24, kLANFormat16One, kLANFormat16Two}) {
    SCOPED_TRACE(f.units);
    StopLANTasks();
    for (int k = 0; k < 2; ++k) {
      log.blocks[k] = 0;
      log.nextSample[k] = 0;
    }
    log.checkContent = true;
    log.channel[1] = 1;
    SetFormat(f);
    Route(1, f.twoChannels ? common::SourceCh2LAN : common::SourceNone);
    Start();
    SendBlock();
    SendBlock();
    EXPECT_EQ(log.blocks[0], 2);
    EXPECT_EQ(log.blocks[1], f.twoChannels ? 2 : 0);
    EXPECT_EQ(log.last[0].load(), IQOut1[0]) << "the UDP task uses half 0 only";
    EXPECT_EQ(common::LANLostCount, 0u);
  }
  EXPECT_EQ(log.mismatches, 0);
}

// Each case: a good block, the datagrams of one block A, then a good block B.
// A block whose last datagram came before others waits for them until B
// starts; the arrival rules themselves are in the block assembly's tests.
TEST_F(UDPTaskTest, LossesOfDatagramsInABlock) {
  const std::uint32_t n = kLANFormat24.units;
  const std::uint32_t last = n - 1;
  auto without = [&](std::uint32_t unit) {
    auto p = InOrder(n);
    p.erase(p.begin() + unit);
    return p;
  };
  auto without2 = [&](std::uint32_t unit) {
    auto p = InOrder(n);
    p.erase(p.begin() + unit, p.begin() + unit + 2);
    return p;
  };
  auto with = [&](std::uint32_t at, Datagram d) {
    auto p = InOrder(n);
    p.insert(p.begin() + at, d);
    return p;
  };
  auto swapped = [&](std::uint32_t a) {
    auto p = InOrder(n);
    std::swap(p[a], p[a + 1]);
    return p;
  };
  auto resized = [&](std::uint32_t unit, std::uint32_t length) {
    auto p = InOrder(n);
    p[unit].length = length;
    return p;
  };
  struct Case {
    const char* name;
    std::vector<Datagram> plan;
    bool delivered;     // block A reaches the host
    std::uint32_t lost;
    std::vector<std::uint32_t> zeroUnits;  // the units of A that must be zeros
  };
  const Case cases[] = {
      {"in order", InOrder(n), true, 0, {}},
      {"missing first", without(0), true, 1, {0}},
      {"missing middle", without(100), true, 1, {100}},
      {"two missing in the middle", without2(100), true, 1, {100, 101}},
      {"missing last", without(last), false, 1, {}},
      {"short", resized(5, 1000), true, 1, {5}},
      {"oversized", resized(5, 1500), true, 1, {5}},
      {"index out of range", with(7, Datagram{7, 1458, static_cast<std::int32_t>(n)}), true, 1, {}},
      {"duplicated", with(8, Datagram{7}), true, 0, {}},
      {"reordered", swapped(8), true, 0, {}},
      {"the last before the one ahead of it", swapped(last - 1), true, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StopLANTasks();
    log.blocks[0] = 0;
    {
      std::lock_guard<std::mutex> lk(log.m);
      log.copies[0].clear();
    }
    Start();
    SendBlock();  // a block of real samples before, whose values must not stay behind
    Send(c.plan);
    SendBlock();
    const int blocks = c.delivered ? 3 : 2;
    EXPECT_EQ(log.blocks[0], blocks);
    EXPECT_EQ(common::LANLostCount, c.lost);
    EXPECT_EQ(rx->Probes(), 0);
    EXPECT_EQ(engine.StartFrames(0), 1 + static_cast<int>(&c - cases)) << "no restart of the stream";
    std::lock_guard<std::mutex> lk(log.m);
    ASSERT_EQ(log.copies[0].size(), static_cast<std::size_t>(blocks));
    const auto& before = log.copies[0][0];
    const auto& a = log.copies[0][1];
    auto unitOf = [](const std::vector<std::uint8_t>& block, std::uint32_t unit) {
      return block.begin() + unit * 1456;
    };
    for (std::uint32_t u = 0; u < n - 1; ++u) {
      const bool zeros = std::all_of(unitOf(a, u), unitOf(a, u) + 1456, [](std::uint8_t b) { return b == 0; });
      if (std::find(c.zeroUnits.begin(), c.zeroUnits.end(), u) != c.zeroUnits.end()) {
        EXPECT_TRUE(zeros) << "zeros, not old samples";
      } else {
        EXPECT_FALSE(zeros) << "unit " << u;
        EXPECT_NE(0, std::memcmp(&*unitOf(a, u), &*unitOf(before, u), 1456)) << "new samples in unit " << u;
      }
    }
    if (!c.delivered) continue;
    const auto& b = log.copies[0][2];
    EXPECT_NE(0, std::memcmp(&*unitOf(b, 200), &*unitOf(a, 200), 1456)) << "B is not A again";
  }
}

// From the seventh block on the trailers' sequence is checked as well: a
// block lost with its trailer, or with a bad one, still costs one.
TEST_F(UDPTaskTest, ABlockWithoutItsTrailerCostsOneWhileTheSequenceIsChecked) {
  Start();
  for (int k = 0; k < 7; ++k) SendBlock();
  auto plan = InOrder(kLANFormat24.units);
  plan.pop_back();
  Send(plan);
  SendBlock();
  EXPECT_EQ(common::LANLostCount, 1u) << "a lost last datagram";
  rx->QueueBlockFault(Fault{.badMagic = true});
  Send();
  SendBlock();
  EXPECT_EQ(common::LANLostCount, 2u) << "a bad trailer";
  SendBlock();
  EXPECT_EQ(common::LANLostCount, 2u);
  // The block after a bad trailer is assembled afresh: a hole in it counts.
  rx->QueueBlockFault(Fault{.badMagic = true});
  Send();
  plan = InOrder(kLANFormat24.units);
  plan.erase(plan.begin() + 5);
  Send(plan);
  SendBlock();  // its first datagram ends the wait for the hole's late one
  EXPECT_EQ(common::LANLostCount, 4u) << "the bad trailer and the hole after it";
}

TEST_F(UDPTaskTest, ABadTrailerDropsTheBlockAndItsTrailer) {
  Start();
  SendBlock();
  rx->QueueBlockFault(Fault{.badMagic = true});
  Send();
  SendBlock();
  EXPECT_EQ(log.blocks[0], 2);
  EXPECT_EQ(common::LANLostCount, 1u);
  EXPECT_EQ(common::LANNextSeq, 3u) << "blocks 0 and 2 handled";
}

TEST_F(UDPTaskTest, DatagramsOfAnotherSenderAreDroppedUnseen) {
  Start();
  SendBlock();
  rx->SendForeignDatagram();
  SendBlock();
  EXPECT_EQ(common::LANLostCount, 0u);
  std::lock_guard<std::mutex> lk(log.m);
  ASSERT_EQ(log.copies[0].size(), 2u);
  EXPECT_NE(log.copies[0][1][10], 0xEE);
}

TEST_F(UDPTaskTest, WithDeliveryOffTrailersStillRunTheSender) {
  ConnectLANSocket();  // the command channel
  common::LANDeliverSamples = 0;
  rx->SetBlockBudget(-1);
  clock.SetPollScale(1);
  Start();
  common::PostToLANQueue(common::MakeSetRegister16(common::RegAtt2, 0x0203));
  ASSERT_TRUE(WaitFor([&] { return common::ReceiverRegisterMirror[2] == 0x0203; }));
  EXPECT_TRUE(WaitFor([&] { return common::Take(common::LANCmdQueue).Count() == 0; }));
  EXPECT_EQ(log.blocks[0], 0);
}

TEST_F(UDPTaskTest, SilenceRemakesTheSocketWithANewStartFrame) {
  clock.SetPollScale(1);
  Start();
  SendBlock();
  ASSERT_EQ(common::LANNextSeq, 1u);
  ASSERT_TRUE(WaitFor([&] { return engine.StartFrames(0) == 2; }));
  EXPECT_EQ(clock.Count(250), 1);
  EXPECT_EQ(common::LANNextSeq, 0u);
  EXPECT_EQ(common::LANLostCount, 0u);
  clock.SetPollScale(5);
  next_ = 0;
  SendBlock();
  EXPECT_EQ(log.blocks[0], 2);
}

// The receiver asks to drop the running stream: the task's socket is closed
// and the task starts the stream again on a new one.
TEST_F(UDPTaskTest, AStreamFormatReplyAskingToDropTheStreamRemakesTheSocket) {
  ConnectLANSocket();
  rx->SetBlockBudget(-1);
  Start();
  engine.faults.streamFormatReplyByte1 = 1;
  common::PostToLANQueue(common::MakeSetStreamFormat(common::PortLAN, 0, 1));
  ASSERT_TRUE(WaitFor([&] { return engine.StartFrames(0) >= 2; }));
  engine.faults.streamFormatReplyByte1 = 0;
  const int seen = log.blocks[0];
  EXPECT_TRUE(WaitFor([&] { return log.blocks[0] >= seen + 2; }));
}

TEST_F(UDPTaskTest, StopRequestedBeforeTheStartOnlySendsTheStopFrame) {
  ConnectLANSocket();
  common::LANStopRequest = 1;
  RunTask<TUDPTask>(common::UDPTaskHandle);
  ASSERT_TRUE(common::UDPTaskHandle.get().Wait(30000));
  ASSERT_TRUE(WaitFor([&] { return engine.StopFrames(0) == 1; }));
  EXPECT_EQ(engine.StartFrames(0), 0);
  EXPECT_EQ(common::UDPSocket.load(), net::kInvalidSocket);
}

}  // namespace
