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

// Waits, at most budgetMs, until the command send in flight (if any) has
// completed; one that does not is cancelled on s. True when none is left.
bool CollectLANSend(net::SocketHandle s, std::uint32_t budgetMs);
// ResetLANSender on the module-wide send event, once no send of an earlier
// task or connection is in flight on the record; while one still is, only
// the ready flag is set and the sender waits for that send to complete.
void RestartLANSender(net::SocketHandle s, std::uint32_t budgetMs);

}  // namespace rlink
