#pragma once
#include "platform/tasks.h"

namespace rlink {

// The TCP data task: keeps the TCP connection (through the connect task),
// eight whole-block receives in flight, checks each block, delivers it to
// the host slots routed to the LAN, hands its trailer to the LAN sender,
// and remakes the connection after repeated failures. Ends on the stop
// request with the TCP stop frame, leaving the connection open.
class TReTask : public plat::IProc {
 public:
  void Invoke() override;
};

}  // namespace rlink
