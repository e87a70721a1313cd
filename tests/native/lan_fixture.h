#pragma once
// A simulated receiver on a loopback address of the test's own, the shared
// state reset around each test, the socket layer started and a task pool
// in TaskPool. The plug-in's default address points at a loopback address
// where nothing listens, so no default path leaves the machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/receiver_state.h"
#include "link/lan_connect.h"
#include "link/lan_format.h"
#include "link/lan_connect_task.h"
#include "link/sender_state.h"
#include "platform/clock.h"
#include "platform/virtual_clock.h"
#include "platform/sockets.h"
#include "platform/tasks.h"
#include "sim/lan_receiver.h"
#include "sim/receiver_engine.h"
#include "sim/usb_receiver.h"
#include "wait_for.h"
#include "tests/support/state_reset.h"

// The running test's place among all tests, which is unique across the
// processes that run tests side by side.
inline std::uint32_t TestOrdinal() {
  const auto* unit = ::testing::UnitTest::GetInstance();
  const auto* current = unit->current_test_info();
  std::uint32_t n = 0;
  for (int i = 0; i < unit->total_test_suite_count(); ++i) {
    const auto* suite = unit->GetTestSuite(i);
    for (int j = 0; j < suite->total_test_count(); ++j, ++n) {
      if (suite->GetTestInfo(j) == current) return n;
    }
  }
  return n;
}

// What the host saw, per slot.
struct HostLog {
  std::atomic<int> blocks[4] = {};
  std::atomic<int> mismatches{0};
  std::atomic<const std::uint8_t*> last[4] = {};
  std::mutex m;
  std::vector<std::vector<std::uint8_t>> copies[4];  // the first few blocks, whole
  std::uint64_t nextSample[4] = {};                   // content checks, per slot
  int channel[4] = {0, 0, 0, 0};                      // the channel each slot expects
  bool sixteenBit = false;
  bool checkContent = false;
  // While hold is set, a callback waits (holding) before it returns.
  std::atomic<bool> hold{false};
  std::atomic<bool> holding{false};
};
inline HostLog* g_hostLog = nullptr;

template <int Slot>
int KXJ_CDECL LogBlock(int count, int status, float, void* data) {
  HostLog& log = *g_hostLog;
  const auto* b = static_cast<const std::uint8_t*>(data);
  if (count != 130560 || status != 0) ++log.mismatches;
  {
    std::lock_guard<std::mutex> lk(log.m);
    if (log.copies[Slot].size() < 4) log.copies[Slot].emplace_back(b, b + 130560 * 6);
    if (log.checkContent) {
      std::uint8_t want[6];
      for (std::uint64_t k : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{65535}, std::uint64_t{130559}}) {
        sim::USBReceiver::ExpectedHostSample(log.channel[Slot], log.nextSample[Slot] + k, log.sixteenBit, want);
        if (std::memcmp(b + 6 * k, want, 6) != 0) ++log.mismatches;
      }
      log.nextSample[Slot] += 130560;
    }
  }
  log.last[Slot] = b;
  ++log.blocks[Slot];
  if (log.hold) {
    log.holding = true;
    while (log.hold) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    log.holding = false;
  }
  return 0;
}

inline constexpr common::ExtIOCallback kLogBlock[4] = {LogBlock<0>, LogBlock<1>, LogBlock<2>, LogBlock<3>};

// An address in network order as an edit shows it.
inline std::string Dotted(std::uint32_t addr) {
  return std::to_string(addr & 0xFF) + "." + std::to_string((addr >> 8) & 0xFF) + "." +
         std::to_string((addr >> 16) & 0xFF) + "." + std::to_string(addr >> 24);
}

// The receiver, the state and the socket layer of a LAN test; Begin and
// End go around each test.
struct LANRig {
  // Polls take real time, so that a stream has its real poll budget.
  plat::VirtualClock clock{1};
  HostLog log;
  sim::ReceiverEngine engine;
  std::unique_ptr<sim::LANReceiver> rx;
  std::uint32_t address = 0;

  void Begin() {
    ASSERT_EQ(net::WSAStartup(), 0);
    common::ResetReceiverStateForTest();
    rlink::ResetSenderStateForTest();
    plat::InstallClock(&clock);
    g_hostLog = &log;
    common::TaskPool.set(std::make_shared<plat::TThreadPool>());
    common::USBCmdQueue.Create();
    common::LANCmdQueue.Create();
    const std::uint32_t ordinal = TestOrdinal();
    address = sim::ReceiverTestAddress(ordinal);
    rlink::SetDefaultReceiverAddress(sim::TestLoopbackAddress(ordinal));  // nobody there
    rx = std::make_unique<sim::LANReceiver>(engine, address);
    ASSERT_TRUE(rx->Start()) << "cannot bind the simulated receiver";
    rlink::TCPEndpoint.set({address, net::htons(55557)});
    common::UDPEndpoint.set({address, net::htons(55558)});
  }

  void End() {
    StopLANTasks();
    rx.reset();
    common::TaskPool.reset();
    net::WSACleanup();
    plat::InstallClock(nullptr);
    g_hostLog = nullptr;
    common::ResetReceiverStateForTest();
    rlink::ResetSenderStateForTest();
  }

  // Ends the LAN tasks (waiting without a budget that matters) and closes the sockets.
  void StopLANTasks() {
    EndLANTasks();
    CloseLANSockets();
  }
  void EndLANTasks() {
    common::LANStopRequest = 1;
    for (common::TaskHandleCell* cell : {&common::UDPTaskHandle, &common::ReTaskHandle, &common::ConTaskHandle}) {
      if (const plat::ITask t = cell->get()) {
        EXPECT_TRUE(t.Wait(30000)) << "a LAN task did not end";
      }
      cell->Release();
    }
    common::LANStopRequest = 0;
  }
  // Closing with the stream still arriving resets the connection, which may
  // take frames the receiver has not read yet with it.
  void CloseLANSockets() {
    for (net::SocketHandle s : {common::LANSocket.exchange(net::kInvalidSocket),
                                common::UDPSocket.exchange(net::kInvalidSocket)}) {
      if (s != net::kInvalidSocket) net::closesocket(s);
    }
  }

  template <class Task>
  void RunTask(common::TaskHandleCell& cell) {
    cell.set(plat::TTask::Run(std::make_shared<Task>(), *common::TaskPool.get()));
  }

  // A TCP connection of the test's own to the simulated receiver, as LANSocket.
  void ConnectLANSocket() {
    const net::SocketHandle s = net::WSASocketW(net::kAfInet, net::kSockStream, net::kIpprotoTcp);
    ASSERT_EQ(net::connect(s, {address, net::htons(55557)}), 0) << net::WSAGetLastError();
    common::LANSocket = s;
    ASSERT_TRUE(WaitFor([&] { return rx->Connections() >= 1; }));
  }

  void SetFormat(const rlink::LANFormat& f) {
    common::LANBlockUnits = f.units;
    common::LANBlockBytes = f.sampleBytes;
    common::LANExpand16 = f.expand16;
    common::LANTwoChannels = f.twoChannels;
    log.sixteenBit = f.expand16;
  }

  // Host slot k gets source `source` and the logging callback.
  void Route(int k, std::uint32_t source) {
    common::HostCallbacks[k] = kLogBlock[k];
    common::CallbackSources[k] = source;
  }
};

struct LANFixture : ::testing::Test, LANRig {
  void SetUp() override { Begin(); }
  void TearDown() override { End(); }
};
