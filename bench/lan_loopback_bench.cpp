// End to end on loopback: the simulated receiver streams, a LAN data task
// receives, checks, converts and calls the host. Per format and transport:
// blocks per second, blocks lost (the plug-in's count and blocks the
// receiver sent that never reached the host) and CPU time per block, of the
// data task's thread and of the whole process (receiver and socket layer
// included).
#include <benchmark/benchmark.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "common/receiver_state.h"
#include "link/lan_connect_task.h"
#include "link/lan_format.h"
#include "link/sender_state.h"
#include "link/tcp_data_task.h"
#include "link/udp_data_task.h"
#include "platform/sockets.h"
#include "sim/lan_receiver.h"

namespace {

const rlink::LanFormat kFormats[] = {rlink::kLanFormat16One, rlink::kLanFormat16Two, rlink::kLanFormat24};

double CpuSeconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

std::atomic<int> g_blocks{0};
std::atomic<double> g_taskCpuFirst{0}, g_taskCpuLast{0};

int KXJ_CDECL Count(int, int, float, void*) {
  const double cpu = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
  if (g_blocks.fetch_add(1) == 0) g_taskCpuFirst = cpu;
  g_taskCpuLast = cpu;
  return 0;
}

std::uint32_t g_run = 0;

// range(0): format; range(1): 0 TCP, 1 UDP; range(2): receiver's pace in
// blocks per second (0: as fast as it goes).
void BM_LoopbackStream(benchmark::State& state) {
  const rlink::LanFormat& f = kFormats[state.range(0)];
  const bool udp = state.range(1) != 0;
  net::WSAStartup();
  common::ResetReceiverStateForTest();
  rlink::ResetSenderStateForTest();
  common::TaskPool.set(std::make_shared<plat::TThreadPool>());
  common::LANCmdQueue.Create();
  common::LANBlockUnits = f.units;
  common::LANBlockBytes = f.sampleBytes;
  common::LANExpand16 = f.expand16;
  common::LANTwoChannels = f.twoChannels;
  common::HostCallbacks[0] = Count;
  common::CallbackSources[0] = 2;
  common::LANDeliverSamples = 1;
  sim::ReceiverEngine engine;
  const std::uint32_t addr = sim::TestLoopbackAddress(60000 + g_run++);
  sim::LanReceiver rx(engine, addr);
  if (!rx.Start()) {
    state.SkipWithError("cannot bind the simulated receiver");
    return;
  }
  rx.SetPace(static_cast<double>(state.range(2)));
  rlink::TCPEndpoint.set({addr, net::htons(55557)});
  common::UDPEndpoint.set({addr, net::htons(55558)});
  common::TaskHandleCell& cell = udp ? common::UDPTaskHandle : common::ReTaskHandle;
  cell.set(plat::TTask::Run(udp ? std::shared_ptr<plat::IProc>(std::make_shared<rlink::TUDPTask>())
                                : std::make_shared<rlink::TReTask>(),
                            *common::TaskPool.get()));

  // A start-up second, then the measured run.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  for (auto _ : state) {
    g_blocks = 0;
    const std::uint32_t lostBefore = common::LANLostCount;
    const std::uint64_t sentBefore = rx.BlocksSent();
    const double cpu0 = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const int blocks = g_blocks;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double cpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
    const std::uint64_t sent = rx.BlocksSent() - sentBefore;
    state.SetIterationTime(seconds);
    state.counters["blocks/s"] = blocks / seconds;
    state.counters["MS/s"] = blocks / seconds * 130560 / 1e6;
    state.counters["lost"] = common::LANLostCount - lostBefore;
    state.counters["undelivered"] = sent > static_cast<std::uint64_t>(blocks) + 8 ? static_cast<double>(sent - blocks) : 0;
    state.counters["task_us/block"] = blocks > 1 ? (g_taskCpuLast - g_taskCpuFirst) / (blocks - 1) * 1e6 : 0;
    state.counters["process_us/block"] = blocks > 0 ? cpu / blocks * 1e6 : 0;
  }
  common::LANStopRequest = 1;
  cell.get().Wait(5000);
  cell.Release();
  for (net::SocketHandle s : {common::LANSocket.exchange(net::kInvalidSocket),
                              common::UDPSocket.exchange(net::kInvalidSocket)}) {
    if (s != net::kInvalidSocket) net::closesocket(s);
  }
  common::TaskPool.reset();
  net::WSACleanup();
}

void Runs(benchmark::internal::Benchmark* b) {
  for (int format = 0; format < 3; ++format) {
    b->Args({format, 0, 0});
    for (int pace : {0, 100}) b->Args({format, 1, pace});
  }
}
BENCHMARK(BM_LoopbackStream)->Apply(Runs)->ArgNames({"format", "udp", "pace"})->UseManualTime()->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
