#include <atomic>

#include "open_host_fixture.h"
#include "platform/sockets.h"
#include "link/lan_task_lease.h"
#include "plugin/lan_data_tasks.h"
#include "tests/support/state_reset.h"

using namespace common;
using host_test::Bytes;
using host_test::QueueProbe;

namespace {

struct StreamingTest : OpenHostFixture {
  plat::TThreadPool pool;
  host_test::EndFlag endTasks = host_test::NewEndFlag();

  // The flag goes up before the base teardown, so a task that a test left running can end.
  void TearDown() override {
    *endTasks = true;
    OpenHostFixture::TearDown();
  }
  // A LAN data task that ends when asked to stop.
  plat::ITask StoppableTask() {
    // The second condition ends the task even in a test where no stop is ever requested.
    return host_test::RunUntil(pool, [end = endTasks] { return LANStopRequest.load() != 0 || end->load(); });
  }
  // A task that runs until the test ends.
  plat::ITask RunningTask() {
    // LANStopRequest is ignored here, so a stopper waiting for this task can only run out of time.
    return host_test::RunUntilEnd(pool, endTasks);
  }
};

struct ClosedStreamingTest : PluginFixture {};

// The flags are preset to 1, so reading 0 afterwards proves that the failed start cleared them.
TEST_F(ClosedStreamingTest, ClosedLibraryOnlyClearsTheFlags) {
  USBDeliverSamples = 1;
  LANDeliverSamples = 1;
  EXPECT_EQ(StartHW64(14000000), -1);
  EXPECT_EQ(StartHW(14000000), -1);
  EXPECT_EQ(USBDeliverSamples, 0);
  EXPECT_EQ(LANDeliverSamples, 0);
  USBDeliverSamples = 1;
  StopHW();
  EXPECT_EQ(USBDeliverSamples, 0);
  EXPECT_EQ(ChannelLO[0], 20000000) << "not tuned";
}

TEST_F(StreamingTest, USBOutputTickedStartsUSBDeliveryOnlyAndLocksTheTransport) {
  w->CB_USB1->SetChecked(true);
  Forget();
  EXPECT_EQ(StartHW64(14000000), 130560);
  EXPECT_EQ(USBDeliverSamples, 1);
  EXPECT_EQ(LANDeliverSamples, 0);
  // The whole queue is compared, so an extra command would fail the test as well as a wrong one.
  EXPECT_EQ(QueueProbe::USB(), std::vector<Bytes>{FreqCommand(2, 14000000)}) << "tuned";
  EXPECT_FALSE(w->RG_LAN->Enabled());
  EXPECT_EQ(w->RG_LAN->Color(), forms::clSilver);
  // Disabled by hand, so that finding it enabled below shows StopHW did it.
  w->B_Conn->SetEnabled(false);
  StopHW();
  EXPECT_EQ(USBDeliverSamples, 0);
  EXPECT_TRUE(w->RG_LAN->Enabled());
  EXPECT_EQ(w->RG_LAN->Color(), w->Panel1->Color());
  EXPECT_TRUE(w->B_Conn->Enabled());
}

TEST_F(StreamingTest, NothingToStream) {
  w->RG_LAN->SetEnabled(true);  // as after a stop; the open's LAN connect disabled it
  Forget();
  const std::int64_t lo = ChannelLO[0];
  EXPECT_EQ(StartHW64(14000000), -1);
  EXPECT_EQ(USBDeliverSamples, 0);
  EXPECT_EQ(LANDeliverSamples, 0);
  EXPECT_EQ(ChannelLO[0], lo);
  EXPECT_TRUE(QueueProbe::USB().empty());
  EXPECT_TRUE(w->RG_LAN->Enabled());
}

// Widened as an unsigned 32-bit value, -5 would become 4294967291 and miss the lower limit of
// 100000.
TEST_F(StreamingTest, StartHWWidensANegativeFrequencyWithItsSign) {
  w->CB_USB1->SetChecked(true);
  EXPECT_EQ(StartHW(-5), 130560);
  EXPECT_EQ(ChannelLO[0], 100000) << "-5 Hz, clamped up";
}

TEST_F(StreamingTest, UDPTransportStopsTheTCPDataTask) {
  w->RB_UDP->SetChecked(true);
  UDPTaskHandle.set(RunningTask());  // kept: no real UDP task numbers its start frames meanwhile
  ReTaskHandle.set(StoppableTask());
  // A UDP data task already there is kept: a real one would number its
  // start frame at any moment, and only the stop frame is looked for here.
  UDPTaskHandle.set(RunningTask());
  const std::uint32_t counter = LANCmdCounter;
  EXPECT_EQ(StartHW64(14000000), 130560) << "the LAN part counts, no USB output ticked";
  EXPECT_FALSE(ReTaskHandle);
  EXPECT_EQ(LANCmdCounter, counter) << "it ended in time: no stop frame";
  EXPECT_EQ(LANStopRequest, 0);
  EXPECT_EQ(LANDeliverSamples, 1);
  EXPECT_EQ(USBDeliverSamples, 0);
  UDPTaskHandle.Release();
}

TEST_F(StreamingTest, RunningDataTasksAreKept) {
  // UDP: a UDP data task already there is not replaced.
  w->RB_UDP->SetChecked(true);
  // This task would not obey a stop request, and a stopper would have emptied the handle.
  UDPTaskHandle.set(RunningTask());
  EXPECT_EQ(StartHW64(14000000), 130560);
  EXPECT_TRUE(UDPTaskHandle);
  // Only the handle is given up; the task itself runs on until endTasks is set.
  UDPTaskHandle.Release();
  // TCP: a running TCP data task goes on, through start and stop.
  w->RB_TCP->SetChecked(true);
  w->CB_LAN->SetChecked(true);
  ReTaskHandle.set(RunningTask());
  EXPECT_EQ(StartHW64(14000000), 130560);
  EXPECT_EQ(LANDeliverSamples, 1);
  EXPECT_TRUE(ReTaskHandle);
  StopHW();
  EXPECT_TRUE(ReTaskHandle);
  // A filled handle alone would not prove that the task is still running.
  EXPECT_FALSE(ReTaskHandle.get().Finished());
  EXPECT_EQ(LANDeliverSamples, 0);
}

TEST_F(StreamingTest, StopAfterUDPStreamingStopsTheLANDataTasks) {
  w->RB_UDP->SetChecked(true);
  UDPTaskHandle.set(StoppableTask());  // kept by the start, so no real task outlives the test
  EXPECT_EQ(StartHW64(14000000), 130560);
  ReTaskHandle.set(StoppableTask());
  StopHW();
  EXPECT_FALSE(UDPTaskHandle);
  EXPECT_FALSE(ReTaskHandle);
  EXPECT_EQ(LANStopRequest, 0) << "the request is withdrawn";
}

// A LAN data task that does not end in time: its stream's stop frame goes
// out on the TCP connection and the task is abandoned.
struct LANTaskStopTest : ::testing::Test {
  void SetUp() override {
    ResetReceiverStateForTest();
    ASSERT_EQ(net::WSAStartup(), 0);
  }
  void TearDown() override {
    *endTask = true;
    LANSocket = net::kInvalidSocket;
    net::WSACleanup();
    ResetReceiverStateForTest();
  }
  plat::TThreadPool pool;
  host_test::EndFlag endTask = host_test::NewEndFlag();
};

TEST_F(LANTaskStopTest, StopFrameOnlyForATaskThatDidNotEnd) {
  const net::SocketHandle listener = net::socket(net::kAfInet, net::kSockStream, net::kIpprotoTcp);
  ASSERT_EQ(net::bind(listener, {net::inet_addr("127.0.0.1"), 0}), 0);
  ASSERT_EQ(net::listen(listener, 1), 0);
  net::Ipv4Endpoint at;
  ASSERT_EQ(net::getsockname(listener, &at), 0);
  const net::SocketHandle link = net::socket(net::kAfInet, net::kSockStream, net::kIpprotoTcp);
  ASSERT_EQ(net::connect(link, at), 0);
  const net::SocketHandle receiver = net::accept(listener, nullptr);
  LANSocket = link;
  LANCmdCounter = 41;

  TaskHandleCell cell;
  cell.set(host_test::RunUntilEnd(pool, endTask));
  rlink::StopLANDataTask(cell, TransportTCP, std::chrono::milliseconds(0));
  EXPECT_FALSE(cell);
  EXPECT_EQ(LANCmdCounter, 42u);
  std::uint8_t frame[7] = {};
  ASSERT_EQ(net::recv(receiver, frame, 7, net::kMsgWaitAll), 7);
  EXPECT_EQ(Bytes(frame, frame + 7), (Bytes{42, 0, 0, 0, 0x16, 0x01, 0x00}));

  LANSocket = net::kInvalidSocket;  // connection closed: nothing to send on
  cell.set(host_test::RunUntilEnd(pool, endTask));
  rlink::StopLANDataTask(cell, TransportUDP, std::chrono::milliseconds(0));
  EXPECT_FALSE(cell);
  EXPECT_EQ(LANCmdCounter, 42u);

  for (net::SocketHandle s : {receiver, link, listener}) net::closesocket(s);
}

}  // namespace
