#include "link/tcp_data_task.h"

#include "common/receiver_state.h"
#include "link/command_frames.h"
#include "link/lan_block_output.h"
#include "link/lan_buffers.h"
#include "link/lan_command_sender.h"
#include "link/lan_connect_task.h"
#include "link/lan_format.h"
#include "link/lan_task_lease.h"
#include "link/lan_task_run.h"
#include "link/receive_records.h"
#include "link/stream_sockets.h"
#include "platform/clock.h"
#include "platform/sockets.h"
#include "platform/trace.h"

namespace rlink {
namespace {

constexpr std::uint32_t kMissBudget = 100;
constexpr std::uint32_t kMissPerBadBlock = 10;
// Real time granted to the socket layer to end receives and sends.
constexpr std::uint32_t kCollectMs = 1000;

RxRecord g_records[kLANRxSlotCount];

enum class Next { Pass, Exit };

class TCPStream {
 public:
  explicit TCPStream(const LANTaskLease& lease) : lease_(lease) {}
  void Run();

 private:
  bool Connected() const { return sock_ != net::kInvalidSocket && common::LANSocket.load() == sock_; }
  Next Pass();
  Next Connect();
  Next Poll();
  Next Validate(const RxResult& r);
  Next Deliver();
  Next Fail();
  void Repost();
  void Drop(std::uint32_t pauseMs);
  void Exit();

  const LANTaskLease& lease_;
  RxRing ring_{g_records, kLANRxSlotCount};
  LANFormat fmt_ = TakeLANFormat();
  net::SocketHandle sock_ = net::kInvalidSocket;  // the connection the receives are posted on
  int j_ = 0;
  int k_ = 0;
  std::uint32_t miss_ = 0;
};

void TCPStream::Run() {
  common::LANLostCount = 0;
  RestartLANSender(common::LANSocket.load(), kCollectMs);
  if (!lease_.Stopping()) {
    try {
      while (Pass() == Next::Pass && !lease_.Stopping()) {
      }
    } catch (...) {
      KXJ_TRACE_CAUGHT();
      // A failure ends the task, but never leaves a receive posted.
    }
  }
  Exit();
}

Next TCPStream::Pass() {
  if (!Connected()) return Connect();
  return Poll();
}

// A connection that this task did not post on (one left open after UDP
// streaming, or made by someone else) is dropped: its stream is in no
// known state and was never started by this task.
Next TCPStream::Connect() {
  if (sock_ != net::kInvalidSocket || common::LANSocket.load() != net::kInvalidSocket) {
    CloseLANSocketIf(sock_);
    if (common::LANSocket.load() != net::kInvalidSocket) CloseLANSocket();
    sock_ = net::kInvalidSocket;
  }
  plat::ITask con = common::ConTaskHandle.get();
  if (!con) con = StartConnectTask();
  if (!con.Wait(500)) {
    CloseLANSocket();  // aborts its connect; the task gives up
    con.Wait(500);
  }
  common::ConTaskHandle.ReleaseIf(con);
  if (lease_.Stopping()) return Next::Exit;
  const net::SocketHandle s = common::LANSocket.load();
  if (s == net::kInvalidSocket || !ring_.Collect(net::kInvalidSocket, kCollectMs)) {
    if (s != net::kInvalidSocket) CloseLANSocketIf(s);
    plat::Sleep(300);
    return Next::Pass;
  }
  sock_ = s;
  fmt_ = TakeLANFormat();
  for (int i = 0; i < kLANRxSlotCount; ++i) {
    if (ring_.PostStream(i, s, LANRxSlots[i], fmt_.BlockBytes()) != 0) {
      Drop(300);
      return Next::Pass;
    }
  }
  std::uint8_t start[7];
  BuildStartStreamFrame(++common::LANCmdCounter, common::TransportTCP, fmt_.StartCode(), start);
  net::send(s, start, sizeof start, 0);
  common::LANNextSeq = 0;
  common::LANLostCount = 0;
  RestartLANSender(s, kCollectMs);
  j_ = 0;
  return Next::Pass;
}

Next TCPStream::Poll() {
  for (;;) {
    const RxResult r = ring_.Poll(j_, sock_);
    if (r.state == RxState::Done) return lease_.Stopping() ? Next::Exit : Validate(r);
    if (r.state == RxState::Failed) {
      if (lease_.Stopping()) return Next::Exit;
      miss_ = kMissBudget;
      return Validate(r);
    }
    plat::Sleep(2);
    ++miss_;
    if (lease_.Stopping()) return Next::Exit;
    if (!Connected()) return Validate(r);
    if (miss_ >= kMissBudget) return Fail();
  }
}

Next TCPStream::Validate(const RxResult& r) {
  if (!Connected()) {
    // Closed by another part: its receives end with the socket, and the
    // next pass collects them before posting on a new connection.
    miss_ = 0;
    return Next::Pass;
  }
  if (miss_ > kMissBudget - 1) return Fail();
  if (r.bytes != fmt_.BlockBytes()) return Fail();
  if (!HasLANMagic(LANRxSlots[j_] + fmt_.sampleBytes)) return Fail();
  return Deliver();
}

Next TCPStream::Deliver() {
  std::uint8_t* block = LANRxSlots[j_];
  if (common::LANDeliverSamples) {
    std::uint8_t* ch1 = block;
    std::uint8_t* ch2 = block;
    if (fmt_.expand16) {
      PlaceLANSamples(fmt_, 0, block, fmt_.sampleBytes, k_);
      ch1 = IQOut1[k_];
      ch2 = IQOut2[k_];
      k_ = 1 - k_;
    }
    DeliverLANBlock(fmt_, ch1, ch2);
    // Given up while the host held the block: the link belongs to another task now.
    if (lease_.Superseded()) return Next::Exit;
  }
  HandleLANTrailer(block + fmt_.sampleBytes);
  miss_ = 0;
  if (!Connected()) return Next::Pass;  // the reply parser closed it
  Repost();
  return Next::Pass;
}

Next TCPStream::Fail() {
  ++common::LANLostCount;
  miss_ += kMissPerBadBlock;
  if (miss_ < kMissBudget) {
    Repost();
    return Next::Pass;
  }
  Drop(200);
  return Next::Pass;
}

void TCPStream::Repost() {
  const int error = ring_.PostStream(j_, sock_, LANRxSlots[j_], fmt_.BlockBytes());
  j_ = (j_ + 1) % kLANRxSlotCount;
  if (error != 0) Drop(300);
}

void TCPStream::Drop(std::uint32_t pauseMs) {
  CloseLANSocketIf(sock_);
  sock_ = net::kInvalidSocket;
  plat::Sleep(pauseMs);
  miss_ = 0;
}

// The connection stays open as the command channel; the receives posted on
// it are cancelled and collected.
void TCPStream::Exit() { ring_.Collect(Connected() ? sock_ : net::kInvalidSocket, kCollectMs); }

}  // namespace

void TReTask::Invoke() { RunLANDataTask<TCPStream>(common::TransportTCP, kCollectMs); }

}  // namespace rlink
