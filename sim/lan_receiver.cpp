#include "sim/lan_receiver.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "common/receiver_commands.h"

namespace sim {
namespace {

using common::kTCPPort;
using common::kUDPPort;
constexpr std::size_t kUnit = 1456;
// A datagram is one unit of the block behind a two-byte index, 1458 bytes in all.
constexpr std::size_t kDatagram = kUnit + 2;
// The largest format in FormatOf has 718 units, or 1045408 bytes, so a buffer of this size holds a
// block of any format.
constexpr std::size_t kMaxBlock = 718 * kUnit;

// Writes the low byte first whatever the host's byte order: 0x12345678 becomes 78 56 34 12.
void Put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void Put16(std::uint8_t* p, std::int32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
// Keeps the low 24 bits of the two's complement value, so -2 becomes FE FF FF.
void Put24(std::uint8_t* p, std::int32_t v) {
  Put16(p, v);
  p[2] = static_cast<std::uint8_t>(v >> 16);
}

void ShutAndClose(net::SocketHandle& s) {
  if (s == net::kInvalidSocket) return;
  // Shutting down first ends a recv or send that another thread is blocked in; a close alone need
  // not wake it.
  net::shutdown(s, net::kSdBoth);
  net::closesocket(s);
  s = net::kInvalidSocket;
}

std::atomic<std::uint32_t> g_addressCounter{0};

// The socket layer may let go of a closed socket's port a moment later.
bool Bind(net::SocketHandle s, const net::Ipv4Endpoint& at) {
  net::setsockopt(s, net::SockOpt::ReuseAddr, 1);
  // Only an address in use is worth waiting for; 200 tries 5 ms apart give up after about a
  // second, and other errors fail at once.
  for (int tries = 0; tries < 200; ++tries) {
    if (net::bind(s, at) == 0) return true;
    if (net::WSAGetLastError() != net::kWsaeAddrInUse) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

}  // namespace

std::uint32_t TestLoopbackAddress(std::uint32_t ordinal) {
  const std::uint32_t n = g_addressCounter.fetch_add(1);
  const std::uint8_t bytes[4] = {127, static_cast<std::uint8_t>(1 + (ordinal >> 8) % 255),
                                 static_cast<std::uint8_t>(ordinal), static_cast<std::uint8_t>(1 + n % 254)};
  std::uint32_t addr;
  std::memcpy(&addr, bytes, 4);  // network order: first octet first
  return addr;
}

std::uint32_t ReceiverTestAddress(std::uint32_t ordinal) {
#if defined(_WIN32)
  (void)ordinal;
  const std::uint8_t bytes[4] = {127, 0, 0, 1};
  std::uint32_t addr;
  std::memcpy(&addr, bytes, 4);
  return addr;
#else
  return TestLoopbackAddress(ordinal);
#endif
}

LANReceiver::Format LANReceiver::FormatOf(std::uint8_t code) {
  switch (code) {
    case 0x07: return {359, 0x7F800, true, false};
    case 0x0F: return {718, 0xFF000, true, true};
    case 0x0B: return {539, 0xBF400, false, false};
    default: return {};
  }
}

// Frames on the command channel carry no length: the opcode tells it.
std::size_t LANReceiver::FrameLength(std::uint8_t op) {
  switch (op) {
    case 0x12: return 6;
    case 0x15:
    case 0x16: return 7;
    case 0xF5:
    case 0xB4:
    case 0x0B:
    case 0x0C: return 9;
    case 0xB0: return 11;
    case 0xF2: return 8;
    case 0x0D: return 4 + 259;
    default: return 0;
  }
}

LANReceiver::LANReceiver(ReceiverEngine& engine, std::uint32_t address) : engine_(engine), address_(address) {}

LANReceiver::~LANReceiver() {
  std::vector<std::shared_ptr<Connection>> conns;
  {
    std::lock_guard<std::mutex> lk(m_);
    stopping_ = true;
    conns = conns_;
  }
  cv_.notify_all();
  CloseListener();
  for (auto& c : conns) CloseConnection(*c);
  {
    std::lock_guard<std::mutex> lk(m_);
    if (udp_ != net::kInvalidSocket) net::closesocket(udp_);
    udp_ = net::kInvalidSocket;
  }
  for (auto& c : conns) {
    if (c->reader.joinable()) c->reader.join();
    if (c->streamer.joinable()) c->streamer.join();
  }
  if (udpReader_.joinable()) udpReader_.join();
  if (udpStreamer_.joinable()) udpStreamer_.join();
}

bool LANReceiver::Start() {
  const net::SocketHandle u = net::socket(net::kAfInet, net::kSockDgram, net::kIpprotoUdp);
  if (u == net::kInvalidSocket) return false;
  if (!Bind(u, {address_, net::htons(kUDPPort)})) {
    net::closesocket(u);
    return false;
  }
  udp_ = u;
  udpReader_ = std::thread(&LANReceiver::UDPReadLoop, this, u);
  udpStreamer_ = std::thread(&LANReceiver::UDPStreamLoop, this, u);
  return OpenListener(Listening::Accept);
}

bool LANReceiver::OpenListener(Listening mode) {
  if (mode == Listening::Refuse) return true;
  const net::SocketHandle l = net::WSASocketW(net::kAfInet, net::kSockStream, net::kIpprotoTcp);
  if (l == net::kInvalidSocket) return false;
  const net::Ipv4Endpoint at{address_, net::htons(kTCPPort)};
  // A stalled listener takes one connection into its queue and no more, so
  // that the next connect hangs.
  if (!Bind(l, at) || net::listen(l, mode == Listening::Stall ? 0 : 16) != 0) {
    net::closesocket(l);
    return false;
  }
  std::lock_guard<std::mutex> lk(m_);
  listener_ = l;
  if (mode == Listening::Stall) {
    stallPeer_ = net::WSASocketW(net::kAfInet, net::kSockStream, net::kIpprotoTcp);
    net::connect(stallPeer_, at);
  } else {
    acceptor_ = std::thread(&LANReceiver::AcceptLoop, this, l);
  }
  return true;
}

void LANReceiver::CloseListener() {
  std::thread acceptor;
  {
    std::lock_guard<std::mutex> lk(m_);
    if (listener_ != net::kInvalidSocket) net::closesocket(listener_);
    listener_ = net::kInvalidSocket;
    if (stallPeer_ != net::kInvalidSocket) net::closesocket(stallPeer_);
    stallPeer_ = net::kInvalidSocket;
    acceptor = std::move(acceptor_);
  }
  if (acceptor.joinable()) acceptor.join();
}

void LANReceiver::SetListening(Listening l) {
  CloseListener();
  {
    std::lock_guard<std::mutex> lk(m_);
    listening_ = l;
  }
  OpenListener(l);
}

void LANReceiver::AcceptLoop(net::SocketHandle listener) {
  for (;;) {
    const net::SocketHandle s = net::accept(listener, nullptr);
    if (s == net::kInvalidSocket) return;  // the listener was closed
    auto c = std::make_shared<Connection>();
    c->sock = s;
    std::lock_guard<std::mutex> lk(m_);
    if (stopping_) {
      net::closesocket(s);
      return;
    }
    ++connections_;
    conns_.push_back(c);
    c->reader = std::thread(&LANReceiver::ReadLoop, this, c);
    c->streamer = std::thread(&LANReceiver::StreamLoop, this, c);
  }
}

void LANReceiver::CloseConnection(Connection& c) {
  net::SocketHandle s;
  {
    std::lock_guard<std::mutex> lk(m_);
    if (c.closed) return;
    c.closed = true;
    s = c.sock;
  }
  cv_.notify_all();
  ShutAndClose(s);
}

void LANReceiver::DropConnections() {
  std::vector<std::shared_ptr<Connection>> conns;
  {
    std::lock_guard<std::mutex> lk(m_);
    conns = conns_;
  }
  for (auto& c : conns) CloseConnection(*c);
}

void LANReceiver::ReadLoop(std::shared_ptr<Connection> c) {
  std::vector<std::uint8_t> pending;
  std::uint8_t buf[4096];
  for (;;) {
    const int n = net::recv(c->sock, buf, sizeof buf, 0);
    if (n <= 0) break;
    pending.insert(pending.end(), buf, buf + n);
    while (pending.size() >= 5) {
      const std::size_t len = FrameLength(pending[4]);
      if (len == 0) {
        pending.clear();  // no way to find the next frame
        break;
      }
      if (pending.size() < len) break;
      OnTCPFrame(*c, pending.data(), len);
      pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(len));
    }
  }
  CloseConnection(*c);
}

void LANReceiver::OnTCPFrame(Connection& c, const std::uint8_t* f, std::size_t n) {
  engine_.OnCommandFrame(f, n, FrameLink::LAN);
  const std::uint8_t op = f[4];
  if (op == 0x12) {
    IdentifyAnswer answer;
    {
      std::lock_guard<std::mutex> lk(m_);
      ++identifies_;
      answer = identify_;
    }
    if (answer == IdentifyAnswer::Silent) return;
    std::uint8_t reply[12] = {f[0], f[1], f[2], f[3], 0x12, engine_.serialByte};
    Put32(reply + 8, engine_.firmwareVersion & 0xFFFFFF);
    std::lock_guard<std::mutex> sl(c.sendLock);
    net::send(c.sock, reply, answer == IdentifyAnswer::ElevenBytes ? 11 : 12, 0);
    return;
  }
  std::lock_guard<std::mutex> lk(m_);
  if (op == 0x15 && f[5] == 1) {
    c.stream = Stream{FormatOf(f[6]), 0, {0, 0}, true};
    c.stream.on = c.stream.format.units != 0;
  } else if (op == 0x16 && f[5] == 1) {
    c.stream.on = false;
  } else if (op == 0x16 && f[5] == 0) {
    udpStream_.on = false;
  }
  cv_.notify_all();
}

bool LANReceiver::AwaitBlock(std::unique_lock<std::mutex>& lk, const Stream& stream, bool& connectionClosed) {
  cv_.wait(lk, [&] { return stopping_ || connectionClosed || (stream.on && streaming_ && budget_ != 0); });
  if (stopping_ || connectionClosed) return false;
  if (budget_ > 0) --budget_;
  return true;
}

LANReceiver::BlockFault LANReceiver::TakeFault() {
  if (faults_.empty()) return {};
  const BlockFault f = faults_.front();
  faults_.erase(faults_.begin());
  return f;
}

void LANReceiver::Pace(std::chrono::steady_clock::time_point& next) {
  double pace;
  {
    std::lock_guard<std::mutex> lk(m_);
    pace = pace_;
  }
  if (pace <= 0) return;
  const auto now = std::chrono::steady_clock::now();
  next = std::max(next, now - std::chrono::milliseconds(100)) +
         std::chrono::microseconds(static_cast<std::int64_t>(1e6 / pace));
  if (next > now) std::this_thread::sleep_until(next);
}

void LANReceiver::StreamLoop(std::shared_ptr<Connection> c) {
  std::vector<std::uint8_t> block(kMaxBlock);
  auto next = std::chrono::steady_clock::now();
  for (;;) {
    Stream snapshot;
    BlockFault fault;
    {
      std::unique_lock<std::mutex> lk(m_);
      if (!AwaitBlock(lk, c->stream, c->closed)) return;
      fault = TakeFault();
      BuildBlock(c->stream, fault, block.data());
      snapshot = c->stream;
      ++blocksSent_;
    }
    const int bytes = static_cast<int>(snapshot.format.BlockBytes());
    std::lock_guard<std::mutex> sl(c->sendLock);
    if (fault.shortThenClose) {
      net::send(c->sock, block.data(), bytes / 2, 0);
      CloseConnection(*c);
      return;
    }
    // A broken connection is closed by the reading side, which first takes
    // the frames that arrived before the break (a stop frame among them).
    if (net::send(c->sock, block.data(), bytes, 0) != bytes) return;
    Pace(next);
  }
}

void LANReceiver::BuildBlock(Stream& s, const BlockFault& fault, std::uint8_t* out) {
  const Format& f = s.format;
  std::uint8_t* p = out;
  // A bad block's samples matter to nobody: it goes out without them, fast.
  for (std::uint32_t n = 0; n < (fault.badMagic ? 0 : 130560); ++n) {
    if (!f.sixteenBit) {
      const std::uint64_t k = s.sample[0]++;
      Put24(p, ReceiverEngine::SampleI(0, k, false));
      Put24(p + 3, ReceiverEngine::SampleQ(0, k, false));
      p += 6;
      continue;
    }
    for (int ch = 0; ch < (f.twoChannels ? 2 : 1); ++ch) {
      const std::uint64_t k = s.sample[ch]++;
      Put16(p, ReceiverEngine::SampleI(ch, k, true));
      Put16(p + 2, ReceiverEngine::SampleQ(ch, k, true));
      p += 4;
    }
  }
  std::uint8_t* t = out + f.sampleBytes;
  std::memset(t, 0, f.BlockBytes() - f.sampleBytes);
  s.sequence += fault.sequenceJump;
  Put32(t, s.sequence++);
  Put32(t + 8, fault.badMagic ? 0xDEADBEEF : 0x12345678);
  Put32(t + 12, 0x9ABCDEF0);
  std::vector<SimReply> replies;
  bool fresh = false;
  Put32(t + 16, engine_.NextStatusForBlock(replies, 10, &fresh));
  std::uint32_t count = static_cast<std::uint32_t>(replies.size());
  if (fresh && replyCountOnce_ != ~0u) {
    count = replyCountOnce_;
    replyCountOnce_ = ~0u;
    while (!replies.empty() && replies.size() < count) replies.push_back(replies.back());
  }
  Put32(t + 20, count);
  for (std::size_t i = 0; i < replies.size() && i < 11; ++i) {
    Put32(t + 24 + 8 * i, replies[i].code);
    Put32(t + 28 + 8 * i, replies[i].sequence);
  }
}

void LANReceiver::UDPReadLoop(net::SocketHandle udp) {
  std::uint8_t buf[64];
  for (;;) {
    net::Ipv4Endpoint from;
    const int n = net::recvfrom(udp, buf, sizeof buf, 0, &from);
    if (n == net::kSocketError) {
      if (net::WSAGetLastError() == net::kWsaeMsgSize) continue;
      std::lock_guard<std::mutex> lk(m_);
      if (stopping_) return;
      continue;
    }
    if (n < 5) continue;
    if (buf[4] == 0x12 && n == 6) {
      ProbeAnswer answer;
      {
        std::lock_guard<std::mutex> lk(m_);
        ++probes_;
        answer = probe_;
      }
      if (answer == ProbeAnswer::Silent) continue;
      std::uint8_t reply[12] = {buf[0], buf[1], buf[2], buf[3], 0x12, engine_.serialByte};
      if (answer == ProbeAnswer::WrongCode) reply[4] = 0x13;
      net::sendto(udp, reply, answer == ProbeAnswer::EightBytes ? 8 : 12, 0, from);
    } else if (buf[4] == 0x15 && n == 7 && buf[5] == 0) {
      engine_.OnCommandFrame(buf, 7, FrameLink::LAN);
      std::lock_guard<std::mutex> lk(m_);
      udpTarget_ = from;
      udpStream_ = Stream{FormatOf(buf[6]), 0, {0, 0}, true};
      udpStream_.on = udpStream_.format.units != 0;
      cv_.notify_all();
    }
  }
}

void LANReceiver::UDPStreamLoop(net::SocketHandle udp) {
  std::vector<std::uint8_t> block(kMaxBlock + kDatagram);
  std::uint8_t datagram[kDatagram + 64];
  auto next = std::chrono::steady_clock::now();
  bool never = false;
  for (;;) {
    Format f;
    net::Ipv4Endpoint to;
    std::vector<Datagram> plan;
    {
      std::unique_lock<std::mutex> lk(m_);
      if (!AwaitBlock(lk, udpStream_, never)) return;
      BuildBlock(udpStream_, TakeFault(), block.data());
      f = udpStream_.format;
      to = udpTarget_;
      if (!udpPlans_.empty()) {
        plan = std::move(udpPlans_.front());
        udpPlans_.erase(udpPlans_.begin());
      }
      ++udpBlocksSent_;
      ++blocksSent_;
    }
    if (plan.empty()) {
      for (std::uint32_t u = 0; u < f.units; ++u) plan.push_back({u});
    }
    for (const Datagram& d : plan) {
      const std::uint32_t index = d.index < 0 ? d.unit : static_cast<std::uint32_t>(d.index);
      std::memset(datagram, 0, sizeof datagram);
      datagram[0] = static_cast<std::uint8_t>(index);
      datagram[1] = static_cast<std::uint8_t>(index >> 8);
      if (d.unit < f.units) std::memcpy(datagram + 2, block.data() + std::size_t{d.unit} * kUnit, kUnit);
      net::sendto(udp, datagram, static_cast<int>(std::min<std::size_t>(d.length, sizeof datagram)), 0, to);
    }
    Pace(next);
  }
}

void LANReceiver::SendForeignDatagram() {
  net::Ipv4Endpoint to;
  {
    std::lock_guard<std::mutex> lk(m_);
    to = udpTarget_;
  }
  const net::SocketHandle s = net::socket(net::kAfInet, net::kSockDgram, net::kIpprotoUdp);
  net::bind(s, {address_, 0});
  std::uint8_t datagram[kDatagram];
  std::memset(datagram, 0xEE, sizeof datagram);
  datagram[0] = datagram[1] = 0;
  net::sendto(s, datagram, sizeof datagram, 0, to);
  net::closesocket(s);
}

void LANReceiver::SetIdentifyAnswer(IdentifyAnswer a) {
  std::lock_guard<std::mutex> lk(m_);
  identify_ = a;
}
void LANReceiver::SetProbeAnswer(ProbeAnswer a) {
  std::lock_guard<std::mutex> lk(m_);
  probe_ = a;
}
void LANReceiver::SetStreaming(bool on) {
  {
    std::lock_guard<std::mutex> lk(m_);
    streaming_ = on;
  }
  cv_.notify_all();
}
void LANReceiver::SetBlockBudget(std::int64_t blocks) {
  {
    std::lock_guard<std::mutex> lk(m_);
    budget_ = blocks;
  }
  cv_.notify_all();
}
void LANReceiver::AddBlocks(std::int64_t blocks) {
  {
    std::lock_guard<std::mutex> lk(m_);
    budget_ = std::max<std::int64_t>(budget_, 0) + blocks;
  }
  cv_.notify_all();
}
void LANReceiver::SetPace(double blocksPerSecond) {
  std::lock_guard<std::mutex> lk(m_);
  pace_ = blocksPerSecond;
}
void LANReceiver::QueueBlockFault(const BlockFault& f, int count) {
  std::lock_guard<std::mutex> lk(m_);
  faults_.insert(faults_.end(), static_cast<std::size_t>(count), f);
}
void LANReceiver::SetReplyCountOnce(std::uint32_t count) {
  std::lock_guard<std::mutex> lk(m_);
  replyCountOnce_ = count;
}
void LANReceiver::QueueUDPPlan(std::vector<Datagram> plan) {
  std::lock_guard<std::mutex> lk(m_);
  udpPlans_.push_back(std::move(plan));
}

int LANReceiver::Connections() const {
  std::lock_guard<std::mutex> lk(m_);
  return connections_;
}
int LANReceiver::IdentifyRequests() const {
  std::lock_guard<std::mutex> lk(m_);
  return identifies_;
}
int LANReceiver::Probes() const {
  std::lock_guard<std::mutex> lk(m_);
  return probes_;
}
std::uint64_t LANReceiver::BlocksSent() const {
  std::lock_guard<std::mutex> lk(m_);
  return blocksSent_;
}
std::uint64_t LANReceiver::UDPBlocksSent() const {
  std::lock_guard<std::mutex> lk(m_);
  return udpBlocksSent_;
}
bool LANReceiver::UDPStreaming() const {
  std::lock_guard<std::mutex> lk(m_);
  return udpStream_.on;
}

}  // namespace sim
