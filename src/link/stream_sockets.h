#pragma once

// Closing the LAN link's sockets, the one way every site does it.
namespace rlink {

// shutdown (both), closesocket, LANSocket := -1; nothing when already closed.
void CloseLANSocket();
// closesocket, UDPSocket := -1; nothing when already closed.
void CloseUDPSocket();
// The receiver asked to drop the running LAN stream: the UDP socket while
// the UDP data task runs, else the TCP connection.
void CloseRunningLANStream();

}  // namespace rlink
