// The simulated receiver's LAN side as a program of its own, for the main job:
//   kxj_lan_sim.exe <address> <seconds> [blocks-per-second]
// It serves TCP 55557 and UDP 55558 on the address given, which the caller
// puts on loopback in a network namespace of its own.
#include <cstdio>
#include <cstdlib>

#include "platform/clock.h"
#include "platform/sockets.h"
#include "sim/lan_receiver.h"
#include "sim/receiver_engine.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: kxj_lan_sim <address> <seconds> [blocks-per-second]\n");
    return 2;
  }
  const std::uint32_t address = net::inet_addr(argv[1]);
  const int seconds = std::atoi(argv[2]);
  const double pace = argc > 3 ? std::atof(argv[3]) : 60.0;
  if (net::WSAStartup() != 0) return 1;
  sim::ReceiverEngine engine;
  int rc = 0;
  {
    sim::LANReceiver receiver(engine, address);
    receiver.SetPace(pace);
    if (!receiver.Start()) {
      std::printf("sim: cannot listen on %s\n", argv[1]);
      rc = 1;
    } else {
      std::printf("ready: simulated receiver on %s, ports 55557 and 55558\n", argv[1]);
      std::fflush(stdout);
      plat::Sleep(static_cast<std::uint32_t>(seconds) * 1000u);
      std::printf("sim: %llu blocks sent over TCP, %llu over UDP\n",
                  static_cast<unsigned long long>(receiver.BlocksSent()),
                  static_cast<unsigned long long>(receiver.UDPBlocksSent()));
    }
  }
  net::WSACleanup();
  return rc;
}
