#pragma once
#include <cstdint>

#include "platform/socket_handle.h"

// Closing the LAN link's sockets, the one way every site does it.
namespace rlink {

// shutdown (both), closesocket, LANSocket := -1; nothing when already closed.
// It also gives up every connect task made so far: a connect under way on
// the closed socket fails, and none of those tasks writes LANSocket again.
void CloseLANSocket();
// closesocket, UDPSocket := -1; nothing when already closed.
void CloseUDPSocket();
// The same, only while the field still holds s: a socket that someone else
// has closed (and whose handle may be in use again) is left alone.
void CloseLANSocketIf(net::SocketHandle s);
void CloseUDPSocketIf(net::SocketHandle s);
// The receiver asked to drop the running LAN stream: the UDP socket while
// the UDP data task runs, else the TCP connection.
void CloseRunningLANStream();

// The connect task's side of LANSocket. A task takes the turn when it is
// made; it publishes its new socket only on that turn and while LANSocket
// is -1, and after a failed connect it closes that socket only while
// LANSocket still holds it on the same turn.
std::uint32_t ConnectTurn();
bool PublishConnectingSocket(net::SocketHandle s, std::uint32_t turn);
void DropConnectingSocket(net::SocketHandle s, std::uint32_t turn);

}  // namespace rlink
