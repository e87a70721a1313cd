#pragma once
#include <chrono>
#include <cstdint>

#include "common/receiver_state.h"

// At most one LAN data task runs at a time: the buffers, receive records,
// counters and sender state are shared. A task that starts asks the one
// before it to end and waits until it has; a task that a stopper gives up
// on is told to end too, even after LANStopRequest has been cleared again.
namespace rlink {

class LANTaskLease {
 public:
  // Waits for the previous LAN data task to end, as long as this one is
  // neither stopped nor replaced meanwhile.
  LANTaskLease();
  ~LANTaskLease();
  LANTaskLease(const LANTaskLease&) = delete;
  LANTaskLease& operator=(const LANTaskLease&) = delete;

  bool Held() const { return held_; }
  // A newer LAN data task has started, or a stopper gave this one up.
  bool Superseded() const;
  // The task must leave its loop: stop request or superseded.
  bool Stopping() const;

 private:
  std::uint32_t generation_;
  bool held_ = false;
};

// Stops a LAN data task within budgetMs: a task that has not ended by then
// is given up (it ends at its next look) after the stop frame of its
// transport went out on the TCP connection. The cell is empty afterwards.
void StopLANDataTask(common::TaskHandleCell& cell, common::StreamTransport transport,
                     std::chrono::milliseconds budget);

// Sends the LAN stop frame of a transport on the TCP connection, when open.
void SendLANStopFrame(std::uint8_t transport);

}  // namespace rlink
