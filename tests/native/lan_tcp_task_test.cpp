// The TCP data task against the simulated receiver on loopback.
#include "common/receiver_command.h"
#include "link/lan_buffers.h"
#include "link/lan_format.h"
#include "link/tcp_data_task.h"
#include "lan_fixture.h"

using namespace rlink;
using Fault = sim::LANReceiver::BlockFault;

namespace {

struct TCPTaskTest : LANFixture {
  void Start() { RunTask<TReTask>(common::ReTaskHandle); }
  bool AwaitBlocks(int slot, int n) {
    return WaitFor([&] { return log.blocks[slot] >= n; });
  }
  static bool InSlotBuffers(const std::uint8_t* p) {
    for (const auto& slot : LANRxSlots) {
      if (p == slot) return true;
    }
    return false;
  }
};

TEST_F(TCPTaskTest, DeliversEachFormatToTheSlotsRoutedToTheLAN) {
  for (const LANFormat& f : {kLANFormat24, kLANFormat16One, kLANFormat16Two}) {
    SCOPED_TRACE(f.units);
    sim::ReceiverEngine fresh;
    rx.reset();
    rx = std::make_unique<sim::LANReceiver>(fresh, address);
    ASSERT_TRUE(rx->Start());
    for (int k = 0; k < 4; ++k) {
      log.blocks[k] = 0;
      log.nextSample[k] = 0;
    }
    log.checkContent = true;
    log.channel[1] = f.twoChannels ? 1 : 0;
    SetFormat(f);
    Route(0, common::SourceCh1LAN);
    Route(1, common::SourceCh2LAN);  // channel 2, or the only channel
    Route(2, common::SourceCh1USB);  // not this link's
    common::CallbackSources[3] = common::SourceCh1LAN;  // no callback
    common::HostCallbacks[3] = nullptr;
    common::LANDeliverSamples = 1;
    Start();
    ASSERT_TRUE(AwaitBlocks(0, 3));
    EndLANTasks();
    EXPECT_TRUE(WaitFor([&] { return fresh.StopFrames(1) == 1; })) << "the task's own stop frame";
    CloseLANSockets();
    const std::uint8_t* last0 = log.last[0];  // slot 1 got the same block last
    EXPECT_EQ(log.mismatches, 0);
    EXPECT_EQ(log.blocks[2], 0);
    EXPECT_EQ(common::LANLostCount, 0u);
    EXPECT_EQ(fresh.StartFrames(1), 1);
    if (!f.expand16) {
      EXPECT_TRUE(InSlotBuffers(last0)) << "24-bit blocks are the receive buffers themselves";
      EXPECT_EQ(log.last[1].load(), last0);
    } else {
      // Halves alternate; a block's two channels come from the same half.
      const int half = last0 == IQOut1[0] ? 0 : 1;
      EXPECT_EQ(last0, IQOut1[half]);
      EXPECT_EQ(log.last[1].load(), f.twoChannels ? IQOut2[half] : IQOut1[half]);
      ASSERT_GE(log.copies[0].size(), 2u);
    }
    rx.reset();  // before its engine goes
  }
}

TEST_F(TCPTaskTest, WithDeliveryOffTrailersStillRunTheSender) {
  Route(0, common::SourceCh1LAN);
  Start();
  ASSERT_TRUE(WaitFor([&] { return common::LANNextSeq >= 3; }));
  common::PostToLANQueue(common::MakeSetRegister16(common::RegAtt1, 0x0105));
  ASSERT_TRUE(WaitFor([&] { return common::ReceiverRegisterMirror[1] == 0x0105; }));
  EXPECT_TRUE(WaitFor([&] { return common::Take(common::LANCmdQueue).Count() == 0; })) << "acknowledged";
  EXPECT_EQ(common::LastStatusWord & 0xFF, 25u) << "the receiver's temperature";
  EXPECT_EQ(log.blocks[0], 0);
}

// Each bad block costs ten of the miss budget, incomplete polls one each.
TEST_F(TCPTaskTest, BadMagicBlocksCountAndTenRemakeTheConnection) {
  for (int bad : {3, 10}) {
    SCOPED_TRACE(bad);
    StopLANTasks();
    rx->DropConnections();
    const int startsBefore = engine.StartFrames(1);
    const int connectionsBefore = rx->Connections();
    const int pausesBefore = clock.Count(200);
    log.blocks[0] = 0;
    Route(0, common::SourceCh1LAN);
    common::LANDeliverSamples = 1;
    Start();
    ASSERT_TRUE(AwaitBlocks(0, 1));
    rx->QueueBlockFault(Fault{.badMagic = true}, bad);
    if (bad == 3) {
      ASSERT_TRUE(WaitFor([&] { return common::LANLostCount == 3u; }));
      const int seen = log.blocks[0];
      ASSERT_TRUE(AwaitBlocks(0, seen + 2)) << "good blocks flow again";
      EXPECT_EQ(rx->Connections(), connectionsBefore + 1);
      EXPECT_EQ(engine.StartFrames(1), startsBefore + 1);
    } else {
      ASSERT_TRUE(WaitFor([&] { return engine.StartFrames(1) == startsBefore + 2; }));
      EXPECT_EQ(rx->Connections(), connectionsBefore + 2);
      EXPECT_EQ(clock.Count(200), pausesBefore + 1);
    }
  }
}

// A stall: every poll comes back incomplete until the budget is spent. The
// lost block is seen while connects are refused, as a connect resets the count.
TEST_F(TCPTaskTest, HundredIncompletePollsCostOneLossAndAReconnect) {
  Route(0, common::SourceCh1LAN);
  common::LANDeliverSamples = 1;
  Start();
  ASSERT_TRUE(AwaitBlocks(0, 2));
  rx->SetListening(sim::LANReceiver::Listening::Refuse);
  rx->SetStreaming(false);
  ASSERT_TRUE(WaitFor([&] { return clock.Count(300) >= 2; })) << "connects refused";
  EXPECT_EQ(common::LANLostCount, 1u);
  EXPECT_EQ(clock.Count(200), 1);
  EXPECT_EQ(common::LANSocket.load(), net::kInvalidSocket);

  rx->SetStreaming(true);
  rx->SetListening(sim::LANReceiver::Listening::Accept);
  ASSERT_TRUE(WaitFor([&] { return engine.StartFrames(1) == 2; }));
  const int seen = log.blocks[0];
  ASSERT_TRUE(AwaitBlocks(0, seen + 3));
  EXPECT_EQ(common::LANLostCount, 0u);
}

// After a new connection the counters start again, every slot is posted
// again, and the 16-bit output half goes on from where it was.
TEST_F(TCPTaskTest, AReconnectRestartsCountersAndKeepsTheOutputHalf) {
  SetFormat(kLANFormat16One);
  Route(0, common::SourceCh1LAN);
  common::LANDeliverSamples = 1;
  rx->SetBlockBudget(1);
  Start();
  ASSERT_TRUE(AwaitBlocks(0, 1));
  EXPECT_EQ(log.last[0].load(), IQOut1[0]);
  rx->QueueBlockFault(Fault{.shortThenClose = true});
  rx->AddBlocks(2);  // the short one, then one on the new connection
  ASSERT_TRUE(WaitFor([&] { return engine.StartFrames(1) == 2; }));
  ASSERT_TRUE(AwaitBlocks(0, 2));
  EXPECT_EQ(log.last[0].load(), IQOut1[1]) << "the half after the one before the reconnect";
  rx->SetBlockBudget(-1);
  ASSERT_TRUE(AwaitBlocks(0, 2 + 3 * kLANRxSlotCount)) << "all eight slots cycle";
  EXPECT_EQ(common::LANLostCount, 0u);
  EXPECT_GE(common::LANNextSeq, static_cast<std::uint32_t>(3 * kLANRxSlotCount));
  EXPECT_EQ(rx->Connections(), 2);
}

TEST_F(TCPTaskTest, SequenceGapsAndReplyListsInTheTrailer) {
  // A receiver at its own pace answers a command well within the sender's
  // resend window; one that streams as fast as loopback takes its blocks may
  // let that window pass before its reader has taken the command.
  rx->SetPace(100);
  Start();
  ASSERT_TRUE(WaitFor([&] { return common::LANNextSeq >= 8; }));
  rx->QueueBlockFault(Fault{.sequenceJump = 5});
  ASSERT_TRUE(WaitFor([&] { return common::LANLostCount == 1u; }));

  // A reply list of 0 or 11 entries is ignored, so the command goes out again.
  struct Case {
    std::uint32_t count;
    std::size_t sends;
  };
  for (const Case c : {Case{~0u, 1}, Case{0, 2}, Case{11, 2}}) {
    SCOPED_TRACE(c.count);
    const auto before = engine.Commands().size();
    common::ReceiverRegisterMirror[1] = 0;
    if (c.count != ~0u) rx->SetReplyCountOnce(c.count);
    common::PostToLANQueue(common::MakeSetRegister16(common::RegAtt1, 0x0102));
    ASSERT_TRUE(WaitFor([&] { return common::Take(common::LANCmdQueue).Count() == 0; }));
    EXPECT_EQ(engine.Commands().size() - before, c.sends);
    EXPECT_EQ(common::ReceiverRegisterMirror[1], 0x0102u);
  }
}

TEST_F(TCPTaskTest, AStreamFormatReplyAskingToDropTheStreamIsFollowedByANewConnection) {
  Start();
  ASSERT_TRUE(WaitFor([&] { return common::LANNextSeq >= 2; }));
  engine.faults.streamFormatReplyByte1 = 1;
  common::PostToLANQueue(common::MakeSetStreamFormat(common::PortLAN, 0, 1));
  ASSERT_TRUE(WaitFor([&] { return engine.StartFrames(1) == 2; }));
  EXPECT_EQ(rx->Connections(), 2);
  ASSERT_TRUE(WaitFor([&] { return common::LANNextSeq >= 2; }));
}

// Left open after UDP streaming, the connection's stream is in no known
// state: the task drops it and connects anew.
TEST_F(TCPTaskTest, AConnectionAlreadyOpenIsDroppedAndMadeAgain) {
  ConnectLANSocket();
  const net::SocketHandle old = common::LANSocket;
  Start();
  ASSERT_TRUE(WaitFor([&] { return engine.StartFrames(1) == 1 && common::LANNextSeq >= 2; }));
  EXPECT_EQ(rx->Connections(), 2);
  EXPECT_NE(common::LANSocket.load(), old);
}

TEST_F(TCPTaskTest, StopRequestedBeforeTheStartOnlySendsTheStopFrame) {
  ConnectLANSocket();
  common::LANStopRequest = 1;
  Start();
  ASSERT_TRUE(common::ReTaskHandle.get().Wait(30000));
  ASSERT_TRUE(WaitFor([&] { return engine.StopFrames(1) == 1; }));
  EXPECT_EQ(engine.StartFrames(1), 0);
  EXPECT_EQ(rx->Connections(), 1);
}

// The task leaves the connection open as the command channel; its receives
// are collected first, so closing the connection later completes nothing
// into records or events of a task that has gone.
TEST_F(TCPTaskTest, EndingLeavesTheConnectionOpenWithNoReceivePending) {
  Route(0, common::SourceCh1LAN);
  common::LANDeliverSamples = 1;
  Start();
  ASSERT_TRUE(AwaitBlocks(0, 2));
  common::LANStopRequest = 1;
  ASSERT_TRUE(common::ReTaskHandle.get().Wait(30000));
  common::ReTaskHandle.Release();
  const net::SocketHandle s = common::LANSocket;
  ASSERT_NE(s, net::kInvalidSocket);
  char probe[6] = {1, 0, 0, 0, 0x12, 0};
  EXPECT_EQ(net::send(s, probe, sizeof probe, 0), 6) << "still open";
  EXPECT_TRUE(WaitFor([&] { return engine.StopFrames(1) == 1; }));
  common::LANSocket = net::kInvalidSocket;
  net::closesocket(s);

  // A new task starts cleanly on the same records.
  common::LANStopRequest = 0;
  const int seen = log.blocks[0];
  Start();
  ASSERT_TRUE(AwaitBlocks(0, seen + 2));
}

TEST_F(TCPTaskTest, FormatCellsCaughtMidwayGiveOneWholeFormat) {
  // Sample bytes of the 16-bit one-channel format with the other cells still 24-bit.
  common::LANBlockBytes = kLANFormat16One.sampleBytes;
  EXPECT_EQ(TakeLANFormat(), kLANFormat16One);
  common::LANBlockBytes = 12345;
  common::LANBlockUnits = 718;
  common::LANExpand16 = 1;
  EXPECT_EQ(TakeLANFormat(), kLANFormat24);
  SetFormat(kLANFormat16Two);
  EXPECT_EQ(TakeLANFormat(), kLANFormat16Two);
}

}  // namespace
