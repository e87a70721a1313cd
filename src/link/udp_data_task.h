#pragma once
#include "platform/tasks.h"

namespace rlink {

// The UDP data task: its own UDP socket with a big receive buffer, one
// receive in flight on the slot visited next, each datagram converted
// straight into its place in the host block, a block completed and delivered on its last datagram, the trailer
// handed to the LAN sender (which sends over TCP), and the socket remade
// after repeated failures. Ends on the stop request with the UDP stop frame.
class TUDPTask : public plat::IProc {
 public:
  void Invoke() override;
};

}  // namespace rlink
