#pragma once
// The socket layer: the Windows Sockets 2.2 calls the LAN link makes, in
// namespace net under their Winsock names, so that the link code is the
// same Winsock code on both builds.
//
// On Windows each call is a thin wrapper of Winsock itself (sockets_win32.cpp).
// Natively, sockets_posix.cpp stands in for it with what the link code relies
// on; results and error codes are Winsock's numbers on both builds:
//  - receives posted on one socket fill strictly in the order posted;
//  - an overlapped TCP receive with kMsgWaitAll completes only when its buffer
//    is full, or early at end of stream (success, the bytes that came) or on
//    an error;
//  - an overlapped UDP receive takes exactly one datagram; a datagram bigger
//    than the buffer is consumed and fails its record with kWsaeMsgSize;
//  - posting an overlapped receive resets its record's event;
//  - closesocket completes every pending overlapped operation of the socket
//    with kWsaOperationAborted and signals its event, before it returns, and
//    ends a blocking call (connect, recv, recvfrom, send, accept) in another
//    thread with an error at once (kWsaeIntr natively);
//  - blocking recv and recvfrom honour SO_RCVTIMEO (kWsaeTimedOut);
//  - an overlapped or blocking TCP send completes when every byte is written;
//  - a handle is never reused, so a stale handle gives kWsaeNotSock;
//  - only loopback is reached (127.0.0.0/8): connect and sendto to any other
//    address fail with kWsaeNetUnreach, and the system resolver reads only
//    numeric hosts, so that no test sends anything off the machine.
// Natively an overlapped call may complete at once (returns 0, event
// signalled), as Winsock may; otherwise it fails with kWsaIoPending.
#include <cstdint>

#include "platform/socket_handle.h"
#include "platform/win_types.h"

namespace net {

// Winsock error codes, as WSAGetLastError reports them. The names are
// Winsock's with a k prefix: Windows defines the originals as macros.
inline constexpr int kWsaInvalidHandle = 6;        // WSA_INVALID_HANDLE
inline constexpr int kErrorNotFound = 1168;        // ERROR_NOT_FOUND (CancelIoEx)
inline constexpr int kWsaOperationAborted = 995;   // WSA_OPERATION_ABORTED
inline constexpr int kWsaIoIncomplete = 996;       // WSA_IO_INCOMPLETE
inline constexpr int kWsaIoPending = 997;          // WSA_IO_PENDING
inline constexpr int kWsaeIntr = 10004;            // WSAEINTR
inline constexpr int kWsaeFault = 10014;           // WSAEFAULT
inline constexpr int kWsaeInval = 10022;           // WSAEINVAL
inline constexpr int kWsaeMFile = 10024;           // WSAEMFILE
inline constexpr int kWsaeWouldBlock = 10035;      // WSAEWOULDBLOCK
inline constexpr int kWsaeInProgress = 10036;      // WSAEINPROGRESS
inline constexpr int kWsaeAlready = 10037;         // WSAEALREADY
inline constexpr int kWsaeNotSock = 10038;         // WSAENOTSOCK
inline constexpr int kWsaeMsgSize = 10040;         // WSAEMSGSIZE
inline constexpr int kWsaeNoProtoOpt = 10042;      // WSAENOPROTOOPT
inline constexpr int kWsaeProtoNoSupport = 10043;  // WSAEPROTONOSUPPORT
inline constexpr int kWsaeAfNoSupport = 10047;     // WSAEAFNOSUPPORT
inline constexpr int kWsaeAddrInUse = 10048;       // WSAEADDRINUSE
inline constexpr int kWsaeAddrNotAvail = 10049;    // WSAEADDRNOTAVAIL
inline constexpr int kWsaeNetDown = 10050;         // WSAENETDOWN
inline constexpr int kWsaeNetUnreach = 10051;      // WSAENETUNREACH
inline constexpr int kWsaeConnAborted = 10053;     // WSAECONNABORTED
inline constexpr int kWsaeConnReset = 10054;       // WSAECONNRESET
inline constexpr int kWsaeNoBufs = 10055;          // WSAENOBUFS
inline constexpr int kWsaeIsConn = 10056;          // WSAEISCONN
inline constexpr int kWsaeNotConn = 10057;         // WSAENOTCONN
inline constexpr int kWsaeShutdown = 10058;        // WSAESHUTDOWN
inline constexpr int kWsaeTimedOut = 10060;        // WSAETIMEDOUT
inline constexpr int kWsaeConnRefused = 10061;     // WSAECONNREFUSED
inline constexpr int kWsaeHostUnreach = 10065;     // WSAEHOSTUNREACH
inline constexpr int kWsaNotInitialised = 10093;   // WSANOTINITIALISED
inline constexpr int kWsaTypeNotFound = 10109;     // WSATYPE_NOT_FOUND
inline constexpr int kWsaHostNotFound = 11001;     // WSAHOST_NOT_FOUND
inline constexpr int kWsaTryAgain = 11002;         // WSATRY_AGAIN
inline constexpr int kWsaNoRecovery = 11003;       // WSANO_RECOVERY
inline constexpr int kWsaNoData = 11004;           // WSANO_DATA

inline constexpr int kSocketError = -1;                  // SOCKET_ERROR
inline constexpr std::uint32_t kInaddrNone = 0xFFFFFFFF;  // INADDR_NONE
inline constexpr std::uint32_t kInfinite = 0xFFFFFFFF;   // WSA_INFINITE
inline constexpr DWORD kMsgWaitAll = 8;                   // MSG_WAITALL
inline constexpr int kSdReceive = 0, kSdSend = 1, kSdBoth = 2;  // SD_*
inline constexpr int kAfInet = 2;                        // AF_INET
inline constexpr int kSockStream = 1, kSockDgram = 2;    // SOCK_*
inline constexpr int kIpprotoTcp = 6, kIpprotoUdp = 17;  // IPPROTO_*

#if defined(_WIN32)
using WSAEVENT = ::WSAEVENT;
using WSAOVERLAPPED = ::WSAOVERLAPPED;
using WSABUF = ::WSABUF;
using SOCKADDR_IN = ::SOCKADDR_IN;
#else
// An event handle; natively it points to the layer's own event object.
using WSAEVENT = HANDLE;
// Natively, Internal holds the status while the layer owns the record.
using WSAOVERLAPPED = ::OVERLAPPED;
// One buffer descriptor (length, address).
struct WSABUF {
  ULONG len;
  char* buf;
};
// sockaddr_in as Winsock lays it out: 16 bytes, port and address in network order.
struct SOCKADDR_IN {
  std::uint16_t sin_family;
  std::uint16_t sin_port;
  struct {
    std::uint32_t s_addr;
  } sin_addr;
  char sin_zero[8];
};
#endif
inline constexpr WSAEVENT kInvalidEvent = nullptr;  // WSA_INVALID_EVENT

inline Ipv4Endpoint ToEndpoint(const SOCKADDR_IN& a) {
  return {static_cast<std::uint32_t>(a.sin_addr.s_addr), a.sin_port};
}

// Version 2.2, counted: each successful WSAStartup needs its WSACleanup.
// WSAStartup returns 0 or an error code. Outside a Startup, every call that
// takes or makes a socket fails with kWsaNotInitialised; the last Cleanup
// closes the sockets left open.
int WSAStartup();
int WSACleanup();  // 0 or kSocketError
// The calling thread's last error.
int WSAGetLastError();
void WSASetLastError(int error);

// Manual-reset event objects, created non-signalled.
WSAEVENT WSACreateEvent();  // kInvalidEvent on failure
bool WSAResetEvent(WSAEVENT event);
bool WSASetEvent(WSAEVENT event);
bool WSACloseEvent(WSAEVENT event);
// WSAWaitForMultipleEvents on one event: true when it is signalled within
// ms milliseconds (kInfinite: no limit).
bool WSAWaitForEvent(WSAEVENT event, std::uint32_t ms);

// AF_INET only, with (kSockStream, kIpprotoTcp) or (kSockDgram, kIpprotoUdp).
// WSASocketW makes the socket for overlapped use (WSA_FLAG_OVERLAPPED).
// kInvalidSocket on failure.
SocketHandle WSASocketW(int af, int type, int protocol);
SocketHandle socket(int af, int type, int protocol);

// The options the link sets: TCP_NODELAY (0 or 1), SO_RCVBUF (bytes),
// SO_RCVTIMEO and SO_SNDTIMEO (milliseconds, 0 = none); and for the tests'
// peers SO_REUSEADDR (0 or 1), so that a closed listener's port binds again.
enum class SockOpt { TCPNoDelay, RcvBuf, RcvTimeo, SndTimeo, ReuseAddr };
int setsockopt(SocketHandle s, SockOpt option, std::uint32_t value);  // 0 or kSocketError

// Blocking calls. connect waits for the system's connect time-out at most;
// send and sendto return the bytes sent, recv and recvfrom the bytes received
// (0: end of stream), or kSocketError. recv takes 0 or kMsgWaitAll;
// recvfrom reports the sender when from is not null.
int connect(SocketHandle s, const Ipv4Endpoint& to);
int send(SocketHandle s, const void* buf, int len, int flags);
int sendto(SocketHandle s, const void* buf, int len, int flags, const Ipv4Endpoint& to);
int recv(SocketHandle s, void* buf, int len, int flags);
int recvfrom(SocketHandle s, void* buf, int len, int flags, Ipv4Endpoint* from);

// Overlapped calls, one buffer, no byte count output, no completion routine.
// 0: completed at once; kSocketError with kWsaIoPending: posted; any other
// error: refused. The record, the buffer, and for WSARecvFrom from and
// fromLen (written at completion) must stay valid until completion.
int WSARecv(SocketHandle s, WSABUF* buffer, DWORD* flags, WSAOVERLAPPED* ov);
int WSARecvFrom(SocketHandle s, WSABUF* buffer, DWORD* flags, SOCKADDR_IN* from, int* fromLen,
                WSAOVERLAPPED* ov);
int WSASend(SocketHandle s, WSABUF* buffer, DWORD flags, WSAOVERLAPPED* ov);
// True when the operation on ov completed successfully; bytes and flags are
// then set. False with kWsaIoIncomplete while it runs (wait false), else with
// the operation's error. wait true waits on the record's event.
bool WSAGetOverlappedResult(SocketHandle s, WSAOVERLAPPED* ov, DWORD* bytes, bool wait, DWORD* flags);

// CancelIoEx on a socket: ends the overlapped operation on ov (all of the
// socket's when ov is null) with kWsaOperationAborted. 0, or kSocketError
// with kErrorNotFound when none was pending. The record still completes as
// usual (event signalled), on Windows possibly a little later.
int CancelIoEx(SocketHandle s, WSAOVERLAPPED* ov);

int shutdown(SocketHandle s, int how);  // 0 or kSocketError
int closesocket(SocketHandle s);        // 0 or kSocketError

// For the tests' peers of the link: a listening socket and its connections.
int bind(SocketHandle s, const Ipv4Endpoint& local);
int listen(SocketHandle s, int backlog);
SocketHandle accept(SocketHandle s, Ipv4Endpoint* peer);  // blocking
int getsockname(SocketHandle s, Ipv4Endpoint* local);

// Dotted text to a network-order address, as Winsock's inet_addr reads it:
// one to four parts ("a", "a.b", "a.b.c", "a.b.c.d", the last part filling
// the remaining bytes), each decimal, octal (leading 0) or hex (0x), the text
// ending at its end or at a white-space character. kInaddrNone when not an
// address (and for "255.255.255.255"); a single " " gives 0.
std::uint32_t inet_addr(const char* text);
constexpr std::uint16_t htons(std::uint16_t v) { return static_cast<std::uint16_t>((v << 8) | (v >> 8)); }

// Name lookup: getaddrinfo of host and service with no hints, keeping the
// first IPv4 result. Returns 0 or a Winsock error (kWsaHostNotFound, ...;
// kWsaNoData when no IPv4 address came back). It goes through the installed
// resolver, so that tests never send a real query.
using Resolver = int (*)(const char* host, const char* service, Ipv4Endpoint* out);
int getaddrinfo(const char* host, const char* service, Ipv4Endpoint* out);
// Installs a resolver (nullptr restores SystemResolver).
void InstallResolver(Resolver resolver);
// The system's getaddrinfo.
int SystemResolver(const char* host, const char* service, Ipv4Endpoint* out);

}  // namespace net
