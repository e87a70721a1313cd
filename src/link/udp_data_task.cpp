#include "link/udp_data_task.h"

#include <cstring>

#include "common/receiver_state.h"
#include "link/command_frames.h"
#include "link/lan_block_output.h"
#include "link/lan_buffers.h"
#include "link/lan_command_sender.h"
#include "link/lan_format.h"
#include "link/lan_task_lease.h"
#include "link/lan_task_run.h"
#include "link/receive_records.h"
#include "link/stream_sockets.h"
#include "link/udp_block_assembly.h"
#include "platform/clock.h"
#include "platform/sockets.h"
#include "platform/trace.h"

namespace rlink {
namespace {

constexpr std::uint32_t kMissBudget = 100;
constexpr std::uint32_t kCollectMs = 1000;

RxRecord g_records[kLANMaxUnits];
// The trailer of a block that waits for late datagrams; its slot is reposted.
std::uint8_t g_keptTrailer[kTrailerMaxBytes];

enum class Next { Pass, Exit };

class UDPStream final : UDPBlockOutput {
 public:
  explicit UDPStream(const LANTaskLease& lease) : lease_(lease) {}
  void Run();

 private:
  bool Open() const { return sock_ != net::kInvalidSocket && common::UDPSocket.load() == sock_; }
  Next Create();
  Next Poll();
  Next Validate(const RxResult& r);
  Next Fail();
  Next Miss();
  void Repost();
  void Drop();
  void Exit();

  const std::uint8_t* Datagram() const { return UDPRxSlots[i_]; }
  const std::uint8_t* Trailer() const { return Datagram() + 2 + fmt_.UnitSampleBytes(fmt_.units - 1); }
  void Place(std::uint32_t index) override;
  void Clear(std::uint32_t first, std::uint32_t count) override;
  void KeepTrailer() override;
  bool Deliver(bool keptTrailer, bool samples) override;
  void CountLoss() override { ++common::LANLostCount; }
  void SkipTrailer() override { ++common::LANNextSeq; }

  const LANTaskLease& lease_;
  RxRing ring_{g_records, kLANMaxUnits};
  LANFormat fmt_ = TakeLANFormat();
  net::SocketHandle sock_ = net::kInvalidSocket;
  UDPBlockAssembly blocks_{*this};
  std::uint32_t i_ = 0;  // slot visited next, 0 to N-1
  std::uint32_t miss_ = 0;
};

void UDPStream::Run() {
  if (common::UDPSocket.load() != net::kInvalidSocket) {
    CloseUDPSocket();
    plat::Sleep(300);
  }
  common::LANLostCount = 0;
  RestartLANSender(common::LANSocket.load(), kCollectMs);
  if (!lease_.Stopping()) {
    try {
      while (!lease_.Stopping()) {
        if ((Open() ? Poll() : Create()) == Next::Exit) break;
      }
    } catch (...) {
      KXJ_TRACE_CAUGHT();
      // A failure ends the task, but never leaves a receive posted.
    }
  }
  Exit();
}

// Bound, with its first receive posted and a big receive buffer, before the
// start frame asks for the stream.
Next UDPStream::Create() {
  sock_ = net::kInvalidSocket;
  if (!ring_.Collect(net::kInvalidSocket, kCollectMs)) {
    plat::Sleep(250);
    return Next::Pass;
  }
  const net::SocketHandle s = net::socket(net::kAfInet, net::kSockDgram, net::kIpprotoUdp);
  if (s == net::kInvalidSocket) {
    plat::Sleep(250);
    return Next::Pass;
  }
  common::UDPSocket = s;
  sock_ = s;
  fmt_ = TakeLANFormat();
  common::LANLostCount = 0;
  common::LANNextSeq = 0;
  if (net::bind(s, {0, 0}) != 0) {
    Drop();
    return Next::Pass;
  }
  net::setsockopt(s, net::SockOpt::RcvBuf, 16777216);
  net::setsockopt(s, net::SockOpt::RcvTimeo, 200);
  net::setsockopt(s, net::SockOpt::SndTimeo, 200);
  i_ = 0;
  if (ring_.PostDatagram(i_, s, UDPRxSlots[i_], kUDPDatagramBytes) != 0) {
    Drop();
    return Next::Pass;
  }
  blocks_.Start(fmt_.units);
  std::uint8_t start[7];
  BuildStartStreamFrame(++common::LANCmdCounter, common::TransportUDP, fmt_.StartCode(), start);
  if (net::sendto(s, start, sizeof start, 0, common::UDPEndpoint.get()) != static_cast<int>(sizeof start)) {
    CloseUDPSocketIf(s);
    sock_ = net::kInvalidSocket;
    plat::Sleep(10);
  }
  return Next::Pass;
}

Next UDPStream::Poll() {
  for (;;) {
    const RxResult r = ring_.Poll(i_, sock_);
    if (r.state == RxState::Done) return lease_.Stopping() ? Next::Exit : Validate(r);
    if (r.state == RxState::Failed) {
      if (lease_.Stopping()) return Next::Exit;
      // A datagram too big for its slot is one bad datagram, not a failed receive.
      if (r.error != net::kWsaeMsgSize) miss_ = kMissBudget;
      return Validate(r);
    }
    plat::Sleep(2);
    if (lease_.Stopping()) return Next::Exit;
    if (!Open()) return Validate(r);
    if (miss_ + 1 >= kMissBudget) {
      miss_ = kMissBudget;
      return Validate(r);
    }
    ++miss_;
  }
}

Next UDPStream::Validate(const RxResult& r) {
  if (!Open()) {
    miss_ = 0;
    return Next::Pass;
  }
  if (miss_ > kMissBudget - 1) return Fail();
  // Only the receiver's datagrams count; anything else is dropped unseen.
  if (ring_.From(i_) != common::UDPEndpoint.get()) {
    Repost();
    return Next::Pass;
  }
  if (r.state != RxState::Done || r.bytes != kUDPDatagramBytes) return Fail();
  const std::uint8_t* datagram = Datagram();
  const std::uint32_t index = datagram[0] | static_cast<std::uint32_t>(datagram[1]) << 8;
  if (index >= fmt_.units) return Fail();
  const bool last = index + 1 == fmt_.units;
  switch (blocks_.Take(index, !last || HasLANMagic(Trailer()))) {
    case UDPBlockAssembly::Outcome::Stop:
      return Next::Exit;
    case UDPBlockAssembly::Outcome::BadTrailer:
      return Miss();  // the block it ended is gone; the next one is still whole
    case UDPBlockAssembly::Outcome::Taken:
    case UDPBlockAssembly::Outcome::Duplicate:
      break;
  }
  if (Open()) Repost();  // else the reply parser closed it
  return Next::Pass;
}

void UDPStream::Place(std::uint32_t index) {
  PlaceLANSamples(fmt_, std::size_t{index} * kLANUnitBytes, Datagram() + 2, fmt_.UnitSampleBytes(index), 0);
}

void UDPStream::Clear(std::uint32_t first, std::uint32_t count) {
  ClearLANSamples(fmt_, std::size_t{first} * kLANUnitBytes, std::size_t{count} * kLANUnitBytes, 0);
}

void UDPStream::KeepTrailer() { std::memcpy(g_keptTrailer, Trailer(), sizeof g_keptTrailer); }

bool UDPStream::Deliver(bool keptTrailer, bool samples) {
  if (samples && common::LANDeliverSamples) {
    DeliverLANBlock(fmt_, IQOut1[0], IQOut2[0]);
    if (lease_.Superseded()) return false;
  }
  HandleLANTrailer(keptTrailer ? g_keptTrailer : Trailer());
  miss_ = 0;
  return true;
}

Next UDPStream::Fail() {
  blocks_.Spoilt();
  return Miss();
}

// A bad datagram: one loss, and one more towards remaking the socket.
Next UDPStream::Miss() {
  CountLoss();
  ++miss_;
  if (miss_ < kMissBudget) {
    if (Open()) Repost();
    return Next::Pass;
  }
  miss_ = 0;
  if (Open()) {
    CloseUDPSocketIf(sock_);
    sock_ = net::kInvalidSocket;
    plat::Sleep(250);
  }
  return Next::Pass;
}

// One receive in flight, on the slot visited next: while datagrams are
// queued it completes at once, so a datagram costs one call and no
// completion of its own; only an empty queue leaves it pending. The socket's
// big buffer, not posted receives, holds what comes meanwhile.
void UDPStream::Repost() {
  i_ = (i_ + 1) % fmt_.units;
  if (ring_.PostDatagram(i_, sock_, UDPRxSlots[i_], kUDPDatagramBytes) != 0) Drop();
}

void UDPStream::Drop() {
  CloseUDPSocketIf(sock_);
  sock_ = net::kInvalidSocket;
  miss_ = 0;
  plat::Sleep(250);
}

void UDPStream::Exit() {
  CloseUDPSocketIf(sock_);  // ends the receive in flight
  ring_.Collect(net::kInvalidSocket, kCollectMs);
}

}  // namespace

void TUDPTask::Invoke() { RunLANDataTask<UDPStream>(common::TransportUDP, kCollectMs); }

}  // namespace rlink
