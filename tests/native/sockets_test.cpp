// Conformance of the socket layer with what the LAN link relies on, on
// loopback with ephemeral ports. Only the net:: interface and std threads are
// used, so that the same file also runs cross-built under wine against real
// Winsock (tests/wine).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/sockets.h"

#if defined(_WIN32)
#include <windows.h>
#include <winsock2.h>

#include "platform/sockets_waitall_win32.h"
#include "waitall_choice.h"
#endif

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

std::uint32_t Loopback() { return net::inet_addr("127.0.0.1"); }

// Where wine's Winsock differs, the test says so on its output.
bool UnderWine() {
#if defined(_WIN32)
  return ::GetProcAddress(::GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
#else
  return false;
#endif
}
void NoteWine(const char* what) {
  if (UnderWine()) std::printf("wine: %s\n", what);
}

long long MsSince(Clock::time_point t0) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
}

std::vector<char> Pattern(std::size_t n, int seed = 0) {
  std::vector<char> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<char>((i * 7 + seed) & 0xFF);
  return v;
}

// Winsock is started for each test and ended after it.
struct SocketsTest : ::testing::Test {
  void SetUp() override { ASSERT_EQ(net::WSAStartup(), 0); }
  void TearDown() override { EXPECT_EQ(net::WSACleanup(), 0); }
};

// The tests of TCP receives run twice on Windows: with MSG_WAITALL done the
// way the probe chose for this Winsock, and done by the layer's own filling
// whatever Winsock does. Natively the layer always fills them itself.
struct SocketsWaitAllTest : SocketsTest, ::testing::WithParamInterface<bool> {
  void SetUp() override {
    SocketsTest::SetUp();
    UseLayer(GetParam());
  }
  void TearDown() override {
    UseLayer(false);
    SocketsTest::TearDown();
  }
  static void UseLayer(bool layer) {
#if defined(_WIN32)
    net::waitall::ForceLayer = layer;
#endif
  }
};
#if defined(_WIN32)
INSTANTIATE_TEST_SUITE_P(AsProbedAndByTheLayer, SocketsWaitAllTest, ::testing::Values(false, true));
#else
INSTANTIATE_TEST_SUITE_P(ByTheLayer, SocketsWaitAllTest, ::testing::Values(false));
#endif

// A socket closed at scope end unless released.
struct Sock {
  net::SocketHandle h = net::kInvalidSocket;
  Sock() = default;
  explicit Sock(net::SocketHandle s) : h(s) {}
  Sock(const Sock&) = delete;
  Sock& operator=(const Sock&) = delete;
  ~Sock() { Close(); }
  void Close() {
    if (h != net::kInvalidSocket) net::closesocket(h);
    h = net::kInvalidSocket;
  }
  operator net::SocketHandle() const { return h; }
};

net::SocketHandle NewTCP() { return net::WSASocketW(net::kAfInet, net::kSockStream, net::kIpprotoTcp); }
net::SocketHandle NewUDP() { return net::socket(net::kAfInet, net::kSockDgram, net::kIpprotoUdp); }

net::Ipv4Endpoint LocalOf(net::SocketHandle s) {
  net::Ipv4Endpoint e;
  EXPECT_EQ(net::getsockname(s, &e), 0) << net::WSAGetLastError();
  return e;
}

// A listener on 127.0.0.1 at an ephemeral port.
void Listen(Sock& listener, int backlog) {
  listener.h = NewTCP();
  ASSERT_NE(listener.h, net::kInvalidSocket);
  ASSERT_EQ(net::bind(listener, {Loopback(), 0}), 0) << net::WSAGetLastError();
  ASSERT_EQ(net::listen(listener, backlog), 0) << net::WSAGetLastError();
}

// A UDP socket bound to 127.0.0.1 at an ephemeral port.
void BindUDP(Sock& s) {
  s.h = NewUDP();
  ASSERT_NE(s.h, net::kInvalidSocket);
  ASSERT_EQ(net::bind(s, {Loopback(), 0}), 0) << net::WSAGetLastError();
}

// A connected pair: link is the overlapped socket that the link code has,
// peer the receiver's end.
void Connect(Sock& link, Sock& peer) {
  Sock listener;
  ASSERT_NO_FATAL_FAILURE(Listen(listener, 1));
  link.h = NewTCP();
  ASSERT_NE(link.h, net::kInvalidSocket);
  ASSERT_EQ(net::connect(link, LocalOf(listener)), 0) << net::WSAGetLastError();
  peer.h = net::accept(listener, nullptr);
  ASSERT_NE(peer.h, net::kInvalidSocket) << net::WSAGetLastError();
}

void SendAll(net::SocketHandle s, const char* data, int len) {
  ASSERT_EQ(net::send(s, data, len, 0), len) << net::WSAGetLastError();
}

// A receive record as the data tasks keep one: its own event, a descriptor
// and a flags word. Declare records before the sockets they are posted on,
// so that the sockets close (and complete them) first.
struct Slot {
  explicit Slot(std::size_t n) : data(n) {
    ov.hEvent = net::WSACreateEvent();
    desc.len = static_cast<ULONG>(n);
    desc.buf = data.data();
  }
  ~Slot() { net::WSACloseEvent(ov.hEvent); }
  net::WSAOVERLAPPED ov{};
  std::vector<char> data;
  net::WSABUF desc{};
  DWORD flags = 0;
  net::SOCKADDR_IN from{};
  int fromLen = sizeof(net::SOCKADDR_IN);
};

// A call's result with the last error taken right after it: on Windows the
// last error is GetLastError, which gtest's own calls may change.
struct Ret {
  long long rc;
  int error;
};
template <class F>
Ret Call(F f) {
  const auto rc = f();
  return {static_cast<long long>(rc), net::WSAGetLastError()};
}

// Posts an overlapped receive: 0 when it was taken (completed at once or
// pending), else the error that refused it.
int PostRecv(net::SocketHandle s, Slot& slot, DWORD flags) {
  slot.flags = flags;
  const int rc = net::WSARecv(s, &slot.desc, &slot.flags, &slot.ov);
  const int error = net::WSAGetLastError();
  return rc == 0 || error == net::kWsaIoPending ? 0 : error;
}

int PostRecvFrom(net::SocketHandle s, Slot& slot) {
  slot.flags = 0;
  slot.fromLen = sizeof slot.from;
  const int rc = net::WSARecvFrom(s, &slot.desc, &slot.flags, &slot.from, &slot.fromLen, &slot.ov);
  const int error = net::WSAGetLastError();
  return rc == 0 || error == net::kWsaIoPending ? 0 : error;
}

struct Outcome {
  bool ok;
  int error;  // 0 when ok
  DWORD bytes;
};

Outcome Result(net::SocketHandle s, net::WSAOVERLAPPED& ov, bool wait) {
  DWORD bytes = 0, flags = 0;
  const bool ok = net::WSAGetOverlappedResult(s, &ov, &bytes, wait, &flags);
  return {ok, ok ? 0 : net::WSAGetLastError(), bytes};
}

// Waits (bounded) for the slot's receive to end and takes its result. The
// event may also be set by a MSG_WAITALL receive that the layer gives to
// Winsock again for the rest of its buffer: the result is what counts.
Outcome Completed(net::SocketHandle s, Slot& slot) {
  const auto t0 = Clock::now();
  for (;;) {
    EXPECT_TRUE(net::WSAWaitForEvent(slot.ov.hEvent, 5000)) << "no completion within 5 s";
    const Outcome r = Result(s, slot.ov, false);
    if (r.ok || r.error != net::kWsaIoIncomplete || MsSince(t0) > 5000) return r;
    std::this_thread::sleep_for(1ms);
  }
}

// ---- Pure functions.

TEST_F(SocketsTest, InetAddrReadsWhatWinsockReads) {
  const struct {
    const char* text;
    std::uint32_t addr;  // network order as stored: "1.2.3.4" is 0x04030201
  } cases[] = {
      // What the connect code must tell apart.
      {"0.0.0.0", 0},
      {"255.255.255.255", net::kInaddrNone},
      {"dhcp", net::kInaddrNone},
      {"DHCP", net::kInaddrNone},
      {"", net::kInaddrNone},
      {"Error!", net::kInaddrNone},
      {"192.168.1.10", 0x0A01A8C0},
      {"10.0.0.5", 0x0500000A},
      {"1.2.3.4", 0x04030201},
      // Short forms: the last part fills the remaining bytes.
      {"127.1", 0x0100007F},
      {"1.2.3", 0x03000201},
      {"1.2", 0x02000001},
      {"1", 0x01000000},
      {"203569230", 0x4E38220C},
      {"1.65535", 0xFFFF0001},
      {"1.16777215", 0xFFFFFF01},
      {"1.16777216", net::kInaddrNone},
      {"1.2.65535", 0xFFFF0201},
      {"1.2.65536", net::kInaddrNone},
      // Hex and octal parts.
      {"0x7f.1", 0x0100007F},
      {"0x7F000001", 0x0100007F},
      {"0xa1a2b3b4 ", 0xB4B3A2A1},
      {"017700000001", 0x0100007F},
      {"0177.0.0.01", 0x0100007F},
      {"0777", 0xFF010000},
      {"0x2134", 0x34210000},
      {"1.2.3.0xaA", 0xAA030201},
      {"1.2.3.010", 0x08030201},
      {"1.2.3.00", 0x00030201},
      {"1.2.3.08", net::kInaddrNone},
      {"1.2.3.0a", net::kInaddrNone},
      {"1.1.1.0x", net::kInaddrNone},
      {"1234BEEF", net::kInaddrNone},
      // Ranges.
      {"1.2.3.256", net::kInaddrNone},
      {"256.1.1.1", net::kInaddrNone},
      {"4294967295", net::kInaddrNone},
      {"4294967296", net::kInaddrNone},
      {"0x100000000", net::kInaddrNone},
      {"99999999999999999999", net::kInaddrNone},
      // Shape.
      {"1.2.3.4.5", net::kInaddrNone},
      {"1.2.3.", net::kInaddrNone},
      {".1.2.3", net::kInaddrNone},
      {"1..2", net::kInaddrNone},
      {"1.2.3.4:55557", net::kInaddrNone},
      {"-1", net::kInaddrNone},
      {"+1", net::kInaddrNone},
      {"::1", net::kInaddrNone},
      {"a", net::kInaddrNone},
      // White space ends the text; leading white space is refused.
      {"1.2.3.4 ", 0x04030201},
      {"1.2.3.4 junk", 0x04030201},
      {"1.2.3.4\tx", 0x04030201},
      {"1 2 3 4", 0x01000000},
      {"1.2.3 .4", 0x03000201},
      {"1.2.3. 4", net::kInaddrNone},
      {" 1.2.3.4", net::kInaddrNone},
      {"\t1.2.3.4", net::kInaddrNone},
      {" ", 0},
      {"  ", net::kInaddrNone},
      {"\t", net::kInaddrNone},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(net::inet_addr(c.text), c.addr) << '"' << c.text << '"';
  }
  EXPECT_EQ(net::inet_addr(nullptr), net::kInaddrNone);
}

TEST(Sockets, HtonsSwapsBytes) {
  EXPECT_EQ(net::htons(0x1234), 0x3412);
  EXPECT_EQ(net::htons(55557), 0x05D9);
  static_assert(net::htons(55558) == 0x06D9);
}

// ---- Name lookup.

struct ResolverGuard {
  explicit ResolverGuard(net::Resolver r) { net::InstallResolver(r); }
  ~ResolverGuard() { net::InstallResolver(nullptr); }
};

std::string g_askedHost, g_askedService;

int FakeResolver(const char* host, const char* service, net::Ipv4Endpoint* out) {
  g_askedHost = host;
  g_askedService = service;
  *out = {net::inet_addr("127.0.0.5"), net::htons(55557)};
  return 0;
}

int FailingResolver(const char*, const char*, net::Ipv4Endpoint*) { return net::kWsaHostNotFound; }

TEST_F(SocketsTest, LookupGoesThroughTheInstalledResolver) {
  ResolverGuard guard(FakeResolver);
  net::Ipv4Endpoint ep;
  ASSERT_EQ(net::getaddrinfo("KXJ537B0042", "55557", &ep), 0);
  EXPECT_EQ(g_askedHost, "KXJ537B0042");
  EXPECT_EQ(g_askedService, "55557");
  EXPECT_EQ(ep, (net::Ipv4Endpoint{net::inet_addr("127.0.0.5"), net::htons(55557)}));
}

TEST_F(SocketsTest, LookupFailureComesBackAndLeavesTheEndpoint) {
  ResolverGuard guard(FailingResolver);
  net::Ipv4Endpoint ep{net::inet_addr("192.168.1.10"), 0};
  EXPECT_EQ(net::getaddrinfo("KXJ537B", "55557", &ep), net::kWsaHostNotFound);
  EXPECT_EQ(ep.addr, net::inet_addr("192.168.1.10"));
}

// The system resolver reads a numeric host itself: no query goes out.
TEST_F(SocketsTest, SystemResolverReadsANumericHost) {
  net::InstallResolver(nullptr);
  net::Ipv4Endpoint ep;
  ASSERT_EQ(net::getaddrinfo("127.0.0.1", "55557", &ep), 0);
  EXPECT_EQ(ep, (net::Ipv4Endpoint{Loopback(), net::htons(55557)}));
}

// ---- Start-up, events, handles.

TEST(Sockets, StartupIsCounted) {
  Ret r = Call(net::WSACleanup);
  EXPECT_EQ(r.rc, net::kSocketError);
  EXPECT_EQ(r.error, net::kWsaNotInitialised);
  const net::SocketHandle none = NewUDP();
  const int error = net::WSAGetLastError();
  EXPECT_EQ(none, net::kInvalidSocket);
  EXPECT_EQ(error, net::kWsaNotInitialised);

  ASSERT_EQ(net::WSAStartup(), 0);
  ASSERT_EQ(net::WSAStartup(), 0);
  EXPECT_EQ(net::WSACleanup(), 0);
  Sock s(NewUDP());
  EXPECT_NE(s.h, net::kInvalidSocket) << "still started once";
  s.Close();
  EXPECT_EQ(net::WSACleanup(), 0);
  r = Call(net::WSACleanup);
  EXPECT_EQ(r.rc, net::kSocketError);
  EXPECT_EQ(r.error, net::kWsaNotInitialised);
}

TEST_F(SocketsTest, EventsAreManualReset) {
  const net::WSAEVENT e = net::WSACreateEvent();
  ASSERT_NE(e, net::kInvalidEvent);
  EXPECT_FALSE(net::WSAWaitForEvent(e, 0));
  EXPECT_TRUE(net::WSASetEvent(e));
  EXPECT_TRUE(net::WSAWaitForEvent(e, 0));
  EXPECT_TRUE(net::WSAWaitForEvent(e, 0)) << "stays signalled";
  EXPECT_TRUE(net::WSAResetEvent(e));
  const auto t0 = Clock::now();
  EXPECT_FALSE(net::WSAWaitForEvent(e, 100));
  EXPECT_GE(MsSince(t0), 80);
  EXPECT_TRUE(net::WSACloseEvent(e));
}

TEST_F(SocketsTest, OptionsTheLinkSetsAreTaken) {
  Sock tcp(NewTCP()), udp(NewUDP());
  ASSERT_NE(tcp.h, net::kInvalidSocket);
  ASSERT_NE(udp.h, net::kInvalidSocket);
  EXPECT_EQ(net::setsockopt(tcp, net::SockOpt::TCPNoDelay, 1), 0);
  EXPECT_EQ(net::setsockopt(tcp, net::SockOpt::RcvBuf, 16777216), 0);
  EXPECT_EQ(net::setsockopt(tcp, net::SockOpt::RcvTimeo, 200), 0);
  EXPECT_EQ(net::setsockopt(tcp, net::SockOpt::SndTimeo, 200), 0);
  EXPECT_EQ(net::setsockopt(udp, net::SockOpt::RcvBuf, 16777216), 0);
  EXPECT_EQ(net::setsockopt(udp, net::SockOpt::RcvTimeo, 200), 0);
  EXPECT_EQ(net::setsockopt(udp, net::SockOpt::SndTimeo, 200), 0);
}

// TConTask's clean-up after a failed connect: shutdown refuses, close works.
TEST_F(SocketsTest, ShutdownOfAnUnconnectedSocketFailsAndCloseWorks) {
  const net::SocketHandle s = NewTCP();
  ASSERT_NE(s, net::kInvalidSocket);
  const Ret r = Call([&] { return net::shutdown(s, net::kSdBoth); });
  EXPECT_EQ(r.rc, net::kSocketError);
  EXPECT_EQ(r.error, net::kWsaeNotConn);
  EXPECT_EQ(net::closesocket(s), 0);
}

TEST_F(SocketsTest, ConnectToAClosedPortIsRefused) {
  net::Ipv4Endpoint unused;
  {
    Sock probe(NewTCP());
    ASSERT_EQ(net::bind(probe, {Loopback(), 0}), 0);
    unused = LocalOf(probe);
  }
  Sock s(NewTCP());
  const auto t0 = Clock::now();
  const Ret r = Call([&] { return net::connect(s, unused); });
  EXPECT_EQ(r.rc, net::kSocketError);
  EXPECT_EQ(r.error, net::kWsaeConnRefused);
  EXPECT_LT(MsSince(t0), 5000);
}

// ---- Overlapped TCP receives.

TEST_P(SocketsWaitAllTest, PostedReceivesFillInTheOrderPosted) {
  constexpr std::size_t kBlock = 1000, kSlots = 4;
  std::vector<std::unique_ptr<Slot>> slots;
  for (std::size_t i = 0; i < kSlots; ++i) slots.push_back(std::make_unique<Slot>(kBlock));
  Sock link, peer;
  ASSERT_NO_FATAL_FAILURE(Connect(link, peer));
  for (auto& slot : slots) ASSERT_EQ(PostRecv(link, *slot, net::kMsgWaitAll), 0);

  const std::vector<char> stream = Pattern(kBlock * kSlots);
  for (std::size_t at = 0; at < stream.size(); at += 700) {  // chunks that straddle the slots
    const int n = static_cast<int>(std::min<std::size_t>(700, stream.size() - at));
    ASSERT_NO_FATAL_FAILURE(SendAll(peer, stream.data() + at, n));
  }
  for (std::size_t i = 0; i < kSlots; ++i) {
    SCOPED_TRACE(i);
    const Outcome r = Completed(link, *slots[i]);
    EXPECT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.bytes, kBlock);
    EXPECT_EQ(0, std::memcmp(slots[i]->data.data(), stream.data() + i * kBlock, kBlock));
  }
}

// Wine completes MSG_WAITALL receives with what has arrived; the layer
// gives the rest of the buffer to Winsock again, in the order posted.
TEST_P(SocketsWaitAllTest, WaitAllReceiveCompletesOnlyWhenFull) {
  NoteWine("MSG_WAITALL is ignored by Winsock; the layer completes receives only when full");
  Slot slot(1000);
  Sock link, peer;
  ASSERT_NO_FATAL_FAILURE(Connect(link, peer));
  ASSERT_EQ(PostRecv(link, slot, net::kMsgWaitAll), 0);

  const std::vector<char> stream = Pattern(1000, 3);
  ASSERT_NO_FATAL_FAILURE(SendAll(peer, stream.data(), 400));
  std::this_thread::sleep_for(200ms);
  const Outcome early = Result(link, slot.ov, false);
  EXPECT_FALSE(early.ok);
  EXPECT_EQ(early.error, net::kWsaIoIncomplete);
  EXPECT_FALSE(net::WSAWaitForEvent(slot.ov.hEvent, 0));

  ASSERT_NO_FATAL_FAILURE(SendAll(peer, stream.data() + 400, 600));
  const Outcome full = Completed(link, slot);
  EXPECT_TRUE(full.ok) << full.error;
  ASSERT_EQ(full.bytes, 1000u);
  EXPECT_EQ(slot.data, stream);
}

TEST_P(SocketsWaitAllTest, EndOfStreamCompletesWaitAllReceivesEarly) {
  Slot first(1000), second(1000);
  Sock link, peer;
  ASSERT_NO_FATAL_FAILURE(Connect(link, peer));
  ASSERT_EQ(PostRecv(link, first, net::kMsgWaitAll), 0);
  ASSERT_EQ(PostRecv(link, second, net::kMsgWaitAll), 0);

  const std::vector<char> stream = Pattern(300, 5);
  ASSERT_NO_FATAL_FAILURE(SendAll(peer, stream.data(), 300));
  EXPECT_EQ(net::shutdown(peer, net::kSdBoth), 0);
  peer.Close();

  const Outcome a = Completed(link, first);
  EXPECT_TRUE(a.ok) << a.error;
  ASSERT_EQ(a.bytes, 300u);
  EXPECT_EQ(0, std::memcmp(first.data.data(), stream.data(), 300));
  const Outcome b = Completed(link, second);
  EXPECT_TRUE(b.ok) << b.error;
  EXPECT_EQ(b.bytes, 0u);
}

// closesocket ends every pending operation, TCP and UDP alike, signals the
// events, and a waiter that was already inside WSAGetOverlappedResult learns
// WSA_OPERATION_ABORTED. The stale handle is no socket any more.
TEST_P(SocketsWaitAllTest, CloseAbortsPendingReceivesAndSignalsTheirEvents) {
  std::vector<std::unique_ptr<Slot>> tcpSlots, udpSlots;
  for (int i = 0; i < 3; ++i) tcpSlots.push_back(std::make_unique<Slot>(1000));
  for (int i = 0; i < 2; ++i) udpSlots.push_back(std::make_unique<Slot>(1458));
  Sock link, peer, udp;
  ASSERT_NO_FATAL_FAILURE(Connect(link, peer));
  ASSERT_NO_FATAL_FAILURE(BindUDP(udp));
  for (auto& s : tcpSlots) ASSERT_EQ(PostRecv(link, *s, net::kMsgWaitAll), 0);
  for (auto& s : udpSlots) ASSERT_EQ(PostRecvFrom(udp, *s), 0);
  for (auto& s : tcpSlots) EXPECT_FALSE(net::WSAWaitForEvent(s->ov.hEvent, 0));

  std::atomic<bool> entering{false};
  Outcome waited{true, 0, 0};
  const net::SocketHandle linkHandle = link.h;
  std::thread waiter([&] {
    entering = true;
    waited = Result(linkHandle, tcpSlots[0]->ov, true);
  });
  while (!entering) std::this_thread::yield();
  std::this_thread::sleep_for(200ms);  // let it reach its wait

  const net::SocketHandle udpHandle = udp.h;
  NoteWine("closesocket ends pending receives with WSAEINVAL; the layer reports WSA_OPERATION_ABORTED for "
           "its MSG_WAITALL ones, and the link takes any error as the end");
  const auto t0 = Clock::now();
  link.Close();
  udp.Close();
  waiter.join();
  EXPECT_LT(MsSince(t0), 2000);
  EXPECT_FALSE(waited.ok);
  EXPECT_EQ(waited.error, net::kWsaOperationAborted);
  for (auto& s : tcpSlots) EXPECT_TRUE(net::WSAWaitForEvent(s->ov.hEvent, 2000));
  for (auto& s : udpSlots) EXPECT_TRUE(net::WSAWaitForEvent(s->ov.hEvent, 2000));

  const Outcome stale = Result(linkHandle, tcpSlots[1]->ov, false);
  EXPECT_FALSE(stale.ok);
  EXPECT_EQ(stale.error, net::kWsaeNotSock);
  EXPECT_EQ(PostRecv(linkHandle, *tcpSlots[1], net::kMsgWaitAll), net::kWsaeNotSock);
  const Ret r = Call([&] { return net::closesocket(udpHandle); });
  EXPECT_EQ(r.rc, net::kSocketError);
  EXPECT_EQ(r.error, net::kWsaeNotSock);
}

// CancelIoEx ends one receive, or all of a socket's, with
// WSA_OPERATION_ABORTED; the others keep their place in the order.
TEST_P(SocketsWaitAllTest, CancelEndsOneReceiveAndTheOthersFillInOrder) {
  std::vector<std::unique_ptr<Slot>> slots;
  for (int i = 0; i < 4; ++i) slots.push_back(std::make_unique<Slot>(100));
  Sock link, peer;
  ASSERT_NO_FATAL_FAILURE(Connect(link, peer));
  for (auto& slot : slots) ASSERT_EQ(PostRecv(link, *slot, net::kMsgWaitAll), 0);

  ASSERT_EQ(net::CancelIoEx(link, &slots[1]->ov), 0) << net::WSAGetLastError();
  const Outcome cancelled = Completed(link, *slots[1]);
  EXPECT_FALSE(cancelled.ok);
  EXPECT_EQ(cancelled.error, net::kWsaOperationAborted);

  const std::vector<char> stream = Pattern(200, 11);
  ASSERT_NO_FATAL_FAILURE(SendAll(peer, stream.data(), 200));
  for (int i : {0, 2}) {
    SCOPED_TRACE(i);
    const Outcome r = Completed(link, *slots[i]);
    EXPECT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.bytes, 100u);
    EXPECT_EQ(0, std::memcmp(slots[i]->data.data(), stream.data() + (i == 0 ? 0 : 100), 100));
  }

  // Half a buffer has come; cancelling all ends the last one too, and a
  // record with nothing pending is not found.
  ASSERT_NO_FATAL_FAILURE(SendAll(peer, stream.data(), 50));
  std::this_thread::sleep_for(100ms);
  ASSERT_EQ(net::CancelIoEx(link, nullptr), 0) << net::WSAGetLastError();
  const Outcome last = Completed(link, *slots[3]);
  EXPECT_FALSE(last.ok);
  EXPECT_EQ(last.error, net::kWsaOperationAborted);
  const Ret none = Call([&] { return net::CancelIoEx(link, &slots[0]->ov); });
  EXPECT_EQ(none.rc, net::kSocketError);
  EXPECT_EQ(none.error, net::kErrorNotFound);
}

// ---- Overlapped sends.

TEST_P(SocketsWaitAllTest, OverlappedSendCompletesWhenEverythingIsWritten) {
  constexpr std::size_t kBig = 8 << 20;
  const std::vector<char> data = Pattern(kBig, 9);
  std::vector<char> got(kBig);
  net::WSAOVERLAPPED ov{};
  ov.hEvent = net::WSACreateEvent();
  {
    Sock link, peer;
    ASSERT_NO_FATAL_FAILURE(Connect(link, peer));
    net::WSABUF desc{static_cast<ULONG>(kBig), const_cast<char*>(data.data())};
    const Ret posted = Call([&] { return net::WSASend(link, &desc, 0, &ov); });
    ASSERT_TRUE(posted.rc == 0 || posted.error == net::kWsaIoPending) << posted.error;

    std::size_t have = 0;
    while (have < kBig) {
      const int n = net::recv(peer, got.data() + have, static_cast<int>(kBig - have), 0);
      ASSERT_GT(n, 0) << net::WSAGetLastError();
      have += static_cast<std::size_t>(n);
    }
    const Outcome r = Result(link, ov, true);
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.bytes, kBig);
    EXPECT_TRUE(got == data);

    // A blocking send of a big buffer sends all of it too.
    std::thread reader([&] { EXPECT_EQ(net::recv(peer, got.data(), 4 << 20, net::kMsgWaitAll), 4 << 20); });
    EXPECT_EQ(net::send(link, data.data(), 4 << 20, 0), 4 << 20) << net::WSAGetLastError();
    reader.join();
    EXPECT_EQ(0, std::memcmp(got.data(), data.data(), 4 << 20));
  }
  net::WSACloseEvent(ov.hEvent);
}

// ---- Blocking receives.

TEST_P(SocketsWaitAllTest, BlockingReceivesHonourTheReceiveTimeout) {
  Sock udp;
  ASSERT_NO_FATAL_FAILURE(BindUDP(udp));
  ASSERT_EQ(net::setsockopt(udp, net::SockOpt::RcvTimeo, 200), 0);
  char buf[12];
  auto t0 = Clock::now();
  Ret r = Call([&] { return net::recvfrom(udp, buf, sizeof buf, 0, nullptr); });
  EXPECT_EQ(r.rc, net::kSocketError);
  EXPECT_EQ(r.error, net::kWsaeTimedOut);
  EXPECT_GE(MsSince(t0), 150);
  EXPECT_LT(MsSince(t0), 3000);

  // The identify receive: MSG_WAITALL, 12 bytes, only 5 come.
  Sock link, peer;
  ASSERT_NO_FATAL_FAILURE(Connect(link, peer));
  ASSERT_EQ(net::setsockopt(link, net::SockOpt::RcvTimeo, 200), 0);
  ASSERT_NO_FATAL_FAILURE(SendAll(peer, "short", 5));
  t0 = Clock::now();
  r = Call([&] { return net::recv(link, buf, sizeof buf, net::kMsgWaitAll); });
  EXPECT_EQ(r.rc, net::kSocketError);
  EXPECT_EQ(r.error, net::kWsaeTimedOut);
  EXPECT_GE(MsSince(t0), 150);
  EXPECT_LT(MsSince(t0), 3000);
}

TEST_P(SocketsWaitAllTest, BlockingReceivesEndWhenAnotherThreadCloses) {
  Sock link, peer, udp;
  ASSERT_NO_FATAL_FAILURE(Connect(link, peer));
  ASSERT_NO_FATAL_FAILURE(BindUDP(udp));
  const net::SocketHandle l = link.h, u = udp.h;
  auto tcpRecv = std::async(std::launch::async, [l] {
    char buf[12];
    const int n = net::recv(l, buf, sizeof buf, net::kMsgWaitAll);
    return n == net::kSocketError ? net::WSAGetLastError() : 0;
  });
  auto udpRecv = std::async(std::launch::async, [u] {
    char buf[12];
    const int n = net::recvfrom(u, buf, sizeof buf, 0, nullptr);
    return n == net::kSocketError ? net::WSAGetLastError() : 0;
  });
  EXPECT_EQ(tcpRecv.wait_for(300ms), std::future_status::timeout);
  EXPECT_EQ(udpRecv.wait_for(0ms), std::future_status::timeout);
  link.Close();
  udp.Close();
  ASSERT_EQ(tcpRecv.wait_for(2s), std::future_status::ready);
  ASSERT_EQ(udpRecv.wait_for(2s), std::future_status::ready);
  // An error, whichever Winsock names it (natively WSAEINTR).
  const int tcpError = tcpRecv.get(), udpError = udpRecv.get();
  EXPECT_NE(tcpError, 0);
  EXPECT_NE(tcpError, net::kWsaeTimedOut);
  EXPECT_NE(udpError, 0);
  EXPECT_NE(udpError, net::kWsaeTimedOut);
}

// ---- Connect blocked in another thread.

// Loopback cannot drop a SYN on request, but a listener that never accepts
// does once its backlog is full: a further connect then hangs in SYN-SENT
// (Linux). Where the system refuses instead (Windows answers with a reset),
// no connect blocks and the test is skipped.
TEST_F(SocketsTest, ConnectBlockedInAnotherThreadEndsWhenItsSocketCloses) {
  Sock listener;
  ASSERT_NO_FATAL_FAILURE(Listen(listener, 1));
  const net::Ipv4Endpoint to = LocalOf(listener);
  std::vector<std::unique_ptr<Sock>> queued;
  for (int i = 0; i < 16; ++i) {
    auto client = std::make_unique<Sock>(NewTCP());
    ASSERT_NE(client->h, net::kInvalidSocket);
    const net::SocketHandle c = client->h;
    auto connecting = std::async(std::launch::async, [c, to] {
      return net::connect(c, to) == 0 ? 0 : net::WSAGetLastError();
    });
    if (connecting.wait_for(500ms) == std::future_status::ready) {
      connecting.get();  // taken into the backlog, or refused
      queued.push_back(std::move(client));
      continue;
    }
    const auto t0 = Clock::now();
    client->Close();
    ASSERT_EQ(connecting.wait_for(2s), std::future_status::ready) << "connect still blocked after close";
    const int error = connecting.get();
    EXPECT_LT(MsSince(t0), 1000);
    EXPECT_NE(error, 0) << "a closed socket's connect must fail";
    return;
  }
  GTEST_SKIP() << "no connect blocked on this system's loopback";
}

// Posting an overlapped receive resets its record's event, so that the
// data tasks need not reset it themselves before each post.
TEST_P(SocketsWaitAllTest, PostingAReceiveResetsItsEvent) {
  Slot stream(100), plain(100), datagram(100);
  Sock link, peer, rx, tx;
  ASSERT_NO_FATAL_FAILURE(Connect(link, peer));
  ASSERT_NO_FATAL_FAILURE(BindUDP(rx));
  ASSERT_NO_FATAL_FAILURE(BindUDP(tx));
  for (Slot* slot : {&stream, &plain, &datagram}) ASSERT_TRUE(net::WSASetEvent(slot->ov.hEvent));
  ASSERT_EQ(PostRecv(link, stream, net::kMsgWaitAll), 0);
  EXPECT_FALSE(net::WSAWaitForEvent(stream.ov.hEvent, 0)) << "TCP, MSG_WAITALL";
  ASSERT_EQ(PostRecv(link, plain, 0), 0);
  EXPECT_FALSE(net::WSAWaitForEvent(plain.ov.hEvent, 0)) << "TCP";
  ASSERT_EQ(PostRecvFrom(rx, datagram), 0);
  EXPECT_FALSE(net::WSAWaitForEvent(datagram.ov.hEvent, 0)) << "UDP";

  // And each completes as usual.
  const std::vector<char> data = Pattern(200, 6);
  ASSERT_NO_FATAL_FAILURE(SendAll(peer, data.data(), 200));
  ASSERT_EQ(net::sendto(tx, data.data(), 100, 0, LocalOf(rx)), 100);
  for (Slot* slot : {&stream, &plain}) {
    const Outcome r = Completed(link, *slot);
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.bytes, 100u);
  }
  const Outcome r = Completed(rx, datagram);
  EXPECT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.bytes, 100u);
}

#if defined(_WIN32)
// The probe's verdict is what a receive given straight to Winsock shows.
TEST_F(SocketsTest, WaitAllProbeTellsWhatWinsockDoes) {
  const net::waitall::Provider verdict = net::waitall::Probe();
  if (verdict == net::waitall::Provider::Ignores) NoteWine("the MSG_WAITALL probe finds the flag ignored: the layer fills receives");
  Sock link, peer;
  ASSERT_NO_FATAL_FAILURE(Connect(link, peer));
  Slot slot(1000);
  DWORD flags = MSG_WAITALL;
  const int rc = ::WSARecv(link, reinterpret_cast<WSABUF*>(&slot.desc), 1, nullptr, &flags, &slot.ov, nullptr);
  const int error = rc == 0 ? 0 : ::WSAGetLastError();
  if (verdict == net::waitall::Provider::Refuses) {
    EXPECT_NE(error, WSA_IO_PENDING);
    return;
  }
  ASSERT_EQ(error, WSA_IO_PENDING);
  const std::vector<char> stream = Pattern(1000, 9);
  ASSERT_NO_FATAL_FAILURE(SendAll(peer, stream.data(), 400));
  const bool early = net::WSAWaitForEvent(slot.ov.hEvent, 500);
  EXPECT_EQ(verdict == net::waitall::Provider::Honours, !early);
  ASSERT_NO_FATAL_FAILURE(SendAll(peer, stream.data() + 400, 600));
  EXPECT_TRUE(net::WSAWaitForEvent(slot.ov.hEvent, 5000));
  DWORD bytes = 0;
  EXPECT_TRUE(::WSAGetOverlappedResult(link, &slot.ov, &bytes, TRUE, &flags));
}
#endif

// ---- UDP.

// One datagram per posted record, in order; a datagram larger than its record
// fails that record with WSAEMSGSIZE and is consumed. The sender's address is
// written at completion.
TEST_F(SocketsTest, DatagramsFillOneRecordEachAndOversizedOnesFail) {
  Slot big(100), mid(100), small(100);
  Sock rx, tx;
  ASSERT_NO_FATAL_FAILURE(BindUDP(rx));
  ASSERT_NO_FATAL_FAILURE(BindUDP(tx));
  for (Slot* s : {&big, &mid, &small}) ASSERT_EQ(PostRecvFrom(rx, *s), 0);

  const net::Ipv4Endpoint to = LocalOf(rx);
  const std::vector<char> d200 = Pattern(200, 1), d50 = Pattern(50, 2), d30 = Pattern(30, 3);
  ASSERT_EQ(net::sendto(tx, d200.data(), 200, 0, to), 200);
  ASSERT_EQ(net::sendto(tx, d50.data(), 50, 0, to), 50);
  ASSERT_EQ(net::sendto(tx, d30.data(), 30, 0, to), 30);

  const Outcome a = Completed(rx, big);
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.error, net::kWsaeMsgSize);
  const Outcome b = Completed(rx, mid);
  EXPECT_TRUE(b.ok) << b.error;
  ASSERT_EQ(b.bytes, 50u);
  EXPECT_EQ(0, std::memcmp(mid.data.data(), d50.data(), 50));
  EXPECT_EQ(net::ToEndpoint(mid.from), LocalOf(tx));
  EXPECT_EQ(mid.fromLen, static_cast<int>(sizeof(net::SOCKADDR_IN)));
  const Outcome c = Completed(rx, small);
  EXPECT_TRUE(c.ok) << c.error;
  ASSERT_EQ(c.bytes, 30u);
  EXPECT_EQ(0, std::memcmp(small.data.data(), d30.data(), 30));

  // Blocking: the same, and the sender is reported.
  ASSERT_EQ(net::sendto(tx, d200.data(), 200, 0, to), 200);
  ASSERT_EQ(net::sendto(tx, d30.data(), 30, 0, to), 30);
  char buf[100];
  net::Ipv4Endpoint from;
  const Ret r = Call([&] { return net::recvfrom(rx, buf, sizeof buf, 0, &from); });
  EXPECT_EQ(r.rc, net::kSocketError);
  EXPECT_EQ(r.error, net::kWsaeMsgSize);
  EXPECT_EQ(net::recvfrom(rx, buf, sizeof buf, 0, &from), 30);
  EXPECT_EQ(from, LocalOf(tx));
}

// The UDP data task keeps one receive posted and posts the next as soon as
// it has taken a datagram, so its posts mostly find datagrams queued: each
// takes the next one in order (at once or pending), and one too big for its
// record fails it with WSAEMSGSIZE, on the post or at completion, and is
// consumed.
TEST_F(SocketsTest, ReceivesPostedOnQueuedDatagramsTakeThemInOrder) {
  Slot a(100), b(100), c(100);
  Sock rx, tx;
  ASSERT_NO_FATAL_FAILURE(BindUDP(rx));
  ASSERT_NO_FATAL_FAILURE(BindUDP(tx));
  const net::Ipv4Endpoint to = LocalOf(rx);
  const std::vector<char> d200 = Pattern(200, 4), d50 = Pattern(50, 5), d30 = Pattern(30, 6);
  ASSERT_EQ(net::sendto(tx, d200.data(), 200, 0, to), 200);
  ASSERT_EQ(net::sendto(tx, d50.data(), 50, 0, to), 50);
  ASSERT_EQ(net::sendto(tx, d30.data(), 30, 0, to), 30);

  const int first = PostRecvFrom(rx, a);
  if (first == 0) {
    EXPECT_EQ(Completed(rx, a).error, net::kWsaeMsgSize);
  } else {
    EXPECT_EQ(first, net::kWsaeMsgSize);
  }
  for (auto [slot, data] : {std::pair{&b, &d50}, std::pair{&c, &d30}}) {
    ASSERT_EQ(PostRecvFrom(rx, *slot), 0);
    const Outcome r = Completed(rx, *slot);
    EXPECT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.bytes, data->size());
    EXPECT_EQ(0, std::memcmp(slot->data.data(), data->data(), data->size()));
    EXPECT_EQ(net::ToEndpoint(slot->from), LocalOf(tx));
  }
}

// The UDP data task takes datagrams only from the receiver's endpoint, so
// the sender is reported as it was bound.
TEST_F(SocketsTest, DatagramsTellTheirSendersAddress) {
  Sock rx, tx;
  ASSERT_NO_FATAL_FAILURE(BindUDP(rx));
  tx.h = NewUDP();
  ASSERT_EQ(net::bind(tx, {net::inet_addr("127.0.0.2"), 0}), 0) << net::WSAGetLastError();
  ASSERT_EQ(net::sendto(tx, "x", 1, 0, LocalOf(rx)), 1);
  char buf[4];
  net::Ipv4Endpoint from;
  ASSERT_EQ(net::recvfrom(rx, buf, sizeof buf, 0, &from), 1);
  EXPECT_EQ(from.port, LocalOf(tx).port);
  if (UnderWine() && from.addr == Loopback()) {
    // Only loopback is concerned: the tests under wine give their receivers 127.0.0.1.
    NoteWine("a datagram from 127.0.0.2 is reported as coming from 127.0.0.1");
  } else {
    EXPECT_EQ(from.addr, net::inet_addr("127.0.0.2"));
  }
}

// The UDP data task's socket is never bound: its first sendto gives it the
// port on which the receiver's datagrams arrive. Before that it cannot receive.
TEST_F(SocketsTest, UnboundUDPSocketReceivesAfterItsFirstSendto) {
  Slot reply(1458);
  Sock task(NewUDP()), receiver;
  ASSERT_NE(task.h, net::kInvalidSocket);
  ASSERT_NO_FATAL_FAILURE(BindUDP(receiver));
  const int refusal = PostRecvFrom(task, reply);
  if (UnderWine() && refusal == 0) {
    // The UDP data task binds its socket before it posts, so nothing relies on this.
    NoteWine("WSARecvFrom on a never-bound UDP socket is accepted (Windows: WSAEINVAL)");
    net::CancelIoEx(task, &reply.ov);
    EXPECT_TRUE(net::WSAWaitForEvent(reply.ov.hEvent, 2000));
  } else {
    EXPECT_EQ(refusal, net::kWsaeInval);
  }

  const char start[7] = {1, 0, 0, 0, 0x15, 0x00, 0x07};
  ASSERT_EQ(net::sendto(task, start, 7, 0, LocalOf(receiver)), 7);
  ASSERT_EQ(PostRecvFrom(task, reply), 0);

  char got[16];
  net::Ipv4Endpoint taskEnd;
  ASSERT_EQ(net::recvfrom(receiver, got, sizeof got, 0, &taskEnd), 7);
  const std::vector<char> datagram = Pattern(1458, 4);
  ASSERT_EQ(net::sendto(receiver, datagram.data(), 1458, 0, taskEnd), 1458);
  const Outcome r = Completed(task, reply);
  EXPECT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.bytes, 1458u);
  EXPECT_EQ(reply.data, datagram);
  EXPECT_EQ(net::ToEndpoint(reply.from), LocalOf(receiver));
}

}  // namespace
