/*
 * Opens the LAN's TCP socket on a pool thread and connects it to TCPEndpoint, which must be set
 * before the task runs. The turn taken at construction goes with the socket both when it is
 * published and when a failed connect drops it.
 */
#include "link/lan_connect_task.h"

#include <memory>

#include "link/stream_sockets.h"
#include "platform/sockets.h"

namespace rlink {

common::Guarded<net::Ipv4Endpoint> TCPEndpoint;

TConTask::TConTask() : turn_(ConnectTurn()) {}

void TConTask::Invoke() {
  if (common::LANStopRequest) return;
  const net::SocketHandle s = net::WSASocketW(net::kAfInet, net::kSockStream, net::kIpprotoTcp);
  if (s == net::kInvalidSocket) return;
  net::setsockopt(s, net::SockOpt::TCPNoDelay, 1);
  // Set before connect, because TCP agrees its window scale during the handshake.
  net::setsockopt(s, net::SockOpt::RcvBuf, 16777216);
  net::setsockopt(s, net::SockOpt::RcvTimeo, 200);
  net::setsockopt(s, net::SockOpt::SndTimeo, 200);
  // LANSocket holds the socket while it connects, so that a caller can
  // abort the connect by closing it.
  if (!PublishConnectingSocket(s, turn_)) {
    // Not published, so closing it is still this task's job.
    net::closesocket(s);
    return;
  }
  if (net::connect(s, TCPEndpoint.get()) != 0) DropConnectingSocket(s, turn_);
}

plat::ITask StartConnectTask() {
  const auto pool = common::TaskPool.get();
  if (!pool) return {};
  plat::ITask task = plat::TTask::Run(std::make_shared<TConTask>(), *pool);
  common::ConTaskHandle.set(task);
  return task;
}

}  // namespace rlink
