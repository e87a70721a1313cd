#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/sockets.h"
#include "platform/win_types.h"

// Overlapped receive slots of the LAN data tasks. The records are
// module-wide and each keeps its event for good, so a receive never outlives
// what it completes into; a record is posted again only after its previous
// receive has been seen complete or collected.
namespace rlink {

struct RxRecord {
  net::WSAOVERLAPPED ov{};
  net::WSABUF desc{};
  DWORD flags = 0;
  net::SOCKADDR_IN from{};
  int fromLen = 0;
  bool posted = false;  // taken by the socket layer and not yet collected
  int endedAtPost = 0;  // the error of a receive that failed as it was posted
};

enum class RxState { Done, Incomplete, Failed };
struct RxResult {
  RxState state;
  DWORD bytes;
  int error;  // of a failed receive
};

class RxRing {
 public:
  RxRing(RxRecord* records, std::size_t count) : records_(records), count_(count) {}

  // Posts a receive into record i: 0 when the layer took it (pending, done
  // at once, or a datagram too big for the buffer, which the next Poll
  // reports), else the error that refused it.
  int PostStream(std::size_t i, net::SocketHandle s, std::uint8_t* buffer, ULONG len);  // MSG_WAITALL
  int PostDatagram(std::size_t i, net::SocketHandle s, std::uint8_t* buffer, ULONG len);
  // Looks at record i's receive without waiting.
  RxResult Poll(std::size_t i, net::SocketHandle s);
  // The sender of record i's datagram.
  net::Ipv4Endpoint From(std::size_t i) const { return net::ToEndpoint(records_[i].from); }

  // Cancels the receives posted on s (when s is open) and waits, at most
  // budgetMs in all, until every posted record has completed. True when
  // none is left posted.
  bool Collect(net::SocketHandle s, std::uint32_t budgetMs);

 private:
  // Clears record i for a new receive; false when it has no event.
  bool Prepare(std::size_t i, std::uint8_t* buffer, ULONG len, DWORD flags);
  int Taken(std::size_t i, int rc);

  RxRecord* records_;
  std::size_t count_;
};

}  // namespace rlink
