#include "link/stream_sockets.h"

#include "common/receiver_state.h"
#include "platform/sockets.h"

namespace rlink {

void CloseLANSocket() {
  const net::SocketHandle s = common::LANSocket.exchange(net::kInvalidSocket);
  if (s == net::kInvalidSocket) return;
  net::shutdown(s, net::kSdBoth);
  net::closesocket(s);
}

void CloseUDPSocket() {
  const net::SocketHandle s = common::UDPSocket.exchange(net::kInvalidSocket);
  if (s != net::kInvalidSocket) net::closesocket(s);
}

void CloseRunningLANStream() {
  if (common::UDPTaskHandle) {
    CloseUDPSocket();
  } else {
    CloseLANSocket();
  }
}

}  // namespace rlink
