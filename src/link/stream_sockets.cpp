/*
 * Closes the LAN link's TCP and UDP sockets and lets a connect task publish its new one. A closer
 * first swaps the shared handle for the invalid value and closes only what it took out, so two
 * callers cannot close one handle twice.
 */
#include "link/stream_sockets.h"

#include <mutex>

#include "common/receiver_state.h"
#include "platform/sockets.h"

namespace rlink {
namespace {

// Orders the connect task's writes of LANSocket against every close.
std::mutex g_lanSocketLock;
// Raised only by CloseLANSocket, and used only under g_lanSocketLock.
std::uint32_t g_turn = 0;

void ShutAndClose(net::SocketHandle s) {
  net::shutdown(s, net::kSdBoth);
  net::closesocket(s);
}

}  // namespace

void CloseLANSocket() {
  net::SocketHandle s;
  {
    std::lock_guard<std::mutex> lk(g_lanSocketLock);
    // Counts even when no socket is open, so a connect task that has not published yet is turned
    // away too.
    ++g_turn;
    s = common::LANSocket.exchange(net::kInvalidSocket);
  }
  if (s != net::kInvalidSocket) ShutAndClose(s);
}

void CloseUDPSocket() {
  const net::SocketHandle s = common::UDPSocket.exchange(net::kInvalidSocket);
  if (s != net::kInvalidSocket) net::closesocket(s);
}

void CloseLANSocketIf(net::SocketHandle s) {
  if (s == net::kInvalidSocket) return;
  {
    std::lock_guard<std::mutex> lk(g_lanSocketLock);
    if (!common::LANSocket.compare_exchange(s, net::kInvalidSocket)) return;
  }
  ShutAndClose(s);
}

void CloseUDPSocketIf(net::SocketHandle s) {
  if (s != net::kInvalidSocket && common::UDPSocket.compare_exchange(s, net::kInvalidSocket)) net::closesocket(s);
}

void CloseRunningLANStream() {
  if (common::UDPTaskHandle) {
    CloseUDPSocket();
  } else {
    CloseLANSocket();
  }
}

std::uint32_t ConnectTurn() {
  std::lock_guard<std::mutex> lk(g_lanSocketLock);
  return g_turn;
}

bool PublishConnectingSocket(net::SocketHandle s, std::uint32_t turn) {
  std::lock_guard<std::mutex> lk(g_lanSocketLock);
  // A task that took turn 4 fails here once a close has made it 5. The socket is not closed on
  // failure; it stays with the caller.
  return turn == g_turn && common::LANSocket.compare_exchange(net::kInvalidSocket, s);
}

void DropConnectingSocket(net::SocketHandle s, std::uint32_t turn) {
  {
    std::lock_guard<std::mutex> lk(g_lanSocketLock);
    if (turn != g_turn || !common::LANSocket.compare_exchange(s, net::kInvalidSocket)) return;
  }
  ShutAndClose(s);
}

}  // namespace rlink
