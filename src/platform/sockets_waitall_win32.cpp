#include "platform/sockets_waitall_win32.h"

#include <windows.h>

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

namespace net::waitall {
namespace {

struct Queue;

// One posted receive and how far it has come.
struct Recv {
  WSAOVERLAPPED* ov = nullptr;
  std::shared_ptr<Queue> queue;
  char* buf = nullptr;
  ULONG len = 0;
  ULONG done = 0;
  bool finished = true;
  bool cancelled = false;
  int error = 0;
};

// A socket's receives in the order posted; only the head is with Winsock.
struct Queue {
  SOCKET s = INVALID_SOCKET;
  std::deque<Recv*> waiting;
  bool headPosted = false;
  bool closed = false;
};

std::once_flag g_probeOnce;
Provider g_provider = Provider::Ignores;

// How long a receive of 8 bytes that got 4 may take to complete early: wine
// completes at once, Windows never. Paid once, at the first TCP stream.
constexpr DWORD kProbeMs = 200;

// A connected loopback pair: first overlapped, second plain. False on any failure.
bool LoopbackPair(SOCKET* a, SOCKET* b) {
  SOCKET listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  *a = ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED);
  *b = INVALID_SOCKET;
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int len = sizeof sa;
  if (listener != INVALID_SOCKET && *a != INVALID_SOCKET &&
      ::bind(listener, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 && ::listen(listener, 1) == 0 &&
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&sa), &len) == 0 &&
      ::connect(*a, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) {
    *b = ::accept(listener, nullptr, nullptr);
  }
  if (listener != INVALID_SOCKET) ::closesocket(listener);
  if (*b != INVALID_SOCKET) return true;
  if (*a != INVALID_SOCKET) ::closesocket(*a);
  return false;
}

// Receives 8 bytes with MSG_WAITALL and sends 4: honoured when the receive
// is still pending a while later and completes full once the rest came.
// Anything unclear leaves the layer on, which is right with either provider.
Provider RunProbe() {
  SOCKET a, b;
  if (!LoopbackPair(&a, &b)) return Provider::Ignores;
  // Static: should the receive outlive the probe, it still has its record and buffer.
  static WSAOVERLAPPED ov;
  static char buf[8];
  ov = {};
  ov.hEvent = ::WSACreateEvent();
  WSABUF desc{sizeof buf, buf};
  DWORD flags = MSG_WAITALL;
  const auto completes = [](DWORD ms) { return ::WSAWaitForMultipleEvents(1, &ov.hEvent, FALSE, ms, FALSE) == WSA_WAIT_EVENT_0; };
  Provider verdict = Provider::Ignores;
  const int rc = ::WSARecv(a, &desc, 1, nullptr, &flags, &ov, nullptr);
  const int error = rc == 0 ? 0 : ::WSAGetLastError();
  if (error == WSAEOPNOTSUPP || error == WSAEINVAL) {
    verdict = Provider::Refuses;
  } else if (error == WSA_IO_PENDING && ::send(b, "0123", 4, 0) == 4 && !completes(kProbeMs) &&
             ::send(b, "4567", 4, 0) == 4 && completes(1000)) {
    DWORD n = 0;
    if (::WSAGetOverlappedResult(a, &ov, &n, FALSE, &flags) && n == sizeof buf) verdict = Provider::Honours;
  }
  ::closesocket(a);  // ends a receive still pending
  const bool ended = error != WSA_IO_PENDING || completes(1000);
  ::closesocket(b);
  if (ended) ::WSACloseEvent(ov.hEvent);  // else it stays: the record may still be written
  return verdict;
}

std::mutex g_mu;
std::map<SOCKET, std::shared_ptr<Queue>> g_queues;
std::map<WSAOVERLAPPED*, std::unique_ptr<Recv>> g_recvs;

void Finish(Recv& r, int error) {
  r.finished = true;
  r.error = error;
  r.ov->Internal = 0;
  r.ov->InternalHigh = r.done;
  if (r.ov->hEvent) ::WSASetEvent(r.ov->hEvent);
}

// Gives the rest of the head's buffer to Winsock: 0, or the refusal.
int PostHead(Queue& q) {
  Recv& r = *q.waiting.front();
  const WSAEVENT event = r.ov->hEvent;
  *r.ov = {};
  r.ov->hEvent = event;
  if (event) ::WSAResetEvent(event);
  WSABUF rest{r.len - r.done, r.buf + r.done};
  DWORD flags = g_provider == Provider::Refuses ? 0 : MSG_WAITALL;
  if (::WSARecv(q.s, &rest, 1, nullptr, &flags, r.ov, nullptr) == 0 || ::WSAGetLastError() == WSA_IO_PENDING) {
    q.headPosted = true;
    return 0;
  }
  return ::WSAGetLastError();
}

// Takes what Winsock has completed and moves the queue on; under g_mu.
void Advance(Queue& q) {
  while (!q.waiting.empty()) {
    if (!q.headPosted) {
      if (q.closed) return;
      if (const int error = PostHead(q)) {
        Finish(*q.waiting.front(), error);
        q.waiting.pop_front();
      }
      continue;
    }
    Recv& head = *q.waiting.front();
    if (!HasOverlappedIoCompleted(head.ov)) return;
    q.headPosted = false;
    DWORD n = 0;
    DWORD flags = 0;
    const bool ok = ::WSAGetOverlappedResult(q.s, head.ov, &n, FALSE, &flags) != FALSE;
    const int error = ok ? 0 : ::WSAGetLastError();
    if (q.closed || head.cancelled) {
      Finish(head, WSA_OPERATION_ABORTED);
    } else if (!ok) {
      Finish(head, error);
    } else {
      head.done += n;
      if (n != 0 && head.done < head.len) continue;  // the rest goes to Winsock again
      Finish(head, 0);
    }
    q.waiting.pop_front();
  }
}

}  // namespace

Provider Probe() {
  std::call_once(g_probeOnce, [] { g_provider = RunProbe(); });
  return g_provider;
}

int Post(SOCKET s, WSABUF* buffer, WSAOVERLAPPED* ov) {
  std::lock_guard<std::mutex> lk(g_mu);
  auto& slot = g_recvs[ov];
  if (!slot) slot = std::make_unique<Recv>();
  Recv& r = *slot;
  if (!r.finished && r.queue) Advance(*r.queue);  // it may have ended without anyone looking
  if (!r.finished) {
    ::WSASetLastError(WSAEINVAL);  // the record is still in use
    return SOCKET_ERROR;
  }
  auto& q = g_queues[s];
  if (!q) {
    q = std::make_shared<Queue>();
    q->s = s;
  }
  r = Recv{ov, q, buffer->buf, buffer->len, 0, false, false, 0};
  ov->Internal = STATUS_PENDING;
  ov->InternalHigh = 0;
  if (ov->hEvent) ::WSAResetEvent(ov->hEvent);
  q->waiting.push_back(&r);
  if (q->waiting.size() == 1) {
    if (const int error = PostHead(*q)) {
      q->waiting.pop_front();
      r.finished = true;
      ::WSASetLastError(error);
      return SOCKET_ERROR;
    }
  }
  ::WSASetLastError(WSA_IO_PENDING);
  return SOCKET_ERROR;
}

bool Result(WSAOVERLAPPED* ov, DWORD* bytes, bool wait, DWORD* flags, bool* mine) {
  std::unique_lock<std::mutex> lk(g_mu);
  const auto it = g_recvs.find(ov);
  *mine = it != g_recvs.end();
  if (!*mine) return false;
  Recv& r = *it->second;
  if (r.finished && r.queue && r.queue->closed) {
    ::WSASetLastError(WSAENOTSOCK);  // asked later through a handle that was closed
    return false;
  }
  for (;;) {
    if (r.queue) Advance(*r.queue);
    if (r.finished) break;
    if (!wait) {
      ::WSASetLastError(WSA_IO_INCOMPLETE);
      return false;
    }
    const WSAEVENT head = r.queue->waiting.front()->ov->hEvent;
    lk.unlock();
    ::WaitForSingleObject(head, 50);  // the head may change meanwhile: look again
    lk.lock();
  }
  *bytes = r.done;
  *flags = 0;
  if (r.error) {
    ::WSASetLastError(r.error);
    return false;
  }
  return true;
}

int Cancel(SOCKET s, WSAOVERLAPPED* ov, bool* passOn) {
  std::lock_guard<std::mutex> lk(g_mu);
  *passOn = true;
  const auto it = g_queues.find(s);
  if (it == g_queues.end()) return 0;
  Queue& q = *it->second;
  for (auto p = q.waiting.begin(); p != q.waiting.end();) {
    Recv& r = **p;
    if (ov && r.ov != ov) {
      ++p;
    } else if (p == q.waiting.begin() && q.headPosted) {
      r.cancelled = true;  // Winsock ends it, and Advance reports it
      ++p;
    } else {
      // Never given to Winsock: done with here.
      Finish(r, WSA_OPERATION_ABORTED);
      p = q.waiting.erase(p);
      if (ov) *passOn = false;
    }
  }
  return 0;
}

void Forget(WSAOVERLAPPED* ov) {
  std::lock_guard<std::mutex> lk(g_mu);
  const auto it = g_recvs.find(ov);
  if (it != g_recvs.end() && it->second->finished) g_recvs.erase(it);
}

void Closing(SOCKET s) {
  std::lock_guard<std::mutex> lk(g_mu);
  const auto it = g_queues.find(s);
  if (it == g_queues.end()) return;
  Queue& q = *it->second;
  q.closed = true;
  for (std::size_t i = q.headPosted ? 1 : 0; i < q.waiting.size(); ++i) Finish(*q.waiting[i], WSA_OPERATION_ABORTED);
  q.waiting.resize(q.headPosted && !q.waiting.empty() ? 1 : 0);
  g_queues.erase(it);  // a new socket may get the same handle
}

int BlockingRecv(SOCKET s, char* buf, int len, int flags) {
  int got = 0;
  while (got < len) {
    const int n = ::recv(s, buf + got, len - got, flags);
    if (n == SOCKET_ERROR) return SOCKET_ERROR;
    if (n == 0) break;
    got += n;
  }
  return got;
}

}  // namespace net::waitall
