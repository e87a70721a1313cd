// The socket layer natively: a stand-in for Winsock on POSIX sockets.
//
// Every socket is a non-blocking descriptor behind a never-reused handle.
// Each operation, overlapped or blocking, is queued on its socket (receives
// and accepts on rx, sends and the connect on tx) and is run in queue order,
// as far as the descriptor allows without blocking: at once by the caller,
// then by the one I/O thread, which polls the descriptors that have work
// queued and an eventfd that wakes it when the work changes. One mutex guards
// the whole layer; blocking callers wait on its condition variable.
// An overlapped operation completes into its record (Internal: the status,
// InternalHigh: the byte count) and signals the record's event.
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/sockets.h"

namespace net {
namespace {

// Per thread, as in Winsock. Work done by the I/O thread therefore hands its errors over in the
// record or the Waiter, and the calling thread sets this itself.
thread_local int t_lastError = 0;

int Fail(int error) {
  t_lastError = error;
  return kSocketError;
}

template <class T>
T FailAs(T result, int error) {
  t_lastError = error;
  return result;
}

// EPIPE is not listed because RunTx tells its two causes apart first. An errno without an entry
// becomes kWsaeInval.
int FromErrno(int e) {
  switch (e) {
    case EAGAIN: return kWsaeWouldBlock;
    case EINTR: return kWsaeIntr;
    case EBADF:
    case ENOTSOCK: return kWsaeNotSock;
    case EFAULT: return kWsaeFault;
    case EMFILE:
    case ENFILE: return kWsaeMFile;
    case EMSGSIZE: return kWsaeMsgSize;
    case EAFNOSUPPORT: return kWsaeAfNoSupport;
    case EADDRINUSE: return kWsaeAddrInUse;
    case EADDRNOTAVAIL: return kWsaeAddrNotAvail;
    case ENETDOWN: return kWsaeNetDown;
    case ENETUNREACH: return kWsaeNetUnreach;
    case ECONNABORTED: return kWsaeConnAborted;
    case ECONNRESET: return kWsaeConnReset;
    case ENOBUFS:
    case ENOMEM: return kWsaeNoBufs;
    case EISCONN: return kWsaeIsConn;
    case ENOTCONN: return kWsaeNotConn;
    case ETIMEDOUT: return kWsaeTimedOut;
    case ECONNREFUSED: return kWsaeConnRefused;
    case EHOSTUNREACH: return kWsaeHostUnreach;
    case EALREADY: return kWsaeAlready;
    case EINPROGRESS: return kWsaeInProgress;
    default: return kWsaeInval;
  }
}

// An interrupted call counts as blocked: the operation stays queued, and poll reports the
// descriptor again if it is still ready.
bool WouldBlock(int e) { return e == EAGAIN || e == EWOULDBLOCK || e == EINTR; }

sockaddr_in ToSockaddr(const Ipv4Endpoint& e) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = e.port;
  sa.sin_addr.s_addr = e.addr;
  return sa;
}

Ipv4Endpoint FromSockaddr(const sockaddr_in& sa) { return {sa.sin_addr.s_addr, sa.sin_port}; }

// Natively nothing leaves the machine: tests reach their simulated peers on
// loopback only.
bool IsLoopback(const Ipv4Endpoint& e) { return (e.addr & 0xFF) == 127; }

// ---- Events: manual reset.

struct EventObject {
  std::mutex m;
  std::condition_variable cv;
  bool set = false;
};

EventObject* Ev(WSAEVENT e) { return static_cast<EventObject*>(e); }

// Notifying while m is held keeps a woken waiter from returning, and perhaps deleting the event,
// before notify_all has finished.
void SetEventObject(WSAEVENT e, bool set) {
  std::lock_guard lk(Ev(e)->m);
  Ev(e)->set = set;
  if (set) Ev(e)->cv.notify_all();
}

// ---- Overlapped records.

// Internal holds kPending (STATUS_PENDING, as on Windows) while the operation
// runs, then its Winsock error (0: success).
constexpr ULONG_PTR kPending = 0x103;

// The record is a plain structure that its owner may poll without holding mu, so accesses go
// through an atomic view. The release store in Complete pairs with the acquire load in
// WSAGetOverlappedResult and publishes the byte count and the buffer with it.
std::atomic_ref<ULONG_PTR> Status(WSAOVERLAPPED* ov) { return std::atomic_ref<ULONG_PTR>(ov->Internal); }

// ---- Operations and sockets.

// Where a blocking call waits for its operation's result.
struct Waiter {
  bool done = false;
  int error = 0;
  std::size_t bytes = 0;
  sockaddr_in from{};
  SocketHandle accepted = kInvalidSocket;
};

enum class OpKind { Recv, Send, Connect, Accept };

// One queued operation, owned by its queue until it completes, is cancelled or times out. buf is
// borrowed from the caller. done counts the bytes moved so far and carries a partly finished
// transfer from one run to the next.
struct Op {
  OpKind kind;
  char* buf = nullptr;
  std::size_t len = 0;
  std::size_t done = 0;
  bool waitAll = false;
  bool hasTo = false;
  sockaddr_in to{};    // sendto's destination
  sockaddr_in from{};  // a datagram's sender, an accepted peer
  SocketHandle accepted = kInvalidSocket;
  // The result goes to ov (overlapped) or to waiter (blocking).
  WSAOVERLAPPED* ov = nullptr;
  Waiter* waiter = nullptr;
  SOCKADDR_IN* fromOut = nullptr;  // WSARecvFrom's sender, written at completion
  int* fromLenOut = nullptr;
};

using OpQueue = std::deque<std::unique_ptr<Op>>;

struct Sock {
  Sock(int f, bool u) : fd(f), udp(u) {}
  const int fd;
  const bool udp;
  bool bound = false, listening = false, connected = false, connecting = false;
  bool rdShut = false, wrShut = false;
  bool closed = false;
  int rxError = 0;  // a failed TCP connection fails every later receive too
  // Kept here because the descriptors are non-blocking, where the kernel's own time-outs have no
  // effect; Block applies them. 0 means no limit.
  std::uint32_t rcvTimeoutMs = 0, sndTimeoutMs = 0;
  OpQueue rx, tx;
};

struct Layer {
  std::mutex lifeMu;  // serialises Startup and Cleanup
  std::mutex mu;      // everything below
  std::condition_variable cv;
  int startups = 0;
  // Shared ownership lets a blocked caller or the I/O thread keep using a Sock after closesocket
  // has removed it from the map.
  std::map<SocketHandle, std::shared_ptr<Sock>> socks;
  // Handles only grow, by 4: 0x100, 0x104, 0x108. WSACleanup does not reset the count, so old
  // handles stay unknown after a new startup.
  SocketHandle nextHandle = 0x100;
  std::vector<int> toClose;  // closed by the I/O thread, never while it polls them
  int wakeFd = -1;
  bool stopping = false;
  std::thread io;
};

// Never destroyed: sockets may be in use while the process exits.
Layer& G() {
  static Layer* layer = new Layer;
  return *layer;
}

// The eventfd keeps its count until it is read, so a wake sent before the I/O thread enters poll
// is not lost. The queues or flags are changed under mu, which the I/O thread takes before looking
// at them.
void Wake() {
  const std::uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(G().wakeFd, &one, sizeof one);
}

SocketHandle Register(int fd, bool udp) {
  Layer& g = G();
  const SocketHandle h = g.nextHandle;
  g.nextHandle += 4;
  g.socks.emplace(h, std::make_shared<Sock>(fd, udp));
  return h;
}

// Under mu: the socket of h, or null with the last error set.
std::shared_ptr<Sock> Find(SocketHandle h) {
  Layer& g = G();
  if (g.startups == 0) {
    t_lastError = kWsaNotInitialised;
    return nullptr;
  }
  const auto it = g.socks.find(h);
  if (it == g.socks.end()) {
    t_lastError = kWsaeNotSock;
    return nullptr;
  }
  return it->second;
}

// Called with mu held, after the operation has left its queue. For a blocking call the Waiter
// lives on the caller's stack; it stays valid here because that thread needs mu to come out of its
// wait.
void Complete(std::unique_ptr<Op> op, int error) {
  if (Waiter* w = op->waiter) {
    w->done = true;
    w->error = error;
    w->bytes = op->done;
    w->from = op->from;
    w->accepted = op->accepted;
    G().cv.notify_all();
    return;
  }
  WSAOVERLAPPED* ov = op->ov;
  ov->InternalHigh = op->done;
  if (op->fromOut) {
    *op->fromOut = SOCKADDR_IN{AF_INET, op->from.sin_port, {op->from.sin_addr.s_addr}, {}};
    if (op->fromLenOut) *op->fromLenOut = sizeof(SOCKADDR_IN);
  }
  // Read before the status is stored: from then on a polling owner may free or reuse the record,
  // so nothing in it is touched afterwards. The event comes last, so whoever it wakes finds the
  // final status and byte count.
  const WSAEVENT event = ov->hEvent;
  Status(ov).store(static_cast<ULONG_PTR>(error), std::memory_order_release);
  if (event) SetEventObject(event, true);
}

void CompleteFront(OpQueue& q, int error) {
  std::unique_ptr<Op> op = std::move(q.front());
  q.pop_front();
  Complete(std::move(op), error);
}

// Receives and accepts, in queue order, until one would block. After a
// shutdown of the receiving side they wait for closesocket.
void RunRx(Sock& s) {
  while (!s.rx.empty() && !s.rdShut) {
    Op& op = *s.rx.front();
    int error = 0;
    if (op.kind == OpKind::Accept) {
      socklen_t n = sizeof op.from;
      const int fd = ::accept4(s.fd, reinterpret_cast<sockaddr*>(&op.from), &n, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) {
        if (WouldBlock(errno)) return;
        error = FromErrno(errno);
      } else {
        // The new connection gets its handle at once, under the same lock. Its flags are set here
        // because it never went through bind or connect, and RecvRefusal and SendRefusal go by
        // connected.
        op.accepted = Register(fd, false);
        Sock& c = *G().socks[op.accepted];
        c.bound = c.connected = true;
      }
    } else if (s.rxError) {
      error = s.rxError;
    } else if (s.udp) {
      // One datagram per operation; MSG_TRUNC tells its real length.
      socklen_t n = sizeof op.from;
      const ssize_t r = ::recvfrom(s.fd, op.buf, op.len, MSG_TRUNC, reinterpret_cast<sockaddr*>(&op.from), &n);
      if (r < 0) {
        if (WouldBlock(errno)) return;
        // On Linux a refused UDP datagram surfaces as ECONNREFUSED on a later call; Winsock
        // reports the same event as a connection reset.
        error = errno == ECONNREFUSED ? kWsaeConnReset : FromErrno(errno);
      } else {
        // With a 1000-byte buffer and a 1500-byte datagram, r is 1500: done becomes 1000 and the
        // operation fails with kWsaeMsgSize, the datagram being used up.
        op.done = std::min(static_cast<std::size_t>(r), op.len);
        if (static_cast<std::size_t>(r) > op.len) error = kWsaeMsgSize;
      }
    } else {
      // A zero-length receive skips the system call and completes with 0 bytes without waiting for
      // data. Otherwise reading resumes after the bytes an earlier run stored.
      const ssize_t r = op.done < op.len ? ::recv(s.fd, op.buf + op.done, op.len - op.done, 0) : 0;
      if (r < 0) {
        if (WouldBlock(errno)) return;
        // The kernel reports a reset once and then shows end of stream, so the error is remembered
        // for the receives that follow.
        error = s.rxError = FromErrno(errno);
      } else {
        // With waitAll and a 100-byte buffer, 40 bytes arriving leave done at 40. The loop reads
        // again and, if that would block, the operation stays at the front for the next run,
        // holding back later receives.
        op.done += static_cast<std::size_t>(r);
        // r == 0 is the end of the stream: complete with what came.
        if (r > 0 && op.waitAll && op.done < op.len) continue;
      }
    }
    CompleteFront(s.rx, error);
  }
}

// Sends and the connect, in queue order, until one would block. A connect
// is looked at only when poll reported the descriptor (revents).
void RunTx(Sock& s, short revents) {
  while (!s.tx.empty()) {
    Op& op = *s.tx.front();
    int error = 0;
    if (op.kind == OpKind::Connect) {
      // While the connection is still in progress SO_ERROR reads 0, which would pass for success;
      // hence the wait for poll's report. Callers that pass revents 0 leave a connect pending.
      if (!(revents & (POLLOUT | POLLERR | POLLHUP))) return;
      int soError = 0;
      socklen_t n = sizeof soError;
      ::getsockopt(s.fd, SOL_SOCKET, SO_ERROR, &soError, &n);
      s.connecting = false;
      if (soError) error = FromErrno(soError);
      else s.bound = s.connected = true;
    } else {
      const sockaddr* to = op.hasTo ? reinterpret_cast<const sockaddr*>(&op.to) : nullptr;
      const ssize_t r = ::sendto(s.fd, op.buf + op.done, op.len - op.done, MSG_NOSIGNAL, to,
                                 op.hasTo ? sizeof op.to : 0);
      if (r < 0) {
        if (WouldBlock(errno)) return;
        error = errno == EPIPE ? (s.wrShut ? kWsaeShutdown : kWsaeConnReset) : FromErrno(errno);
      } else {
        // A datagram goes out whole or not at all. A stream may take 60000 of 100000 bytes; done
        // is then 60000 and the loop sends the rest from there.
        op.done = s.udp ? op.len : op.done + static_cast<std::size_t>(r);
        if (op.done < op.len) continue;
        s.bound = true;  // a first sendto gives a UDP socket its port
      }
    }
    CompleteFront(s.tx, error);
  }
}

void Run(Sock& s, short revents) {
  RunRx(s);
  RunTx(s, revents);
}

// After a receive shutdown, queued receives no longer ask for POLLIN: they cannot run, and a
// readable descriptor would make poll return again and again.
short Interest(const Sock& s) {
  short events = 0;
  if (!s.rx.empty() && !s.rdShut) events |= POLLIN;
  if (!s.tx.empty()) events |= POLLOUT;
  return events;
}

void IoLoop() {
  Layer& g = G();
  std::vector<pollfd> fds;
  // Holds a reference to each polled socket while mu is released. Its entries match fds shifted by
  // one, as fds[0] is the wake descriptor.
  std::vector<std::shared_ptr<Sock>> polled;
  std::unique_lock lk(g.mu);
  for (;;) {
    // Socket descriptors are closed here, when no poll is running: a number closed earlier could
    // be reused by a new socket while poll still watched it. This comes before the stopping check
    // so that descriptors handed over by WSACleanup are closed too.
    for (const int fd : g.toClose) ::close(fd);
    g.toClose.clear();
    if (g.stopping) return;
    fds.assign(1, pollfd{g.wakeFd, POLLIN, 0});
    polled.clear();
    for (const auto& [h, s] : g.socks) {
      // Sockets without work are left out altogether, because poll reports POLLHUP and POLLERR
      // even when no events are asked for, and the loop would then spin.
      if (const short events = Interest(*s)) {
        fds.push_back(pollfd{s->fd, events, 0});
        polled.push_back(s);
      }
    }
    lk.unlock();
    ::poll(fds.data(), fds.size(), -1);
    lk.lock();
    if (fds[0].revents) {
      // Reading sets the count back to 0, however many wakes were sent; unread, it would end every
      // following poll at once.
      std::uint64_t count;
      [[maybe_unused]] ssize_t n = ::read(g.wakeFd, &count, sizeof count);
    }
    for (std::size_t i = 1; i < fds.size(); ++i) {
      Sock& s = *polled[i - 1];
      // A socket may have been closed while poll ran unlocked. Its operations are already
      // completed, so it is skipped; its descriptor is closed on the next turn.
      if (fds[i].revents && !s.closed) Run(s, fds[i].revents);
    }
  }
}

// Under mu: ends every operation of s and hands its descriptor to the I/O
// thread, which closes it.
void CloseLocked(Sock& s) {
  s.closed = true;
  for (OpQueue* q : {&s.rx, &s.tx}) {
    while (!q->empty()) CompleteFront(*q, q->front()->waiter ? kWsaeIntr : kWsaOperationAborted);
  }
  G().toClose.push_back(s.fd);
  Wake();
}

// Queues an overlapped operation: 0 when it completed at once with success.
int Post(Sock& s, OpQueue& q, std::unique_ptr<Op> op) {
  WSAOVERLAPPED* ov = op->ov;
  ov->InternalHigh = 0;
  // The pending status and the reset event must be in place before Run, which may complete the
  // record at once; set afterwards, they would wipe out that result.
  Status(ov).store(kPending, std::memory_order_relaxed);
  if (ov->hEvent) SetEventObject(ov->hEvent, false);
  q.push_back(std::move(op));
  Run(s, 0);
  const ULONG_PTR status = Status(ov).load(std::memory_order_relaxed);
  if (status == kPending) {
    Wake();
    return Fail(kWsaIoPending);
  }
  return status == 0 ? 0 : Fail(static_cast<int>(status));
}

// Queues a blocking call's operation and waits for it, at most timeoutMs
// (0: no limit); a timed-out operation is withdrawn.
Waiter Block(std::unique_lock<std::mutex>& lk, Sock& s, OpQueue& q, std::unique_ptr<Op> op,
             std::uint32_t timeoutMs) {
  Waiter w;
  // The operation points at this stack object, so it must be completed or withdrawn before the
  // function returns. The caller's shared_ptr keeps s and q alive across the wait, even through a
  // closesocket.
  op->waiter = &w;
  const Op* raw = op.get();
  q.push_back(std::move(op));
  Run(s, 0);
  if (!w.done) {
    Wake();
    const auto done = [&] { return w.done; };
    if (timeoutMs == 0) {
      G().cv.wait(lk, done);
    } else if (!G().cv.wait_for(lk, std::chrono::milliseconds(timeoutMs), done)) {
      // Found by address, since other operations may have joined or left the queue meanwhile. Left
      // in place, it would later write to a dead Waiter and to the caller's buffer.
      std::erase_if(q, [&](const std::unique_ptr<Op>& p) { return p.get() == raw; });
      w.error = kWsaeTimedOut;
    }
  }
  return w;
}

std::unique_ptr<Op> NewOp(OpKind kind, const void* buf = nullptr, std::size_t len = 0) {
  auto op = std::make_unique<Op>();
  op->kind = kind;
  op->buf = static_cast<char*>(const_cast<void*>(buf));
  op->len = len;
  return op;
}

// Why s cannot receive now, or 0.
int RecvRefusal(const Sock& s) {
  // A UDP socket needs a local port before it can receive, from bind, connect or a first sendto; a
  // fresh one gets kWsaeInval.
  if (s.udp) return s.bound ? (s.rdShut ? kWsaeShutdown : 0) : kWsaeInval;
  if (!s.connected) return kWsaeNotConn;
  return s.rdShut ? kWsaeShutdown : 0;
}

// Why s cannot send now (to an address, for UDP), or 0.
int SendRefusal(const Sock& s, bool hasTo) {
  if (s.wrShut) return kWsaeShutdown;
  if (s.udp) return hasTo || s.connected ? 0 : kWsaeNotConn;
  return s.connected ? 0 : kWsaeNotConn;
}

SocketHandle Create(int af, int type, int protocol) {
  Layer& g = G();
  std::lock_guard lk(g.mu);
  if (g.startups == 0) return FailAs(kInvalidSocket, kWsaNotInitialised);
  if (af != kAfInet) return FailAs(kInvalidSocket, kWsaeAfNoSupport);
  const bool tcp = type == kSockStream && (protocol == kIpprotoTcp || protocol == 0);
  const bool udp = type == kSockDgram && (protocol == kIpprotoUdp || protocol == 0);
  if (!tcp && !udp) return FailAs(kInvalidSocket, kWsaeProtoNoSupport);
  // Non-blocking is essential: socket calls run with mu held, and one that blocked would stop the
  // whole layer.
  const int fd = ::socket(AF_INET, (udp ? SOCK_DGRAM : SOCK_STREAM) | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return FailAs(kInvalidSocket, FromErrno(errno));
  return Register(fd, udp);
}

bool IsDigitIn(char c, int base, int* value) {
  int v = -1;
  if (c >= '0' && c <= '9') v = c - '0';
  else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
  if (v < 0 || v >= base) return false;
  *value = v;
  return true;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

int WSAStartup() {
  Layer& g = G();
  // lifeMu is taken before mu, here and in WSACleanup, and is held there through the thread's
  // join, so a new startup cannot replace wakeFd or the thread while the old one is still leaving.
  std::lock_guard life(g.lifeMu);
  std::lock_guard lk(g.mu);
  // Only the first startup makes the eventfd and the thread. The thread locks mu before it uses
  // the descriptor, so it waits until this function is done. A failed eventfd leaves the count at
  // 0.
  if (g.startups == 0) {
    g.wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (g.wakeFd < 0) return kWsaeMFile;
    g.stopping = false;
    g.io = std::thread(IoLoop);
  }
  ++g.startups;
  return 0;
}

int WSACleanup() {
  Layer& g = G();
  std::lock_guard life(g.lifeMu);
  std::unique_lock lk(g.mu);
  if (g.startups == 0) return Fail(kWsaNotInitialised);
  if (--g.startups > 0) return 0;
  for (const auto& [h, s] : g.socks) CloseLocked(*s);
  g.socks.clear();
  g.stopping = true;
  Wake();
  // The I/O thread needs mu to see stopping and close the descriptors, so joining with it held
  // would deadlock. wakeFd is closed after the join, when nothing polls it.
  lk.unlock();
  g.io.join();
  ::close(g.wakeFd);
  g.wakeFd = -1;
  return 0;
}

int WSAGetLastError() { return t_lastError; }
void WSASetLastError(int error) { t_lastError = error; }

WSAEVENT WSACreateEvent() { return new EventObject; }

bool WSAResetEvent(WSAEVENT event) {
  if (!event) return FailAs(false, kWsaInvalidHandle);
  SetEventObject(event, false);
  return true;
}

bool WSASetEvent(WSAEVENT event) {
  if (!event) return FailAs(false, kWsaInvalidHandle);
  SetEventObject(event, true);
  return true;
}

bool WSACloseEvent(WSAEVENT event) {
  if (!event) return FailAs(false, kWsaInvalidHandle);
  // Complete signals hEvent through this pointer, so no operation using the event may still be
  // pending.
  delete Ev(event);
  return true;
}

bool WSAWaitForEvent(WSAEVENT event, std::uint32_t ms) {
  if (!event) return FailAs(false, kWsaInvalidHandle);
  EventObject& e = *Ev(event);
  std::unique_lock lk(e.m);
  const auto set = [&] { return e.set; };
  if (ms == kInfinite) {
    e.cv.wait(lk, set);
    return true;
  }
  // With ms 0 this only tests the state. A time-out returns false and leaves the last error alone.
  return e.cv.wait_for(lk, std::chrono::milliseconds(ms), set);
}

SocketHandle WSASocketW(int af, int type, int protocol) { return Create(af, type, protocol); }
SocketHandle socket(int af, int type, int protocol) { return Create(af, type, protocol); }

int setsockopt(SocketHandle h, SockOpt option, std::uint32_t value) {
  std::lock_guard lk(G().mu);
  const auto s = Find(h);
  if (!s) return kSocketError;
  int v = static_cast<int>(value);
  switch (option) {
    case SockOpt::TcpNoDelay:
      if (s->udp) return Fail(kWsaeNoProtoOpt);
      v = value != 0;
      return ::setsockopt(s->fd, IPPROTO_TCP, TCP_NODELAY, &v, sizeof v) == 0 ? 0 : Fail(FromErrno(errno));
    case SockOpt::RcvBuf:  // the system may grant less, as Linux caps it silently
      return ::setsockopt(s->fd, SOL_SOCKET, SO_RCVBUF, &v, sizeof v) == 0 ? 0 : Fail(FromErrno(errno));
    case SockOpt::RcvTimeo: s->rcvTimeoutMs = value; return 0;
    case SockOpt::SndTimeo: s->sndTimeoutMs = value; return 0;
    case SockOpt::ReuseAddr:
      v = value != 0;
      return ::setsockopt(s->fd, SOL_SOCKET, SO_REUSEADDR, &v, sizeof v) == 0 ? 0 : Fail(FromErrno(errno));
  }
  return Fail(kWsaeNoProtoOpt);
}

int connect(SocketHandle h, const Ipv4Endpoint& to) {
  std::unique_lock lk(G().mu);
  const auto s = Find(h);
  if (!s) return kSocketError;
  if (s->listening) return Fail(kWsaeInval);
  if (s->connecting) return Fail(kWsaeAlready);
  // A UDP socket may connect again to change its default peer; a stream may not.
  if (s->connected && !s->udp) return Fail(kWsaeIsConn);
  if (!IsLoopback(to)) return Fail(kWsaeNetUnreach);
  const sockaddr_in sa = ToSockaddr(to);
  if (::connect(s->fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0) {
    s->bound = s->connected = true;
    return 0;
  }
  if (errno != EINPROGRESS) return Fail(FromErrno(errno));
  s->connecting = true;
  const Waiter w = Block(lk, *s, s->tx, NewOp(OpKind::Connect), 0);
  // RunTx clears this on a normal finish, but closesocket completes the operation without going
  // through RunTx.
  s->connecting = false;
  return w.error ? Fail(w.error) : 0;
}

int send(SocketHandle h, const void* buf, int len, int flags) {
  std::unique_lock lk(G().mu);
  const auto s = Find(h);
  if (!s) return kSocketError;
  // Checked before NewOp, where a negative len would turn into a huge size. A null buffer is
  // accepted for an empty send.
  if (len < 0 || (!buf && len > 0)) return Fail(kWsaeFault);
  if (const int refusal = SendRefusal(*s, false)) return Fail(refusal);
  const Waiter w = Block(lk, *s, s->tx, NewOp(OpKind::Send, buf, len), s->sndTimeoutMs);
  return w.error ? Fail(w.error) : static_cast<int>(w.bytes);
}

int sendto(SocketHandle h, const void* buf, int len, int flags, const Ipv4Endpoint& to) {
  std::unique_lock lk(G().mu);
  const auto s = Find(h);
  if (!s) return kSocketError;
  if (len < 0 || (!buf && len > 0)) return Fail(kWsaeFault);
  if (const int refusal = SendRefusal(*s, true)) return Fail(refusal);
  if (s->udp && !IsLoopback(to)) return Fail(kWsaeNetUnreach);
  auto op = NewOp(OpKind::Send, buf, len);
  op->hasTo = s->udp;  // a connected stream ignores the address, as Winsock does
  op->to = ToSockaddr(to);
  const Waiter w = Block(lk, *s, s->tx, std::move(op), s->sndTimeoutMs);
  return w.error ? Fail(w.error) : static_cast<int>(w.bytes);
}

int recv(SocketHandle h, void* buf, int len, int flags) {
  std::unique_lock lk(G().mu);
  const auto s = Find(h);
  if (!s) return kSocketError;
  if (len < 0 || (!buf && len > 0)) return Fail(kWsaeFault);
  if (const int refusal = RecvRefusal(*s)) return Fail(refusal);
  auto op = NewOp(OpKind::Recv, buf, len);
  op->waitAll = (flags & kMsgWaitAll) && !s->udp;
  const Waiter w = Block(lk, *s, s->rx, std::move(op), s->rcvTimeoutMs);
  return w.error ? Fail(w.error) : static_cast<int>(w.bytes);
}

int recvfrom(SocketHandle h, void* buf, int len, int flags, Ipv4Endpoint* from) {
  std::unique_lock lk(G().mu);
  const auto s = Find(h);
  if (!s) return kSocketError;
  if (len < 0 || (!buf && len > 0)) return Fail(kWsaeFault);
  if (const int refusal = RecvRefusal(*s)) return Fail(refusal);
  const Waiter w = Block(lk, *s, s->rx, NewOp(OpKind::Recv, buf, len), s->rcvTimeoutMs);
  // A cut-off datagram still has a known sender. A receive that timed out has none, so w.done is
  // false and from stays as it was.
  if (from && s->udp && w.done && (w.error == 0 || w.error == kWsaeMsgSize)) *from = FromSockaddr(w.from);
  return w.error ? Fail(w.error) : static_cast<int>(w.bytes);
}

int WSARecv(SocketHandle h, WSABUF* buffer, DWORD* flags, WSAOVERLAPPED* ov) {
  return WSARecvFrom(h, buffer, flags, nullptr, nullptr, ov);
}

int WSARecvFrom(SocketHandle h, WSABUF* buffer, DWORD* flags, SOCKADDR_IN* from, int* fromLen, WSAOVERLAPPED* ov) {
  std::lock_guard lk(G().mu);
  const auto s = Find(h);
  if (!s) return kSocketError;
  if (!buffer || !flags || !ov) return Fail(kWsaeFault);
  if (const int refusal = RecvRefusal(*s)) return Fail(refusal);
  auto op = NewOp(OpKind::Recv, buffer->buf, buffer->len);
  op->waitAll = (*flags & kMsgWaitAll) && !s->udp;
  op->ov = ov;
  if (s->udp) {
    op->fromOut = from;
    op->fromLenOut = fromLen;
  }
  return Post(*s, s->rx, std::move(op));
}

int WSASend(SocketHandle h, WSABUF* buffer, DWORD flags, WSAOVERLAPPED* ov) {
  std::lock_guard lk(G().mu);
  const auto s = Find(h);
  if (!s) return kSocketError;
  if (!buffer || !ov) return Fail(kWsaeFault);
  if (const int refusal = SendRefusal(*s, false)) return Fail(refusal);
  auto op = NewOp(OpKind::Send, buffer->buf, buffer->len);
  op->ov = ov;
  return Post(*s, s->tx, std::move(op));
}

bool WSAGetOverlappedResult(SocketHandle h, WSAOVERLAPPED* ov, DWORD* bytes, bool wait, DWORD* flags) {
  {
    // Held only for the lookup: waiting below with mu held would keep the I/O thread from
    // completing the operation.
    std::lock_guard lk(G().mu);
    if (!Find(h)) return false;
  }
  if (!ov || !bytes || !flags) return FailAs(false, kWsaeFault);
  ULONG_PTR status = Status(ov).load(std::memory_order_acquire);
  // The status decides, not the event, which others may set or reset; hence the second look after
  // each wait.
  while (status == kPending) {
    if (!wait) return FailAs(false, kWsaIoIncomplete);
    if (!ov->hEvent) return FailAs(false, kWsaInvalidHandle);
    WSAWaitForEvent(ov->hEvent, kInfinite);
    status = Status(ov).load(std::memory_order_acquire);
  }
  *bytes = static_cast<DWORD>(ov->InternalHigh);
  *flags = 0;
  if (status != 0) return FailAs(false, static_cast<int>(status));
  return true;
}

int CancelIoEx(SocketHandle h, WSAOVERLAPPED* ov) {
  std::lock_guard lk(G().mu);
  const auto s = Find(h);
  if (!s) return kSocketError;
  bool found = false;
  for (OpQueue* q : {&s->rx, &s->tx}) {
    for (auto it = q->begin(); it != q->end();) {
      // Blocking calls have no record and are passed over, even when ov is null.
      if ((*it)->ov && (!ov || (*it)->ov == ov)) {
        std::unique_ptr<Op> op = std::move(*it);
        it = q->erase(it);
        Complete(std::move(op), kWsaOperationAborted);
        found = true;
      } else {
        ++it;
      }
    }
  }
  Wake();
  return found ? 0 : Fail(kErrorNotFound);
}

int shutdown(SocketHandle h, int how) {
  std::lock_guard lk(G().mu);
  const auto s = Find(h);
  if (!s) return kSocketError;
  if (how < kSdReceive || how > kSdBoth) return Fail(kWsaeInval);
  if (!s->connected) return Fail(kWsaeNotConn);
  // Receives already posted stay posted until closesocket, as on Windows;
  // only the sending side tells the peer (FIN).
  if (how != kSdSend) s->rdShut = true;
  if (how != kSdReceive) {
    s->wrShut = true;
    if (!s->udp) ::shutdown(s->fd, SHUT_WR);
  }
  Wake();  // the I/O thread stops watching what no longer runs
  return 0;
}

int closesocket(SocketHandle h) {
  Layer& g = G();
  std::lock_guard lk(g.mu);
  const auto s = Find(h);
  if (!s) return kSocketError;
  // s still holds a reference, so the Sock survives its removal. From here on the handle is
  // unknown, though the descriptor is closed later by the I/O thread.
  g.socks.erase(h);
  CloseLocked(*s);
  return 0;
}

int bind(SocketHandle h, const Ipv4Endpoint& local) {
  std::lock_guard lk(G().mu);
  const auto s = Find(h);
  if (!s) return kSocketError;
  const sockaddr_in sa = ToSockaddr(local);
  if (::bind(s->fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) return Fail(FromErrno(errno));
  s->bound = true;
  return 0;
}

int listen(SocketHandle h, int backlog) {
  std::lock_guard lk(G().mu);
  const auto s = Find(h);
  if (!s) return kSocketError;
  if (s->udp) return Fail(kWsaeProtoNoSupport);
  if (::listen(s->fd, backlog) != 0) return Fail(FromErrno(errno));
  s->bound = s->listening = true;
  return 0;
}

SocketHandle accept(SocketHandle h, Ipv4Endpoint* peer) {
  std::unique_lock lk(G().mu);
  const auto s = Find(h);
  if (!s) return kInvalidSocket;
  if (!s->listening) return FailAs(kInvalidSocket, kWsaeInval);
  const Waiter w = Block(lk, *s, s->rx, NewOp(OpKind::Accept), 0);
  if (w.error) return FailAs(kInvalidSocket, w.error);
  if (peer) *peer = FromSockaddr(w.from);
  return w.accepted;
}

int getsockname(SocketHandle h, Ipv4Endpoint* local) {
  std::lock_guard lk(G().mu);
  const auto s = Find(h);
  if (!s) return kSocketError;
  // The kernel would answer with address and port 0 for an unbound socket; Winsock fails instead.
  if (!s->bound) return Fail(kWsaeInval);
  sockaddr_in sa{};
  socklen_t n = sizeof sa;
  if (::getsockname(s->fd, reinterpret_cast<sockaddr*>(&sa), &n) != 0) return Fail(FromErrno(errno));
  *local = FromSockaddr(sa);
  return 0;
}

// Winsock's reading: each part as strtoul(base 0) reads it, but starting
// with a digit; the text ends at its end or at any white space.
std::uint32_t inet_addr(const char* text) {
  if (!text) return FailAs(kInaddrNone, kWsaeFault);
  if (text[0] == ' ' && text[1] == '\0') return 0;
  std::uint64_t part[4] = {};
  const char* p = text;
  int last = 0;
  for (;; ++last) {
    if (last == 4) return kInaddrNone;
    int base = 10;
    int digit;
    if (!IsDigitIn(*p, 10, &digit)) return kInaddrNone;
    // "0x1F" is hex and "010" is octal 8. "0x" without a hex digit is taken as octal, reads 0 and
    // fails at the x.
    if (p[0] == '0') base = (p[1] == 'x' || p[1] == 'X') && IsDigitIn(p[2], 16, &digit) ? 16 : 8;
    if (base == 16) p += 2;
    std::uint64_t v = 0;
    // Capped at 32 bits so that a long run of digits cannot wrap round to a small, valid-looking
    // value.
    for (; IsDigitIn(*p, base, &digit); ++p) v = std::min<std::uint64_t>(v * base + digit, 0xFFFFFFFFull);
    part[last] = v;
    if (*p == '\0' || IsSpace(*p)) break;
    if (*p != '.') return kInaddrNone;
    ++p;
  }
  // The last part fills the bytes that remain.
  switch (last) {
    // Each case splits one part and falls through to the next. "127.1" enters at case 1: part[1] =
    // 1 gives part[2] = 1 and part[1] = 0, then part[3] = 1 and part[2] = 0, which is 127.0.0.1.
    case 0:
      part[1] = part[0] & 0xFFFFFF;
      part[0] >>= 24;
      [[fallthrough]];
    case 1:
      part[2] = part[1] & 0xFFFF;
      part[1] >>= 16;
      [[fallthrough]];
    case 2:
      part[3] = part[2] & 0xFF;
      part[2] >>= 8;
  }
  std::uint32_t addr = 0;
  for (int i = 0; i < 4; ++i) {
    // Catches parts too large for their place: in "1.16777216" the shift by 16 leaves part[1] at
    // 256.
    if (part[i] > 255) return kInaddrNone;
    addr |= static_cast<std::uint32_t>(part[i]) << (8 * i);  // network order in memory
  }
  return addr;
}

int SystemResolver(const char* host, const char* service, Ipv4Endpoint* out) {
  {
    std::lock_guard lk(G().mu);
    if (G().startups == 0) return kWsaNotInitialised;
  }
  // Numeric hosts only: a test never sends a real name query.
  addrinfo hints{};
  hints.ai_flags = AI_NUMERICHOST;
  addrinfo* found = nullptr;
  // On failure there is no list, so the early returns have nothing to free.
  switch (::getaddrinfo(host, service, &hints, &found)) {
    case 0: break;
    case EAI_NONAME:
    case EAI_NODATA: return kWsaHostNotFound;
    case EAI_AGAIN: return kWsaTryAgain;
    case EAI_SERVICE: return kWsaTypeNotFound;
    default: return kWsaNoRecovery;
  }
  // Stays when the host is numeric but not IPv4, such as "::1".
  int rc = kWsaNoData;
  for (const addrinfo* p = found; p; p = p->ai_next) {
    if (p->ai_family == AF_INET && p->ai_addrlen >= sizeof(sockaddr_in)) {
      *out = FromSockaddr(*reinterpret_cast<const sockaddr_in*>(p->ai_addr));
      rc = 0;
      break;
    }
  }
  ::freeaddrinfo(found);
  return rc;
}

}  // namespace net
