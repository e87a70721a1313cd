// The socket layer natively: a stand-in for Winsock on POSIX sockets.
//
// Every socket is a non-blocking descriptor behind a never-reused handle.
// Each operation, overlapped or blocking, is queued on its socket (receives
// and accepts on rx, sends and the connect on tx) and is run in queue order,
// as far as the descriptor allows without blocking: at once by the caller,
// then by the one I/O thread, which waits in epoll for the descriptors'
// readiness (edge-triggered, registered once; writability only while a send
// or connect waits for it), so that posting never has to wake it.
// Each socket has its own lock, never held across a system call: one thread
// at a time runs a queue, and another that finds it running asks it for one
// more pass. A blocking caller waits on a condition of its own.
// An overlapped operation completes into its record (Internal: the status,
// InternalHigh: the byte count) and signals the record's event.
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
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

#include "platform/sockaddr_ipv4.h"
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

sockaddr_in ToSockaddr(const Ipv4Endpoint& e) { return SystemSockaddr<sockaddr_in>(e, AF_INET); }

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
  std::condition_variable cv;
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

// One queue and who runs it.
struct Lane {
  OpQueue q;
  bool running = false;  // a thread is in RunLane for it
  bool again = false;    // asked for one more pass meanwhile
};

struct Sock {
  Sock(SocketHandle h, int f, bool u) : handle(h), fd(f), udp(u) {}
  const SocketHandle handle;
  const int fd;
  const bool udp;
  std::mutex mu;  // everything below
  bool bound = false, listening = false, connected = false, connecting = false;
  bool rdShut = false, wrShut = false;
  bool closed = false;
  int rxError = 0;  // a failed TCP connection fails every later receive too
  std::atomic<std::uint32_t> rcvTimeoutMs{0}, sndTimeoutMs{0};
  Lane rx, tx;
  bool outArmed = false;  // epoll watches writability too; changed by the tx lane's runner only
  int callsInFlight = 0;  // system calls on the descriptor made for an operation
  int pausers = 0;        // threads waiting for callsInFlight to reach 0; no new call starts
  std::condition_variable quiet;
};

struct Layer {
  std::mutex lifeMu;  // serialises Startup and Cleanup
  std::mutex mu;      // startups, socks, the descriptors below
  int startups = 0;
  std::map<SocketHandle, std::shared_ptr<Sock>> socks;
  std::atomic<SocketHandle> nextHandle{0x100};
  int epollFd = -1;
  int stopFd = -1;  // wakes the I/O thread to end it
  std::thread io;
};

constexpr std::uint64_t kStopToken = 0;  // no handle is 0

// Never destroyed: sockets may be in use while the process exits.
Layer& G() {
  static Layer* layer = new Layer;
  return *layer;
}

SocketHandle NextHandle() { return G().nextHandle.fetch_add(4, std::memory_order_relaxed); }

bool Watch(int op, int fd, SocketHandle h, bool out) {
  epoll_event ev{};
  ev.events = EPOLLIN | EPOLLET | (out ? EPOLLOUT : 0u);
  ev.data.u64 = h;
  return ::epoll_ctl(G().epollFd, op, fd, &ev) == 0;
}

// A new descriptor under a new handle, watched by the I/O thread.
SocketHandle Register(int fd, bool udp, bool connected) {
  const SocketHandle h = NextHandle();
  if (!Watch(EPOLL_CTL_ADD, fd, h, false)) {
    const int error = FromErrno(errno);
    ::close(fd);
    return FailAs(kInvalidSocket, error);
  }
  auto s = std::make_shared<Sock>(h, fd, udp);
  s->bound = s->connected = connected;
  Layer& g = G();
  std::lock_guard lk(g.mu);
  g.socks.emplace(h, std::move(s));
  return h;
}

// The socket of h, or null with the last error set.
std::shared_ptr<Sock> Find(SocketHandle h) {
  Layer& g = G();
  std::lock_guard lk(g.mu);
  if (g.startups == 0) return FailAs(std::shared_ptr<Sock>(), kWsaNotInitialised);
  const auto it = g.socks.find(h);
  if (it == g.socks.end()) return FailAs(std::shared_ptr<Sock>(), kWsaeNotSock);
  return it->second;
}

// Under the socket's lock.
void Complete(std::unique_ptr<Op> op, int error) {
  if (Waiter* w = op->waiter) {
    w->done = true;
    w->error = error;
    w->bytes = op->done;
    w->from = op->from;
    w->accepted = op->accepted;
    w->cv.notify_one();
    return;
  }
  WSAOVERLAPPED* ov = op->ov;
  ov->InternalHigh = op->done;
  if (op->fromOut) {
    *op->fromOut = SOCKADDR_IN{AF_INET, op->from.sin_port, {op->from.sin_addr.s_addr}, {}};
    if (op->fromLenOut) *op->fromLenOut = sizeof(SOCKADDR_IN);
  }
  const WSAEVENT event = ov->hEvent;
  Status(ov).store(static_cast<ULONG_PTR>(error), std::memory_order_release);
  if (event) SetEventObject(event, true);
}

void CompleteFront(OpQueue& q, int error) {
  std::unique_ptr<Op> op = std::move(q.front());
  q.pop_front();
  Complete(std::move(op), error);
}

using Lock = std::unique_lock<std::mutex>;

// Runs call (a system call on the front operation) with the lock released;
// false when no call may start now (closing, or someone waits for quiet).
template <class Call>
bool Unlocked(Sock& s, Lock& lk, Call call) {
  if (s.closed || s.pausers > 0) return false;
  ++s.callsInFlight;
  lk.unlock();
  call();
  lk.lock();
  if (--s.callsInFlight == 0 && s.pausers > 0) s.quiet.notify_all();
  return true;
}

// One step of the receive queue: false when it cannot go on now.
// After a shutdown of the receiving side receives wait for closesocket.
bool StepRx(Sock& s, Lock& lk) {
  if (s.rx.q.empty() || s.rdShut) return false;
  Op& op = *s.rx.q.front();
  int error = 0;
  if (op.kind == OpKind::Accept) {
    int fd = -1, err = 0;
    if (!Unlocked(s, lk, [&] {
          socklen_t n = sizeof op.from;
          fd = ::accept4(s.fd, reinterpret_cast<sockaddr*>(&op.from), &n, SOCK_NONBLOCK | SOCK_CLOEXEC);
          err = errno;
          if (fd >= 0) {
            op.accepted = Register(fd, false, true);
            if (op.accepted == kInvalidSocket) err = t_lastError;
          }
        })) {
      return false;
    }
    if (fd < 0 && WouldBlock(err)) return false;
    if (fd < 0) error = FromErrno(err);
    else if (op.accepted == kInvalidSocket) error = err;
  } else if (s.rxError) {
    error = s.rxError;
  } else if (s.udp) {
    // One datagram per operation; MSG_TRUNC tells its real length.
    ssize_t r = 0;
    int err = 0;
    if (!Unlocked(s, lk, [&] {
          socklen_t n = sizeof op.from;
          r = ::recvfrom(s.fd, op.buf, op.len, MSG_TRUNC, reinterpret_cast<sockaddr*>(&op.from), &n);
          err = errno;
        })) {
      return false;
    }
    if (r < 0) {
      if (WouldBlock(err)) return false;
      error = err == ECONNREFUSED ? kWsaeConnReset : FromErrno(err);
    } else {
      op.done = std::min(static_cast<std::size_t>(r), op.len);
      if (static_cast<std::size_t>(r) > op.len) error = kWsaeMsgSize;
    }
  } else {
    ssize_t r = 0;
    int err = 0;
    if (op.done < op.len && !Unlocked(s, lk, [&] {
          r = ::recv(s.fd, op.buf + op.done, op.len - op.done, 0);
          err = errno;
        })) {
      return false;
    }
    if (r < 0) {
      if (WouldBlock(err)) return false;
      error = s.rxError = FromErrno(err);
    } else {
      op.done += static_cast<std::size_t>(r);
      // r == 0 is the end of the stream: complete with what came.
      if (r > 0 && op.waitAll && op.done < op.len) return true;
    }
  }
  CompleteFront(s.rx.q, error);
  return true;
}

// Writability is watched only while a send or the connect waits for it;
// only the tx lane's runner changes that. False when no call may start now.
bool SetOutWatch(Sock& s, Lock& lk, bool out) {
  if (!Unlocked(s, lk, [&] { Watch(EPOLL_CTL_MOD, s.fd, s.handle, out); })) return false;
  s.outArmed = out;
  return true;
}

// One step of the send queue (sends and the connect): false when it cannot go on now.
bool StepTx(Sock& s, Lock& lk) {
  if (s.tx.q.empty()) {
    if (s.outArmed) SetOutWatch(s, lk, false);
    return false;
  }
  Op& op = *s.tx.q.front();
  int error = 0;
  bool blocked = false;
  if (op.kind == OpKind::Connect) {
    int soError = 0;
    bool ready = false;
    if (!Unlocked(s, lk, [&] {
          pollfd p{s.fd, POLLOUT, 0};
          ready = ::poll(&p, 1, 0) == 1;
          socklen_t n = sizeof soError;
          if (ready) ::getsockopt(s.fd, SOL_SOCKET, SO_ERROR, &soError, &n);
        })) {
      return false;
    }
    if (!ready) {
      blocked = true;
    } else {
      s.connecting = false;
      if (soError) error = FromErrno(soError);
      else s.bound = s.connected = true;
    }
  } else {
    ssize_t r = 0;
    int err = 0;
    if (!Unlocked(s, lk, [&] {
          const sockaddr* to = op.hasTo ? reinterpret_cast<const sockaddr*>(&op.to) : nullptr;
          r = ::sendto(s.fd, op.buf + op.done, op.len - op.done, MSG_NOSIGNAL, to, op.hasTo ? sizeof op.to : 0);
          err = errno;
        })) {
      return false;
    }
    if (r < 0) {
      if (WouldBlock(err)) blocked = true;
      else error = err == EPIPE ? (s.wrShut ? kWsaeShutdown : kWsaeConnReset) : FromErrno(err);
    } else {
      op.done = s.udp ? op.len : op.done + static_cast<std::size_t>(r);
      if (op.done < op.len) return true;
      s.bound = true;  // a first sendto gives a UDP socket its port
    }
  }
  if (blocked) {
    // Arming looks at the descriptor's state again: a readiness that came
    // meanwhile is reported, and the next pass tries once more.
    if (!s.outArmed) return SetOutWatch(s, lk, true);
    return false;
  }
  CompleteFront(s.tx.q, error);
  return true;
}

// Runs a queue in order as far as the descriptor allows without blocking.
void RunLane(Sock& s, Lane& lane, Lock& lk) {
  if (lane.running) {
    lane.again = true;
    return;
  }
  lane.running = true;
  for (;;) {
    lane.again = false;
    const bool progressed = &lane == &s.rx ? StepRx(s, lk) : StepTx(s, lk);
    if (!progressed && !lane.again) break;
  }
  lane.running = false;
}

void Run(Sock& s, Lock& lk) {
  RunLane(s, s.rx, lk);
  RunLane(s, s.tx, lk);
}

// Until Resume, no system call runs on s: its queues may be changed.
void Pause(Sock& s, Lock& lk) {
  ++s.pausers;
  s.quiet.wait(lk, [&] { return s.callsInFlight == 0; });
}
void Resume(Sock& s, Lock& lk) {
  if (--s.pausers > 0) return;
  s.quiet.notify_all();
  if (!s.closed) Run(s, lk);
}

// A system call of the caller's own (not an operation's), after any pause;
// false when the socket is closed.
template <class Call>
bool CallerCall(Sock& s, Lock& lk, Call call) {
  s.quiet.wait(lk, [&] { return s.pausers == 0 || s.closed; });
  return Unlocked(s, lk, call);
}

// The same for the calls that need no state of the socket.
template <class Call>
bool OnDescriptor(Sock& s, Call call) {
  Lock lk(s.mu);
  return CallerCall(s, lk, call);
}

void IoLoop() {
  Layer& g = G();
  epoll_event events[64];
  for (;;) {
    const int n = ::epoll_wait(g.epollFd, events, 64, -1);
    for (int i = 0; i < n; ++i) {
      if (events[i].data.u64 == kStopToken) return;
      std::shared_ptr<Sock> s;
      {
        std::lock_guard lk(g.mu);
        const auto it = g.socks.find(static_cast<SocketHandle>(events[i].data.u64));
        if (it != g.socks.end()) s = it->second;
      }
      if (!s) continue;
      Lock lk(s->mu);
      Run(*s, lk);
    }
  }
}

// Ends every operation of s, then closes its descriptor (which also takes
// it out of epoll); no system call runs on it from then on.
void CloseSock(Sock& s) {
  Lock lk(s.mu);
  if (s.closed) return;
  s.closed = true;
  Pause(s, lk);
  for (Lane* lane : {&s.rx, &s.tx}) {
    while (!lane->q.empty()) CompleteFront(lane->q, lane->q.front()->waiter ? kWsaeIntr : kWsaOperationAborted);
  }
  --s.pausers;
  s.quiet.notify_all();
  lk.unlock();
  ::close(s.fd);
}

// Queues an overlapped operation: 0 when it completed at once with success.
int Post(Sock& s, Lock& lk, Lane& lane, std::unique_ptr<Op> op) {
  WSAOVERLAPPED* ov = op->ov;
  ov->InternalHigh = 0;
  Status(ov).store(kPending, std::memory_order_relaxed);
  if (ov->hEvent) SetEventObject(ov->hEvent, false);
  lane.q.push_back(std::move(op));
  RunLane(s, lane, lk);
  const ULONG_PTR status = Status(ov).load(std::memory_order_relaxed);
  if (status == kPending) return Fail(kWsaIoPending);
  return status == 0 ? 0 : Fail(static_cast<int>(status));
}

// Queues a blocking call's operation and waits for it, at most timeoutMs
// (0: no limit); a timed-out operation is withdrawn.
int Block(Sock& s, Lock& lk, Lane& lane, std::unique_ptr<Op> op, std::uint32_t timeoutMs, Waiter& w) {
  op->waiter = &w;
  const Op* raw = op.get();
  lane.q.push_back(std::move(op));
  RunLane(s, lane, lk);
  if (w.done) return w.error;
  const auto done = [&] { return w.done; };
  if (timeoutMs == 0) {
    w.cv.wait(lk, done);
  } else if (!w.cv.wait_for(lk, std::chrono::milliseconds(timeoutMs), done)) {
    Pause(s, lk);
    if (!w.done) {
      std::erase_if(lane.q, [&](const std::unique_ptr<Op>& p) { return p.get() == raw; });
      w.error = kWsaeTimedOut;
      w.done = true;
    }
    Resume(s, lk);
  }
  return w.error;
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
  {
    std::lock_guard lk(G().mu);
    if (G().startups == 0) return FailAs(kInvalidSocket, kWsaNotInitialised);
  }
  if (af != kAfInet) return FailAs(kInvalidSocket, kWsaeAfNoSupport);
  const bool tcp = type == kSockStream && (protocol == kIpprotoTcp || protocol == 0);
  const bool udp = type == kSockDgram && (protocol == kIpprotoUdp || protocol == 0);
  if (!tcp && !udp) return FailAs(kInvalidSocket, kWsaeProtoNoSupport);
  const int fd = ::socket(AF_INET, (udp ? SOCK_DGRAM : SOCK_STREAM) | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return FailAs(kInvalidSocket, FromErrno(errno));
  return Register(fd, udp, false);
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
  std::lock_guard life(g.lifeMu);
  std::lock_guard lk(g.mu);
  if (g.startups == 0) {
    g.epollFd = ::epoll_create1(EPOLL_CLOEXEC);
    g.stopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = kStopToken;
    if (g.epollFd < 0 || g.stopFd < 0 || ::epoll_ctl(g.epollFd, EPOLL_CTL_ADD, g.stopFd, &ev) != 0) {
      for (int* fd : {&g.epollFd, &g.stopFd}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
      }
      return kWsaeMFile;
    }
    g.io = std::thread(IoLoop);
  }
  ++g.startups;
  return 0;
}

int WSACleanup() {
  Layer& g = G();
  std::lock_guard life(g.lifeMu);
  std::map<SocketHandle, std::shared_ptr<Sock>> left;
  {
    std::lock_guard lk(g.mu);
    if (g.startups == 0) return Fail(kWsaNotInitialised);
    if (--g.startups > 0) return 0;
    left.swap(g.socks);
  }
  for (const auto& [h, s] : left) CloseSock(*s);
  const std::uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(g.stopFd, &one, sizeof one);
  g.io.join();
  ::close(g.epollFd);
  ::close(g.stopFd);
  g.epollFd = g.stopFd = -1;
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
  const auto s = Find(h);
  if (!s) return kSocketError;
  int level = SOL_SOCKET, name = 0;
  int v = static_cast<int>(value);
  switch (option) {
    case SockOpt::TCPNoDelay:
      if (s->udp) return Fail(kWsaeNoProtoOpt);
      level = IPPROTO_TCP;
      name = TCP_NODELAY;
      v = value != 0;
      break;
    case SockOpt::RcvBuf: name = SO_RCVBUF; break;  // the system may grant less, as Linux caps it silently
    case SockOpt::RcvTimeo: s->rcvTimeoutMs = value; return 0;
    case SockOpt::SndTimeo: s->sndTimeoutMs = value; return 0;
    case SockOpt::ReuseAddr:
      name = SO_REUSEADDR;
      v = value != 0;
      break;
    default: return Fail(kWsaeNoProtoOpt);
  }
  int rc = 0, err = 0;
  if (!OnDescriptor(*s, [&] {
        rc = ::setsockopt(s->fd, level, name, &v, sizeof v);
        err = errno;
      })) {
    return Fail(kWsaeNotSock);
  }
  return rc == 0 ? 0 : Fail(FromErrno(err));
}

int connect(SocketHandle h, const Ipv4Endpoint& to) {
  const auto s = Find(h);
  if (!s) return kSocketError;
  Lock lk(s->mu);
  if (s->closed) return Fail(kWsaeNotSock);
  if (s->listening) return Fail(kWsaeInval);
  if (s->connecting) return Fail(kWsaeAlready);
  if (s->connected && !s->udp) return Fail(kWsaeIsConn);
  if (!IsLoopback(to)) return Fail(kWsaeNetUnreach);
  s->connecting = true;
  const sockaddr_in sa = ToSockaddr(to);
  int rc = 0, err = 0;
  if (!CallerCall(*s, lk, [&] {
        rc = ::connect(s->fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
        err = errno;
      })) {
    s->connecting = false;
    return Fail(kWsaeIntr);
  }
  if (rc == 0 || err != EINPROGRESS) {
    s->connecting = false;
    if (rc != 0) return Fail(FromErrno(err));
    s->bound = s->connected = true;
    return 0;
  }
  Waiter w;
  const int error = Block(*s, lk, s->tx, NewOp(OpKind::Connect), 0, w);
  s->connecting = false;
  return error ? Fail(error) : 0;
}

namespace {

// A socket with its lock held; the lock ends before the reference does.
struct LockedSock {
  std::shared_ptr<Sock> s;
  Lock lk;
};

// The checks of a blocking send, sendto, recv or recvfrom, in Winsock's
// order: the handle, the buffer, the socket still open, then what refuses
// the transfer (refusal: 0 or its error). The socket, locked; none, with the
// last error set, when a check fails.
template <class Refusal>
LockedSock ForTransfer(SocketHandle h, const void* buf, int len, Refusal refusal) {
  LockedSock t{Find(h), Lock()};
  if (!t.s) return t;
  if (len < 0 || (!buf && len > 0)) return FailAs(LockedSock(), kWsaeFault);
  t.lk = Lock(t.s->mu);
  const int error = t.s->closed ? kWsaeNotSock : refusal(*t.s);
  if (error == 0) return t;
  t.lk.unlock();
  return FailAs(LockedSock(), error);
}

// A blocking send, sendto, recv or recvfrom on s, after its checks.
int Transfer(Sock& s, Lock& lk, Lane& lane, std::unique_ptr<Op> op, std::uint32_t timeoutMs, Ipv4Endpoint* from) {
  Waiter w;
  const int error = Block(s, lk, lane, std::move(op), timeoutMs, w);
  if (from && s.udp && (error == 0 || error == kWsaeMsgSize)) *from = FromSockaddr(w.from);
  return error ? Fail(error) : static_cast<int>(w.bytes);
}

}  // namespace

int send(SocketHandle h, const void* buf, int len, int flags) {
  auto [s, lk] = ForTransfer(h, buf, len, [](const Sock& k) { return SendRefusal(k, false); });
  if (!s) return kSocketError;
  return Transfer(*s, lk, s->tx, NewOp(OpKind::Send, buf, len), s->sndTimeoutMs, nullptr);
}

int sendto(SocketHandle h, const void* buf, int len, int flags, const Ipv4Endpoint& to) {
  auto [s, lk] = ForTransfer(h, buf, len, [](const Sock& k) { return SendRefusal(k, true); });
  if (!s) return kSocketError;
  if (s->udp && !IsLoopback(to)) return Fail(kWsaeNetUnreach);
  auto op = NewOp(OpKind::Send, buf, len);
  op->hasTo = s->udp;  // a connected stream ignores the address, as Winsock does
  op->to = ToSockaddr(to);
  return Transfer(*s, lk, s->tx, std::move(op), s->sndTimeoutMs, nullptr);
}

int recv(SocketHandle h, void* buf, int len, int flags) {
  auto [s, lk] = ForTransfer(h, buf, len, RecvRefusal);
  if (!s) return kSocketError;
  auto op = NewOp(OpKind::Recv, buf, len);
  op->waitAll = (flags & kMsgWaitAll) && !s->udp;
  return Transfer(*s, lk, s->rx, std::move(op), s->rcvTimeoutMs, nullptr);
}

int recvfrom(SocketHandle h, void* buf, int len, int flags, Ipv4Endpoint* from) {
  auto [s, lk] = ForTransfer(h, buf, len, RecvRefusal);
  if (!s) return kSocketError;
  return Transfer(*s, lk, s->rx, NewOp(OpKind::Recv, buf, len), s->rcvTimeoutMs, from);
}

int WSARecv(SocketHandle h, WSABUF* buffer, DWORD* flags, WSAOVERLAPPED* ov) {
  return WSARecvFrom(h, buffer, flags, nullptr, nullptr, ov);
}

int WSARecvFrom(SocketHandle h, WSABUF* buffer, DWORD* flags, SOCKADDR_IN* from, int* fromLen, WSAOVERLAPPED* ov) {
  const auto s = Find(h);
  if (!s) return kSocketError;
  if (!buffer || !flags || !ov) return Fail(kWsaeFault);
  Lock lk(s->mu);
  if (s->closed) return Fail(kWsaeNotSock);
  if (const int refusal = RecvRefusal(*s)) return Fail(refusal);
  auto op = NewOp(OpKind::Recv, buffer->buf, buffer->len);
  op->waitAll = (*flags & kMsgWaitAll) && !s->udp;
  op->ov = ov;
  if (s->udp) {
    op->fromOut = from;
    op->fromLenOut = fromLen;
  }
  return Post(*s, lk, s->rx, std::move(op));
}

int WSASend(SocketHandle h, WSABUF* buffer, DWORD flags, WSAOVERLAPPED* ov) {
  const auto s = Find(h);
  if (!s) return kSocketError;
  if (!buffer || !ov) return Fail(kWsaeFault);
  Lock lk(s->mu);
  if (s->closed) return Fail(kWsaeNotSock);
  if (const int refusal = SendRefusal(*s, false)) return Fail(refusal);
  auto op = NewOp(OpKind::Send, buffer->buf, buffer->len);
  op->ov = ov;
  return Post(*s, lk, s->tx, std::move(op));
}

bool WSAGetOverlappedResult(SocketHandle h, WSAOVERLAPPED* ov, DWORD* bytes, bool wait, DWORD* flags) {
  if (!Find(h)) return false;
  if (!ov || !bytes || !flags) return FailAs(false, kWsaeFault);
  ULONG_PTR status = Status(ov).load(std::memory_order_acquire);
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
  const auto s = Find(h);
  if (!s) return kSocketError;
  Lock lk(s->mu);
  if (s->closed) return Fail(kWsaeNotSock);
  Pause(*s, lk);
  bool found = false;
  for (Lane* lane : {&s->rx, &s->tx}) {
    for (auto it = lane->q.begin(); it != lane->q.end();) {
      if ((*it)->ov && (!ov || (*it)->ov == ov)) {
        std::unique_ptr<Op> op = std::move(*it);
        it = lane->q.erase(it);
        Complete(std::move(op), kWsaOperationAborted);
        found = true;
      } else {
        ++it;
      }
    }
  }
  Resume(*s, lk);
  return found ? 0 : Fail(kErrorNotFound);
}

int shutdown(SocketHandle h, int how) {
  const auto s = Find(h);
  if (!s) return kSocketError;
  if (how < kSdReceive || how > kSdBoth) return Fail(kWsaeInval);
  Lock lk(s->mu);
  if (s->closed) return Fail(kWsaeNotSock);
  if (!s->connected) return Fail(kWsaeNotConn);
  // Receives already posted stay posted until closesocket, as on Windows;
  // only the sending side tells the peer (FIN).
  if (how != kSdSend) s->rdShut = true;
  if (how != kSdReceive && !s->wrShut) {
    s->wrShut = true;
    if (!s->udp) CallerCall(*s, lk, [&] { ::shutdown(s->fd, SHUT_WR); });
  }
  return 0;
}

int closesocket(SocketHandle h) {
  Layer& g = G();
  std::shared_ptr<Sock> s;
  {
    std::lock_guard lk(g.mu);
    if (g.startups == 0) return Fail(kWsaNotInitialised);
    const auto it = g.socks.find(h);
    if (it == g.socks.end()) return Fail(kWsaeNotSock);
    s = std::move(it->second);
    g.socks.erase(it);
  }
  CloseSock(*s);
  return 0;
}

int bind(SocketHandle h, const Ipv4Endpoint& local) {
  const auto s = Find(h);
  if (!s) return kSocketError;
  const sockaddr_in sa = ToSockaddr(local);
  Lock lk(s->mu);
  int rc = 0, err = 0;
  if (!CallerCall(*s, lk, [&] {
        rc = ::bind(s->fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
        err = errno;
      })) {
    return Fail(kWsaeNotSock);
  }
  if (rc != 0) return Fail(FromErrno(err));
  s->bound = true;
  return 0;
}

int listen(SocketHandle h, int backlog) {
  const auto s = Find(h);
  if (!s) return kSocketError;
  if (s->udp) return Fail(kWsaeProtoNoSupport);
  Lock lk(s->mu);
  int rc = 0, err = 0;
  if (!CallerCall(*s, lk, [&] {
        rc = ::listen(s->fd, backlog);
        err = errno;
      })) {
    return Fail(kWsaeNotSock);
  }
  if (rc != 0) return Fail(FromErrno(err));
  s->bound = s->listening = true;
  return 0;
}

SocketHandle accept(SocketHandle h, Ipv4Endpoint* peer) {
  const auto s = Find(h);
  if (!s) return kInvalidSocket;
  Lock lk(s->mu);
  if (s->closed) return FailAs(kInvalidSocket, kWsaeNotSock);
  if (!s->listening) return FailAs(kInvalidSocket, kWsaeInval);
  Waiter w;
  if (const int error = Block(*s, lk, s->rx, NewOp(OpKind::Accept), 0, w)) return FailAs(kInvalidSocket, error);
  if (peer) *peer = FromSockaddr(w.from);
  return w.accepted;
}

int getsockname(SocketHandle h, Ipv4Endpoint* local) {
  const auto s = Find(h);
  if (!s) return kSocketError;
  {
    std::lock_guard lk(s->mu);
    if (!s->bound) return Fail(kWsaeInval);
  }
  sockaddr_in sa{};
  int rc = 0, err = 0;
  if (!OnDescriptor(*s, [&] {
        socklen_t n = sizeof sa;
        rc = ::getsockname(s->fd, reinterpret_cast<sockaddr*>(&sa), &n);
        err = errno;
      })) {
    return Fail(kWsaeNotSock);
  }
  if (rc != 0) return Fail(FromErrno(err));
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
  switch (::getaddrinfo(host, service, &hints, &found)) {
    case 0: break;
    case EAI_NONAME:
    case EAI_NODATA: return kWsaHostNotFound;
    case EAI_AGAIN: return kWsaTryAgain;
    case EAI_SERVICE: return kWsaTypeNotFound;
    default: return kWsaNoRecovery;
  }
  const int rc = FirstIpv4Result<addrinfo, sockaddr_in>(found, AF_INET, out);
  ::freeaddrinfo(found);
  return rc;
}

}  // namespace net
