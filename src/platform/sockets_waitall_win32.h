#pragma once
// MSG_WAITALL on TCP receives, done by the socket layer itself where
// Winsock does not honour the flag (wine 8 completes with what has arrived):
// a receive completes only when its buffer is full, at the end of the stream
// or on an error. Where Winsock honours it, receives go to Winsock directly,
// all of them in flight at once. Overlapped receives of one socket are kept in a
// queue of the layer's and given to Winsock one at a time, the rest of a
// partly filled one again, so they fill strictly in the order posted. A
// record's event may be set while its receive still runs; its result, taken
// with WSAGetOverlappedResult, is what counts. Only sockets_win32.cpp (and
// the socket tests, to run both ways) use this.
#include <winsock2.h>

namespace net::waitall {

// What Winsock does with MSG_WAITALL on an overlapped TCP receive, tried
// once on a loopback pair at first use.
enum class Provider { Honours, Ignores, Refuses };
Provider Probe();
// Receives with MSG_WAITALL go through this layer where Winsock does not
// honour the flag. Defined in a file of its own, so that the socket tests
// can link a choice of theirs and run both ways.
bool InUse();

// WSARecv with MSG_WAITALL: 0 or SOCKET_ERROR with the last error set.
int Post(SOCKET s, WSABUF* buffer, WSAOVERLAPPED* ov);
// The result of a record posted here; false in *mine for any other record.
bool Result(WSAOVERLAPPED* ov, DWORD* bytes, bool wait, DWORD* flags, bool* mine);
// Cancels this layer's receives on s (ov, or all when null) that Winsock
// does not hold yet; true in *passOn when Winsock must cancel the rest.
int Cancel(SOCKET s, WSAOVERLAPPED* ov, bool* passOn);
// A record about to be used for something else.
void Forget(WSAOVERLAPPED* ov);
// Before closesocket: the receives waiting in the queue end at once, the one
// that Winsock holds when Winsock ends it.
void Closing(SOCKET s);
// Blocking recv with MSG_WAITALL.
int BlockingRecv(SOCKET s, char* buf, int len, int flags);

}  // namespace net::waitall
