#pragma once
#include <cstdint>

#include "common/receiver_state.h"
#include "platform/tasks.h"

// The TCP connect task: makes the LAN link's TCP socket and connects it to
// the receiver's TCP endpoint, leaving LANSocket connected or -1. Closing
// LANSocket (CloseLANSocket) gives it up.
namespace rlink {

// The receiver's TCP endpoint (port 55557), set by the LAN connect.
extern common::Guarded<net::Ipv4Endpoint> TCPEndpoint;

class TConTask : public plat::IProc {
 public:
  TConTask();
  void Invoke() override;

 private:
  std::uint32_t turn_;
};

// Runs a new TConTask on TaskPool and keeps it in ConTaskHandle; an empty
// handle when there is no pool.
plat::ITask StartConnectTask();

}  // namespace rlink
