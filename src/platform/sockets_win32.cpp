// The socket layer on Windows: Winsock 2.2 itself, thinly wrapped.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "platform/sockaddr_ipv4.h"
#include "platform/sockets.h"
#include "platform/sockets_waitall_win32.h"

// These net constants go to Winsock, and come back from it, without conversion. A value that
// differs must therefore stop the build here, not show up as a wrong error or flag at run time.
static_assert(net::kWsaInvalidHandle == WSA_INVALID_HANDLE && net::kErrorNotFound == ERROR_NOT_FOUND);
static_assert(net::kWsaOperationAborted == WSA_OPERATION_ABORTED);
static_assert(net::kWsaIoIncomplete == WSA_IO_INCOMPLETE);
static_assert(net::kWsaIoPending == WSA_IO_PENDING);
static_assert(net::kWsaeIntr == WSAEINTR && net::kWsaeFault == WSAEFAULT && net::kWsaeInval == WSAEINVAL);
static_assert(net::kWsaeMFile == WSAEMFILE && net::kWsaeWouldBlock == WSAEWOULDBLOCK);
static_assert(net::kWsaeInProgress == WSAEINPROGRESS && net::kWsaeAlready == WSAEALREADY);
static_assert(net::kWsaeNotSock == WSAENOTSOCK && net::kWsaeMsgSize == WSAEMSGSIZE);
static_assert(net::kWsaeNoProtoOpt == WSAENOPROTOOPT && net::kWsaeProtoNoSupport == WSAEPROTONOSUPPORT);
static_assert(net::kWsaeAfNoSupport == WSAEAFNOSUPPORT && net::kWsaeAddrInUse == WSAEADDRINUSE);
static_assert(net::kWsaeAddrNotAvail == WSAEADDRNOTAVAIL && net::kWsaeNetDown == WSAENETDOWN);
static_assert(net::kWsaeNetUnreach == WSAENETUNREACH && net::kWsaeConnAborted == WSAECONNABORTED);
static_assert(net::kWsaeConnReset == WSAECONNRESET && net::kWsaeNoBufs == WSAENOBUFS);
static_assert(net::kWsaeIsConn == WSAEISCONN && net::kWsaeNotConn == WSAENOTCONN);
static_assert(net::kWsaeShutdown == WSAESHUTDOWN && net::kWsaeTimedOut == WSAETIMEDOUT);
static_assert(net::kWsaeConnRefused == WSAECONNREFUSED && net::kWsaeHostUnreach == WSAEHOSTUNREACH);
static_assert(net::kWsaNotInitialised == WSANOTINITIALISED && net::kWsaTypeNotFound == WSATYPE_NOT_FOUND);
static_assert(net::kWsaHostNotFound == WSAHOST_NOT_FOUND && net::kWsaTryAgain == WSATRY_AGAIN);
static_assert(net::kWsaNoRecovery == WSANO_RECOVERY && net::kWsaNoData == WSANO_DATA);
static_assert(net::kSocketError == SOCKET_ERROR && net::kInaddrNone == INADDR_NONE);
static_assert(net::kInfinite == WSA_INFINITE && net::kMsgWaitAll == MSG_WAITALL);
static_assert(net::kSdReceive == SD_RECEIVE && net::kSdSend == SD_SEND && net::kSdBoth == SD_BOTH);
static_assert(net::kAfInet == AF_INET && net::kSockStream == SOCK_STREAM && net::kSockDgram == SOCK_DGRAM);
static_assert(net::kIpprotoTcp == IPPROTO_TCP && net::kIpprotoUdp == IPPROTO_UDP);
static_assert(net::kInvalidSocket == INVALID_SOCKET);
// Handles pass between the two types with no check, and CancelIoEx reinterprets one as a HANDLE,
// so the sizes must match.
static_assert(sizeof(net::SocketHandle) == sizeof(SOCKET));

namespace net {
namespace {

sockaddr_in ToSockaddr(const Ipv4Endpoint& e) { return SystemSockaddr<sockaddr_in>(e, AF_INET); }

}  // namespace

int WSAStartup() {
  WSADATA data;
  // Gives the error as its return value, 0 on success: after a failed startup WSAGetLastError
  // cannot be relied on.
  return ::WSAStartup(MAKEWORD(2, 2), &data);
}
// The leading :: is needed: without it the wrapper would call itself without end.
int WSACleanup() { return ::WSACleanup(); }
int WSAGetLastError() { return ::WSAGetLastError(); }
void WSASetLastError(int error) { ::WSASetLastError(error); }

WSAEVENT WSACreateEvent() { return ::WSACreateEvent(); }
bool WSAResetEvent(WSAEVENT event) { return ::WSAResetEvent(event) != FALSE; }
bool WSASetEvent(WSAEVENT event) { return ::WSASetEvent(event) != FALSE; }
bool WSACloseEvent(WSAEVENT event) { return ::WSACloseEvent(event) != FALSE; }
bool WSAWaitForEvent(WSAEVENT event, std::uint32_t ms) {
  // True only when the event is set; a timeout and a failed wait both give false. The wait is not
  // alertable, so no completion routine runs inside it.
  return ::WSAWaitForMultipleEvents(1, &event, FALSE, ms, FALSE) == WSA_WAIT_EVENT_0;
}

SocketHandle WSASocketW(int af, int type, int protocol) {
  return ::WSASocketW(af, type, protocol, nullptr, 0, WSA_FLAG_OVERLAPPED);
}
SocketHandle socket(int af, int type, int protocol) { return ::socket(af, type, protocol); }

// TCPNoDelay alone needs the TCP level; the other options keep SOL_SOCKET. Timeouts are plain
// milliseconds on Windows, not a timeval.
int setsockopt(SocketHandle s, SockOpt option, std::uint32_t value) {
  int level = SOL_SOCKET;
  int name = SO_RCVBUF;
  switch (option) {
    case SockOpt::TCPNoDelay: level = IPPROTO_TCP; name = TCP_NODELAY; break;
    case SockOpt::RcvBuf: name = SO_RCVBUF; break;
    case SockOpt::RcvTimeo: name = SO_RCVTIMEO; break;
    case SockOpt::SndTimeo: name = SO_SNDTIMEO; break;
    case SockOpt::ReuseAddr: name = SO_REUSEADDR; break;
  }
  const DWORD v = value;  // BOOL, int and DWORD options alike: four bytes
  return ::setsockopt(s, level, name, reinterpret_cast<const char*>(&v), sizeof v);
}

int connect(SocketHandle s, const Ipv4Endpoint& to) {
  const sockaddr_in sa = ToSockaddr(to);
  return ::connect(s, reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
}
int send(SocketHandle s, const void* buf, int len, int flags) {
  return ::send(s, static_cast<const char*>(buf), len, flags);
}
int sendto(SocketHandle s, const void* buf, int len, int flags, const Ipv4Endpoint& to) {
  const sockaddr_in sa = ToSockaddr(to);
  return ::sendto(s, static_cast<const char*>(buf), len, flags, reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
}
int recv(SocketHandle s, void* buf, int len, int flags) {
  // The flag is tested first, so that only a caller who asks for MSG_WAITALL can set off the
  // probe, which may block for a while the first time.
  if ((flags & MSG_WAITALL) && waitall::InUse()) {
    // The flag is taken out because BlockingRecv does the waiting itself, and a provider may
    // refuse it. With len 8 and 4 bytes arriving twice, it asks for 8, then for 4, and returns 8;
    // if the stream ends after the first 4 it returns 4.
    return waitall::BlockingRecv(s, static_cast<char*>(buf), len, flags & ~MSG_WAITALL);
  }
  return ::recv(s, static_cast<char*>(buf), len, flags);
}
int recvfrom(SocketHandle s, void* buf, int len, int flags, Ipv4Endpoint* from) {
  sockaddr_in sa{};
  int saLen = sizeof sa;
  const int n = ::recvfrom(s, static_cast<char*>(buf), len, flags, reinterpret_cast<sockaddr*>(&sa), &saLen);
  // A datagram too big for buf still reports its sender.
  if (from && (n != SOCKET_ERROR || ::WSAGetLastError() == WSAEMSGSIZE)) *from = ToEndpoint(sa);
  return n;
}

// MSG_WAITALL receives go through the layer's own queue where Winsock does
// not honour the flag (sockets_waitall_win32.h).
int WSARecv(SocketHandle s, WSABUF* buffer, DWORD* flags, WSAOVERLAPPED* ov) {
  // An accepted receive comes back from Post as SOCKET_ERROR with WSA_IO_PENDING, even if its data
  // was already there, so a caller must not take that for a failure.
  if (flags && ov && (*flags & MSG_WAITALL) && waitall::InUse()) return waitall::Post(s, buffer, ov);
  // A finished entry for this record would otherwise still be found by WSAGetOverlappedResult,
  // which would report the old receive's bytes for the new one. A null ov matches no entry.
  waitall::Forget(ov);
  return ::WSARecv(s, buffer, 1, nullptr, flags, ov, nullptr);
}
// Winsock fills from and fromLen when the datagram arrives, so both must stay valid until the
// receive has completed, like the record and the buffer.
int WSARecvFrom(SocketHandle s, WSABUF* buffer, DWORD* flags, SOCKADDR_IN* from, int* fromLen, WSAOVERLAPPED* ov) {
  waitall::Forget(ov);
  return ::WSARecvFrom(s, buffer, 1, nullptr, flags, reinterpret_cast<sockaddr*>(from), fromLen, ov, nullptr);
}
int WSASend(SocketHandle s, WSABUF* buffer, DWORD flags, WSAOVERLAPPED* ov) {
  waitall::Forget(ov);
  return ::WSASend(s, buffer, 1, nullptr, flags, ov, nullptr);
}
bool WSAGetOverlappedResult(SocketHandle s, WSAOVERLAPPED* ov, DWORD* bytes, bool wait, DWORD* flags) {
  bool mine = false;
  // The layer is asked first, since Winsock knows only the piece it was last given. If 4 of 8
  // bytes have come, Winsock would call the record complete with 4, while Result posts the other 4
  // and reports WSA_IO_INCOMPLETE. This call is also what moves a socket's queue on: receives
  // behind the head reach Winsock when results are asked for.
  const bool ok = waitall::Result(ov, bytes, wait, flags, &mine);
  if (mine) return ok;
  return ::WSAGetOverlappedResult(s, ov, bytes, wait ? TRUE : FALSE, flags) != FALSE;
}

int CancelIoEx(SocketHandle s, WSAOVERLAPPED* ov) {
  bool passOn = true;
  // With A at Winsock and B and C queued behind it, cancelling B ends it here and passOn turns
  // false, as Winsock never had it. Cancelling A only marks it and passes on. A null ov ends B and
  // C here and still passes on for A.
  waitall::Cancel(s, ov, &passOn);
  if (!passOn) return 0;
  // A null ov cancels everything this process has pending on the socket. With nothing pending the
  // call fails with ERROR_NOT_FOUND, which callers then read through WSAGetLastError.
  if (::CancelIoEx(reinterpret_cast<HANDLE>(s), ov)) return 0;
  ::WSASetLastError(static_cast<int>(::GetLastError()));
  return SOCKET_ERROR;
}

int shutdown(SocketHandle s, int how) { return ::shutdown(s, how); }
int closesocket(SocketHandle s) {
  // Must come before the real close: once the handle is free a new socket may get it, and would
  // share the old queue. It also marks the queue closed, so that the head ends as aborted and its
  // rest is not posted again.
  waitall::Closing(s);
  return ::closesocket(s);
}

int bind(SocketHandle s, const Ipv4Endpoint& local) {
  const sockaddr_in sa = ToSockaddr(local);
  return ::bind(s, reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
}
int listen(SocketHandle s, int backlog) { return ::listen(s, backlog); }
SocketHandle accept(SocketHandle s, Ipv4Endpoint* peer) {
  sockaddr_in sa{};
  int saLen = sizeof sa;
  const SOCKET c = ::accept(s, reinterpret_cast<sockaddr*>(&sa), &saLen);
  if (c != INVALID_SOCKET && peer) *peer = ToEndpoint(sa);
  return c;
}
int getsockname(SocketHandle s, Ipv4Endpoint* local) {
  sockaddr_in sa{};
  int saLen = sizeof sa;
  const int rc = ::getsockname(s, reinterpret_cast<sockaddr*>(&sa), &saLen);
  // On failure *local keeps its old value; unlike the peer in accept, it may not be null.
  if (rc == 0) *local = ToEndpoint(sa);
  return rc;
}

std::uint32_t inet_addr(const char* text) { return ::inet_addr(text); }

int SystemResolver(const char* host, const char* service, Ipv4Endpoint* out) {
  addrinfo* found = nullptr;
  // Without hints the list may hold IPv6 entries as well, hence the search for an IPv4 one below.
  // On failure there is no list to free.
  if (const int rc = ::getaddrinfo(host, service, nullptr, &found)) return rc;
  const int rc = FirstIpv4Result<addrinfo, sockaddr_in>(found, AF_INET, out);
  ::freeaddrinfo(found);
  return rc;
}

}  // namespace net
