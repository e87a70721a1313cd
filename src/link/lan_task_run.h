#pragma once
#include <cstdint>

#include "common/receiver_state.h"
#include "link/lan_command_sender.h"
#include "link/lan_task_lease.h"

namespace rlink {

// A LAN data task's life around its stream: the stream runs only under a
// held lease, and leaves its receives collected; then the command send in
// flight is let finish, and unless a newer task took over, the stop frame of
// the task's transport goes out on the TCP connection, also from a task
// that never got to run.
template <class Stream>
void RunLANDataTask(std::uint8_t transport, std::uint32_t collectMs) {
  const LANTaskLease lease;
  if (lease.Held()) {
    Stream(lease).Run();
    CollectLANSend(common::LANSocket.load(), collectMs);
  }
  if (!lease.Superseded()) SendLANStopFrame(transport);
}

}  // namespace rlink
