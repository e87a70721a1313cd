// End to end on loopback: the simulated receiver streams, a LAN data task
// receives, checks, converts and calls the host. Per format and transport:
// blocks per second, blocks lost (the plug-in's count and blocks the
// receiver sent that never reached the host) and CPU time per block, of the
// data task's thread and of the whole process (receiver and socket layer
// included). A plain program, so that it also runs under wine
// (bench/wine_bench.sh), on Winsock.
//   kxj_loopback_bench                         receiver in this process
//   kxj_loopback_bench --receiver ADDR PACE    receiver in another process at
//                                              ADDR, sending PACE blocks/s
// Under wine the second form keeps the receiver's sends off this process's
// wine server, as with a real receiver.
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "common/host_slots.h"
#include "common/receiver_state.h"
#include "link/lan_connect_task.h"
#include "link/lan_format.h"
#include "link/sender_state.h"
#include "link/tcp_data_task.h"
#include "link/udp_data_task.h"
#include "platform/sockets.h"
#include "sim/lan_receiver.h"
#include "tests/support/state_reset.h"

namespace {

struct FormatCase {
  const char* name;
  rlink::LANFormat format;
};
const FormatCase kFormats[] = {{"16-bit one channel", rlink::kLANFormat16One},
                               {"16-bit two channels", rlink::kLANFormat16Two},
                               {"24-bit", rlink::kLANFormat24}};

double CPUSeconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

std::atomic<int> g_blocks{0};
std::atomic<double> g_taskCPUFirst{0}, g_taskCPULast{0};

int KXJ_CDECL Count(int, int, float, void*) {
  const double cpu = CPUSeconds(CLOCK_THREAD_CPUTIME_ID);
  if (g_blocks.fetch_add(1) == 0) g_taskCPUFirst = cpu;
  g_taskCPULast = cpu;
  return 0;
}

std::uint32_t g_run = 0;

// pace: the receiver's blocks per second (0: as fast as it goes); external:
// the receiver's address when it runs in another process, else 0.
void Stream(const FormatCase& fc, bool udp, int pace, std::uint32_t external) {
  const rlink::LANFormat& f = fc.format;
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
  const std::uint32_t addr = external ? external : sim::ReceiverTestAddress(60000 + g_run++);
  std::unique_ptr<sim::LANReceiver> rx;
  if (!external) {
    rx = std::make_unique<sim::LANReceiver>(engine, addr);
    if (!rx->Start()) {
      std::printf("%-20s %s: cannot start the simulated receiver\n", fc.name, udp ? "UDP" : "TCP");
      net::WSACleanup();
      return;
    }
    rx->SetPace(static_cast<double>(pace));
  }
  rlink::TCPEndpoint.set({addr, net::htons(55557)});
  common::UDPEndpoint.set({addr, net::htons(55558)});
  common::TaskHandleCell& cell = udp ? common::UDPTaskHandle : common::ReTaskHandle;
  cell.set(plat::TTask::Run(udp ? std::shared_ptr<plat::IProc>(std::make_shared<rlink::TUDPTask>())
                                : std::make_shared<rlink::TReTask>(),
                            *common::TaskPool.get()));

  // A start-up second, then the measured run.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  g_blocks = 0;
  const std::uint32_t lostBefore = common::LANLostCount;
  const std::uint64_t sentBefore = rx ? rx->BlocksSent() : 0;
  const double cpu0 = CPUSeconds(CLOCK_PROCESS_CPUTIME_ID);
  const auto t0 = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(3));
  const int blocks = g_blocks;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const double cpu = CPUSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
  const std::uint64_t sent = rx ? rx->BlocksSent() - sentBefore : 0;
  const double undelivered = sent > static_cast<std::uint64_t>(blocks) + 8 ? static_cast<double>(sent - blocks) : 0;
  std::printf("%-20s %s %5s %9.1f %8.1f %6u %11.0f %9.0f %10.0f\n", fc.name, udp ? "UDP" : "TCP",
              pace ? std::to_string(pace).c_str() : "max", blocks / seconds,
              blocks / seconds * common::SamplesPerCallback / 1e6, common::LANLostCount - lostBefore, undelivered,
              blocks > 1 ? (g_taskCPULast - g_taskCPUFirst) / (blocks - 1) * 1e6 : 0,
              blocks > 0 ? cpu / blocks * 1e6 : 0);
  std::fflush(stdout);

  common::LANStopRequest = 1;
  cell.get().Wait(5000);
  cell.Release();
  for (net::SocketHandle s : {common::LANSocket.exchange(net::kInvalidSocket),
                              common::UDPSocket.exchange(net::kInvalidSocket)}) {
    if (s != net::kInvalidSocket) net::closesocket(s);
  }
  common::TaskPool.reset();
  rx.reset();
  net::WSACleanup();
  // The receiver in another process notices the stop frame before the next run.
  if (external) std::this_thread::sleep_for(std::chrono::milliseconds(500));
}

}  // namespace

int main(int argc, char** argv) {
  const bool external = argc == 4 && std::string(argv[1]) == "--receiver";
  if (argc != 1 && !external) {
    std::fprintf(stderr, "usage: kxj_loopback_bench [--receiver ADDRESS PACE]\n");
    return 2;
  }
  std::printf("%-20s %s %5s %9s %8s %6s %11s %9s %10s\n", "format", "via", "pace", "blocks/s", "MS/s", "lost",
              "undelivered", "task us", "process us");
  for (const FormatCase& fc : kFormats) {
    if (external) {
      const std::uint32_t addr = net::inet_addr(argv[2]);
      for (const bool udp : {false, true}) Stream(fc, udp, std::atoi(argv[3]), addr);
      continue;
    }
    Stream(fc, false, 0, 0);
    for (const int pace : {0, 100}) Stream(fc, true, pace, 0);
  }
  return 0;
}
