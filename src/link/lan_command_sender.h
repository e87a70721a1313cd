#pragma once
#include <cstdint>

#include "platform/sockets.h"

namespace rlink {

// Once for every LAN block that passed its length and magic checks: sequence
// and loss count, status, replies, then the LAN command sender. `trailer`
// points at the block's trailer, with at least kTrailerMaxBytes readable.
void HandleLANTrailer(const std::uint8_t* trailer);

// What a LAN data task does when it starts and after each new connection:
// a fresh completion record on the task's event and a sender ready to send.
void ResetLANSender(net::WSAEVENT event);

}  // namespace rlink
