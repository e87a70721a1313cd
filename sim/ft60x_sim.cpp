/*
 * Stands in for the FT60x driver library and the device behind it, entirely in memory. A library
 * call takes m_, passes Enter, which counts it, expires overdue transfers and may return a
 * scripted failure, and then has its handle and arguments checked. Reads queue in reads_ and are
 * fed by Pump, from the script first and then from the peer; writes complete at once unless they
 * are held. Transfers finish in Complete, which wakes the callers blocked in Await. An overlapped
 * transfer needs InitializeOverlapped first, since that creates the record it runs in.
 */
#include "sim/ft60x_sim.h"

#include "common/receiver_commands.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace sim {

using namespace ft60x;

void SetFT60xBridgeDevice(FT60xSim* device);  // ft60x_sim_bridge.cpp

namespace {

constexpr char kDescription[] = "FTDI SuperSpeed-FIFO Bridge";

bool IsPipe(UCHAR pipe) { return pipe == common::kPipeCommandOut || pipe == common::kPipeStreamIn; }
int Index(FT60xSim::Call call) { return static_cast<int>(call); }
// Index values subscript counts_ and failures_, so kCalls has to stay one past CycleDevicePort.
static_assert(static_cast<int>(FT60xSim::Call::CycleDevicePort) + 1 == FT60xSim::kCalls);

// Reads and result queries are the stream itself: counted, not logged.
bool IsStreamTraffic(FT60xSim::Call call) {
  using C = FT60xSim::Call;
  return call == C::ReadPipe || call == C::ReadPipeEx || call == C::GetOverlappedResult;
}

}  // namespace

FT60xSim::FT60xSim() { SetFT60xBridgeDevice(this); }

FT60xSim::~FT60xSim() { SetFT60xBridgeDevice(nullptr); }

// --- scripting -------------------------------------------------------------

void FT60xSim::Unplug() {
  std::lock_guard<std::mutex> lk(m_);
  present_ = false;
  // The entries stay in the list as dead ones, so CheckHandle reports FT_DEVICE_NOT_FOUND for them
  // rather than an invalid handle, and Close still accepts them.
  for (auto& h : handles_) h.live = false;
  EndWhere([](const Transfer&) { return true; }, FT_IO_ERROR);
}

// Brings the device back but not its old handles: the program has to call Create again. A dead
// handle not yet closed does not stand in the way of that.
void FT60xSim::Plug() {
  std::lock_guard<std::mutex> lk(m_);
  present_ = true;
}

void FT60xSim::Scripted(Step step) {
  std::lock_guard<std::mutex> lk(m_);
  script_.push_back(std::move(step));
  // A read may already be waiting for this step, and nothing else would feed it until the next
  // pump.
  Pump();
}

void FT60xSim::PushPacket(std::span<const std::uint8_t> packet) {
  Step s{Step::Packet};
  // A shorter packet is padded with zeros and a longer one cut, so that a packet step fills
  // exactly one packet.
  s.bytes.assign(kPacketBytes, 0);
  std::copy_n(packet.begin(), std::min(packet.size(), kPacketBytes), s.bytes.begin());
  Scripted(std::move(s));
}

// Ends a read early with FT_OK. After two packets, a tail of 100 bytes makes the read report 2 *
// kPacketBytes + 100 bytes.
void FT60xSim::PushShort(std::span<const std::uint8_t> tail) {
  Step s{Step::Short};
  s.bytes.assign(tail.begin(), tail.begin() + std::min(tail.size(), kPacketBytes));
  Scripted(std::move(s));
}

// Ends one read with this status; the bytes that read had already received still count in its
// result.
void FT60xSim::PushFailure(FT_STATUS status) { Scripted(Step{Step::Fail, status}); }
void FT60xSim::PushTimeout() { Scripted(Step{Step::Timeout, FT_TIMEOUT}); }

std::size_t FT60xSim::ScriptLeft() const {
  std::lock_guard<std::mutex> lk(m_);
  return script_.size();
}

void FT60xSim::HoldWrites() {
  std::lock_guard<std::mutex> lk(m_);
  holdWrites_ = true;
}

void FT60xSim::ReleaseWrites(FT_STATUS status) {
  std::lock_guard<std::mutex> lk(m_);
  holdWrites_ = false;
  // Held writes end in the order they were posted. With FT_OK their frames reach the peer now,
  // with another status they do not.
  EndWhere([](const Transfer& t) { return t.pipe == common::kPipeCommandOut; }, status);
}

void FT60xSim::FailNext(Call call, FT_STATUS status) {
  std::lock_guard<std::mutex> lk(m_);
  // Failures queue up per call type and are used one per call, oldest first, so two of them fail
  // the next two calls of that type.
  failures_[Index(call)].push_back({status, false});
}

void FT60xSim::FailNextOpenLeavingHandle(FT_STATUS status) {
  std::lock_guard<std::mutex> lk(m_);
  failures_[Index(Call::Create)].push_back({status, true});
}

void FT60xSim::SetTimeoutScale(double scale) {
  std::lock_guard<std::mutex> lk(m_);
  timeoutScale_ = scale;
}

void FT60xSim::TimeOutNow() {
  std::lock_guard<std::mutex> lk(m_);
  // Ends the pending transfers whatever their deadline, including those that have none.
  EndWhere([](const Transfer&) { return true; }, FT_TIMEOUT);
}

void FT60xSim::AttachPeer(Peer* peer) {
  std::lock_guard<std::mutex> lk(m_);
  peer_ = peer;
  Pump();
}

// The peer's signal that it has data for a waiting read. It locks m_, so it must not be called
// from inside ProduceStream or OnCommandFrame, which run with m_ held.
void FT60xSim::PeerReady() {
  std::lock_guard<std::mutex> lk(m_);
  Pump();
}

// Lets a test act only once n callers are really asleep in Await, without guessing at a delay.
void FT60xSim::WaitUntilBlocked(int n) const {
  std::unique_lock<std::mutex> lk(m_);
  cv_.wait(lk, [&] { return blocked_ >= n; });
}

// --- records -----------------------------------------------------------------

std::uint32_t FT60xSim::Count(Call call) const {
  std::lock_guard<std::mutex> lk(m_);
  return counts_[Index(call)];
}

std::uint32_t FT60xSim::Count(Call call, UCHAR pipe) const {
  std::lock_guard<std::mutex> lk(m_);
  // Counted from the log, which leaves out stream traffic: for reads and result queries this gives
  // 0, and only the overload without a pipe counts them.
  return static_cast<std::uint32_t>(
      std::count_if(log_.begin(), log_.end(), [&](const LoggedCall& c) { return c.call == call && c.pipe == pipe; }));
}

std::uint32_t FT60xSim::WaitingReads() const {
  std::lock_guard<std::mutex> lk(m_);
  return waitingReads_;
}

std::vector<FT60xSim::LoggedCall> FT60xSim::Log() const {
  std::lock_guard<std::mutex> lk(m_);
  return log_;
}

std::vector<FT60xSim::LoggedCall> FT60xSim::Log(Call call) const {
  std::lock_guard<std::mutex> lk(m_);
  std::vector<LoggedCall> out;
  std::copy_if(log_.begin(), log_.end(), std::back_inserter(out), [&](const LoggedCall& c) { return c.call == call; });
  return out;
}

std::vector<FT60xSim::Frame> FT60xSim::Frames() const {
  std::lock_guard<std::mutex> lk(m_);
  return frames_;
}

ULONG FT60xSim::PipeTimeout(UCHAR pipe) const {
  std::lock_guard<std::mutex> lk(m_);
  return pipe == common::kPipeStreamIn ? pipeTimeout_[1] : pipeTimeout_[0];
}

std::size_t FT60xSim::ReadsPending() const {
  std::lock_guard<std::mutex> lk(m_);
  return reads_.size();
}

FT_HANDLE FT60xSim::OpenHandle() const {
  std::lock_guard<std::mutex> lk(m_);
  for (const auto& h : handles_)
    if (h.live) return h.handle;
  return nullptr;
}

// --- the library's calls -------------------------------------------------------

FT_STATUS FT60xSim::CreateDeviceInfoList(LPDWORD numDevices) {
  std::lock_guard<std::mutex> lk(m_);
  FT_STATUS st = Enter(Call::CreateDeviceInfoList);
  const ULONG count = present_ ? 1 : 0;
  if (st == FT_OK && !numDevices) st = FT_INVALID_PARAMETER;
  if (st == FT_OK) *numDevices = count;
  return Logged(Call::CreateDeviceInfoList, 0, count, st);
}

FT_STATUS FT60xSim::Create(PVOID arg, ULONG flags, FT_HANDLE* handle) {
  std::lock_guard<std::mutex> lk(m_);
  Failure failure{};
  FT_STATUS st = Enter(Call::Create, &failure);
  if (st != FT_OK) {
    // The handle left by a failed open is entered as dead: calls with it get FT_DEVICE_NOT_FOUND,
    // and Close can still remove it.
    if (failure.leavesHandle && handle) *handle = IssueHandle(false);
  } else if (!handle) {
    st = FT_INVALID_PARAMETER;
  } else if (!present_ || flags != FT_OPEN_BY_DESCRIPTION || !arg ||
             std::strncmp(static_cast<const char*>(arg), kDescription, sizeof kDescription) != 0) {
    // A description that merely begins like the right one ends here too, because sizeof takes the
    // closing zero into the comparison.
    st = FT_DEVICE_NOT_FOUND;
  } else if (std::any_of(handles_.begin(), handles_.end(), [](const HandleEntry& h) { return h.live; })) {
    st = FT_DEVICE_NOT_OPENED;
  } else {
    pipeTimeout_ = {};  // settings belong to the open
    *handle = IssueHandle(true);
  }
  return Logged(Call::Create, 0, flags, st);
}

FT_STATUS FT60xSim::Close(FT_HANDLE handle) {
  std::lock_guard<std::mutex> lk(m_);
  FT_STATUS st = Enter(Call::Close);
  // Searched directly rather than through CheckHandle, which would refuse a dead handle; closing
  // one has to work after Unplug or CycleDevicePort.
  auto it = std::find_if(handles_.begin(), handles_.end(), [&](const HandleEntry& h) { return h.handle == handle; });
  if (st == FT_OK && it == handles_.end()) {
    st = FT_INVALID_HANDLE;
    if (handle) ++staleCalls_;
  }
  if (st == FT_OK) {
    // The transfers end before their records go, so that a thread blocked in one wakes with
    // FT_ABORTED instead of waiting on.
    EndWhere([&](const Transfer& t) { return t.owner == handle; }, FT_ABORTED);
    std::erase_if(records_, [&](const auto& r) { return r.second->owner == handle; });
    handles_.erase(it);
  }
  return Logged(Call::Close, 0, 0, st);
}

FT_STATUS FT60xSim::SetSuspendTimeout(FT_HANDLE handle, ULONG timeout) {
  std::lock_guard<std::mutex> lk(m_);
  FT_STATUS st = Enter(Call::SetSuspendTimeout);
  if (st == FT_OK) st = CheckHandle(handle);
  return Logged(Call::SetSuspendTimeout, 0, timeout, st);
}

FT_STATUS FT60xSim::SetPipeTimeout(FT_HANDLE handle, UCHAR pipe, ULONG timeoutMs) {
  std::lock_guard<std::mutex> lk(m_);
  FT_STATUS st = Enter(Call::SetPipeTimeout);
  if (st == FT_OK) st = CheckHandle(handle);
  if (st == FT_OK && !IsPipe(pipe)) st = FT_INVALID_PARAMETER;
  if (st == FT_OK) pipeTimeout_[pipe == common::kPipeStreamIn ? 1 : 0] = timeoutMs;
  return Logged(Call::SetPipeTimeout, pipe, timeoutMs, st);
}

FT_STATUS FT60xSim::SetStreamPipe(FT_HANDLE handle, BOOLEAN, BOOLEAN, UCHAR pipe, ULONG size) {
  std::lock_guard<std::mutex> lk(m_);
  FT_STATUS st = Enter(Call::SetStreamPipe);
  if (st == FT_OK) st = CheckHandle(handle);
  if (st == FT_OK && !IsPipe(pipe)) st = FT_INVALID_PARAMETER;
  return Logged(Call::SetStreamPipe, pipe, size, st);
}

FT_STATUS FT60xSim::ClearStreamPipe(FT_HANDLE handle, BOOLEAN, BOOLEAN, UCHAR pipe) {
  std::lock_guard<std::mutex> lk(m_);
  FT_STATUS st = Enter(Call::ClearStreamPipe);
  if (st == FT_OK) st = CheckHandle(handle);
  if (st == FT_OK && !IsPipe(pipe)) st = FT_INVALID_PARAMETER;
  return Logged(Call::ClearStreamPipe, pipe, 0, st);
}

FT_STATUS FT60xSim::ReadPipe(Call call, FT_HANDLE handle, UCHAR pipe, PUCHAR buffer, ULONG length, PULONG transferred,
                             LPOVERLAPPED overlapped) {
  std::unique_lock<std::mutex> lk(m_);
  FT_STATUS st = Enter(call);
  // Counted before the checks, so a refused read without an overlapped counts as well.
  if (!overlapped) ++waitingReads_;
  if (st == FT_OK) st = CheckHandle(handle);
  if (st == FT_OK && (pipe != common::kPipeStreamIn || (!buffer && length > 0))) st = FT_INVALID_PARAMETER;
  TransferPtr t;
  if (st == FT_OK) {
    // An overlapped read runs in the record kept under its OVERLAPPED address, a waiting one in a
    // Transfer of its own.
    t = overlapped ? FindRecord(handle, overlapped) : std::make_shared<Transfer>();
    // A pending record is still in a queue with its buffer and deadline; posting it again would
    // overwrite both.
    if (!t || t->state == State::Pending) st = FT_INVALID_PARAMETER;
  }
  if (st != FT_OK) {
    if (transferred && !overlapped) *transferred = 0;
    return st;
  }
  *t = Transfer{handle, pipe, buffer, length, 0, FT_OK, State::Pending, DeadlineFor(pipe)};
  PostRead(t);
  // PostRead may already have completed the read from scripted data, in which case the final
  // status is returned here and not FT_IO_PENDING.
  if (overlapped) return t->state == State::Done ? t->status : FT_IO_PENDING;
  Await(lk, *t);
  if (transferred) *transferred = t->bytes;
  return t->status;
}

FT_STATUS FT60xSim::WritePipe(FT_HANDLE handle, UCHAR pipe, PUCHAR buffer, ULONG length, PULONG transferred,
                              LPOVERLAPPED overlapped) {
  std::unique_lock<std::mutex> lk(m_);
  FT_STATUS st = Enter(Call::WritePipe);
  if (pipe != common::kPipeCommandOut || (!buffer && length > 0)) {
    if (st == FT_OK) st = FT_INVALID_PARAMETER;
    return Logged(Call::WritePipe, pipe, length, st);
  }
  // Every write with a readable frame is kept, failed ones too.
  const std::size_t frame = frames_.size();
  // The bytes are copied, so the log and the peer see the frame as it was posted even if a held
  // write's buffer is reused. The transfer refers to the frame by index, because a later push_back
  // may move the elements.
  frames_.push_back({std::vector<std::uint8_t>(buffer, buffer + length), overlapped != nullptr, FT_IO_PENDING});
  if (st == FT_OK) st = CheckHandle(handle);
  TransferPtr t;
  if (st == FT_OK) {
    t = overlapped ? FindRecord(handle, overlapped) : std::make_shared<Transfer>();
    if (!t || t->state == State::Pending) st = FT_INVALID_PARAMETER;
  }
  if (st != FT_OK) {
    frames_[frame].status = st;
    if (transferred && !overlapped) *transferred = 0;
    return Logged(Call::WritePipe, pipe, length, st);
  }
  *t = Transfer{handle, pipe, buffer, length, 0, FT_OK, State::Pending, DeadlineFor(pipe), frame};
  PostWrite(t);
  if (overlapped) return Logged(Call::WritePipe, pipe, length, t->state == State::Done ? t->status : FT_IO_PENDING);
  Await(lk, *t);
  if (transferred) *transferred = t->bytes;
  return Logged(Call::WritePipe, pipe, length, t->status);
}

FT_STATUS FT60xSim::InitializeOverlapped(FT_HANDLE handle, LPOVERLAPPED overlapped) {
  std::lock_guard<std::mutex> lk(m_);
  FT_STATUS st = Enter(Call::InitializeOverlapped);
  if (st == FT_OK) st = CheckHandle(handle);
  if (st == FT_OK && !overlapped) st = FT_INVALID_PARAMETER;
  if (st == FT_OK) {
    TransferPtr& r = records_[overlapped];
    // A finished record is replaced by a new one and its old result is gone; a pending one is
    // refused, since its queue still holds it.
    if (r && r->state == State::Pending) {
      st = FT_INVALID_PARAMETER;
    } else {
      r = std::make_shared<Transfer>();
      r->owner = handle;
    }
  }
  return Logged(Call::InitializeOverlapped, 0, 0, st);
}

FT_STATUS FT60xSim::GetOverlappedResult(FT_HANDLE handle, LPOVERLAPPED overlapped, PULONG transferred, BOOL wait) {
  std::unique_lock<std::mutex> lk(m_);
  FT_STATUS st = Enter(Call::GetOverlappedResult);
  if (st == FT_OK) st = CheckHandle(handle);
  TransferPtr t;
  if (st == FT_OK) {
    t = FindRecord(handle, overlapped);
    if (!t || t->state == State::Idle) st = FT_INVALID_PARAMETER;
  }
  if (st != FT_OK) return st;
  if (t->state == State::Pending) {
    // A caller that only polls still sees time-outs, because Enter has expired the overdue
    // transfers just before.
    if (!wait) return FT_IO_PENDING;
    // Await gives up m_ while it sleeps, so Close or ReleaseOverlapped may erase the record
    // meanwhile. The shared pointer t keeps the result readable.
    Await(lk, *t);
  }
  // A completed transfer reports the same result until it is posted again.
  if (transferred) *transferred = t->bytes;
  return t->status;
}

FT_STATUS FT60xSim::ReleaseOverlapped(FT_HANDLE handle, LPOVERLAPPED overlapped) {
  std::lock_guard<std::mutex> lk(m_);
  FT_STATUS st = Enter(Call::ReleaseOverlapped);
  if (st == FT_OK) st = CheckHandle(handle);
  TransferPtr t;
  if (st == FT_OK && !(t = FindRecord(handle, overlapped))) st = FT_INVALID_PARAMETER;
  if (st == FT_OK) {
    Transfer* raw = t.get();
    // Matched by address, so only this transfer is aborted. One that has completed is in neither
    // queue and nothing ends.
    EndWhere([&](const Transfer& x) { return &x == raw; }, FT_ABORTED);
    records_.erase(overlapped);
  }
  return Logged(Call::ReleaseOverlapped, 0, 0, st);
}

FT_STATUS FT60xSim::AbortPipe(FT_HANDLE handle, UCHAR pipe) {
  std::lock_guard<std::mutex> lk(m_);
  FT_STATUS st = Enter(Call::AbortPipe);
  if (st == FT_OK) st = CheckHandle(handle);
  if (st == FT_OK && !IsPipe(pipe)) st = FT_INVALID_PARAMETER;
  // The other pipe's transfers go on, and with nothing pending the call still succeeds.
  if (st == FT_OK) EndWhere([&](const Transfer& t) { return t.owner == handle && t.pipe == pipe; }, FT_ABORTED);
  return Logged(Call::AbortPipe, pipe, 0, st);
}

FT_STATUS FT60xSim::CycleDevicePort(FT_HANDLE handle) {
  std::lock_guard<std::mutex> lk(m_);
  FT_STATUS st = Enter(Call::CycleDevicePort);
  if (st == FT_OK) st = CheckHandle(handle);
  if (st == FT_OK) {
    // The device re-enumerates at once: the handle is dead, the device is not.
    for (auto& h : handles_)
      if (h.handle == handle) h.live = false;
    EndWhere([&](const Transfer& t) { return t.owner == handle; }, FT_IO_ERROR);
  }
  return Logged(Call::CycleDevicePort, 0, 0, st);
}

// --- inner working -------------------------------------------------------------

FT_STATUS FT60xSim::Enter(Call call, Failure* failure) {
  ++counts_[Index(call)];
  ExpireDue();
  auto& queued = failures_[Index(call)];
  if (queued.empty()) return FT_OK;
  const Failure f = queued.front();
  queued.pop_front();
  if (failure) *failure = f;
  return f.status;
}

FT_STATUS FT60xSim::Logged(Call call, UCHAR pipe, ULONG value, FT_STATUS result) {
  if (!IsStreamTraffic(call)) log_.push_back({call, pipe, value, result});
  return result;
}

FT_STATUS FT60xSim::CheckHandle(FT_HANDLE handle) const {
  // A known but dead handle means the device went away; an unknown one was closed or never issued,
  // and counts as stale unless it is null.
  for (const auto& h : handles_)
    if (h.handle == handle) return h.live ? FT_OK : FT_DEVICE_NOT_FOUND;
  if (handle) ++staleCalls_;
  return FT_INVALID_HANDLE;
}

FT_HANDLE FT60xSim::IssueHandle(bool live) {
  // Never reused, so a stale handle is told apart from the current one.
  static std::atomic<std::uintptr_t> serial{0};
  // The first handle is 0x5A000010, the second 0x5A000020. The serial is atomic because all
  // simulated devices share it, while m_ guards only one of them.
  auto h = reinterpret_cast<FT_HANDLE>(0x5A000000u + 0x10u * ++serial);
  handles_.push_back({h, live});
  return h;
}

FT60xSim::TransferPtr FT60xSim::FindRecord(FT_HANDLE handle, LPOVERLAPPED overlapped) const {
  auto it = records_.find(overlapped);
  // A record set up under another handle is treated as absent.
  if (it == records_.end() || it->second->owner != handle) return nullptr;
  return it->second;
}

FT60xSim::TimePoint FT60xSim::DeadlineFor(UCHAR pipe) const {
  const ULONG ms = pipe == common::kPipeStreamIn ? pipeTimeout_[1] : pipeTimeout_[0];
  // Fixed when the transfer is posted, so a later change of time-out or scale leaves it alone. 100
  // ms at a scale of 0.5 expire after 50 ms; a time-out or scale of 0 means no deadline.
  if (ms == 0 || timeoutScale_ <= 0) return TimePoint::max();
  const std::chrono::duration<double, std::milli> scaled(ms * timeoutScale_);
  return std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(scaled);
}

void FT60xSim::PostRead(const TransferPtr& t) {
  reads_.push_back(t);
  Pump();
}

void FT60xSim::PostWrite(const TransferPtr& t) {
  if (holdWrites_) {
    // A held write keeps its deadline and may time out before ReleaseWrites comes.
    writes_.push_back(t);
  } else {
    Complete(*t, FT_OK);
  }
}

// Fills reads strictly in posting order: a later read gets nothing while an
// earlier one still waits.
void FT60xSim::Pump() {
  while (!reads_.empty() && Fill(*reads_.front())) reads_.pop_front();
}

// Feeds one read from the script, then from the peer; true once it completed.
bool FT60xSim::Fill(Transfer& t) {
  // A read of length 0 skips the loop and succeeds without using up a step or a packet.
  while (t.bytes < t.length) {
    if (!script_.empty()) {
      Step s = std::move(script_.front());
      script_.pop_front();
      const ULONG n = static_cast<ULONG>(std::min<std::size_t>(s.bytes.size(), t.length - t.bytes));
      std::copy_n(s.bytes.begin(), n, t.buffer + t.bytes);  // a packet cut by the end of the read is lost
      t.bytes += n;
      // A packet lets the read go on; the other kinds of step end it, even with room left.
      if (s.kind == Step::Packet) continue;
      Complete(t, s.kind == Step::Short ? FT_OK : s.status);
      return true;
    }
    // The read stays at the head of the queue with the bytes it has, and the next Pump carries on
    // from there.
    if (!peer_) return false;
    const std::size_t room = t.length - t.bytes;
    if (room >= kPacketBytes) {
      // With room for three and a half packets the peer is asked for three. The outer min keeps a
      // larger count returned by the peer from running past the buffer.
      const std::size_t n =
          std::min(peer_->ProduceStream(t.buffer + t.bytes, room / kPacketBytes), room / kPacketBytes);
      if (n == 0) return false;
      t.bytes += static_cast<ULONG>(n * kPacketBytes);
    } else {
      // Less than a packet fits, but the peer produces whole ones: it writes into scratch_, the
      // part that fits is copied and the rest is dropped.
      if (peer_->ProduceStream(scratch_.data(), 1) == 0) return false;
      std::copy_n(scratch_.begin(), room, t.buffer + t.bytes);
      t.bytes += static_cast<ULONG>(room);
    }
  }
  Complete(t, FT_OK);
  return true;
}

void FT60xSim::Complete(Transfer& t, FT_STATUS status) {
  t.status = status;
  t.state = State::Done;
  // Only writes have a frame; for a read, t.frame means nothing.
  if (t.pipe == common::kPipeCommandOut) {
    Frame& f = frames_[t.frame];
    f.status = status;
    if (status == FT_OK) {
      t.bytes = t.length;
      // The peer runs with m_ held and may not call a method that locks it.
      if (peer_) peer_->OnCommandFrame(f.bytes.data(), f.bytes.size());
    }
  }
  cv_.notify_all();
}

template <typename Pred>
void FT60xSim::EndWhere(Pred pred, FT_STATUS status) {
  // Only queued transfers are tested, so one that is done keeps its status and byte count.
  // Complete comes before erase because the queue may hold the last reference.
  for (auto* q : {&reads_, &writes_}) {
    for (auto it = q->begin(); it != q->end();) {
      if (pred(**it)) {
        Complete(**it, status);
        it = q->erase(it);
      } else {
        ++it;
      }
    }
  }
  Pump();  // a read behind an ended one may now be fed
}

void FT60xSim::ExpireDue() {
  const auto now = std::chrono::steady_clock::now();
  // Looks first and ends afterwards, so that the queues are pumped only when something is due.
  // Both passes use the same now and so agree on which transfers are.
  bool due = false;
  for (auto* q : {&reads_, &writes_})
    for (const auto& t : *q) due = due || t->deadline <= now;
  if (due) EndWhere([&](const Transfer& t) { return t.deadline <= now; }, FT_TIMEOUT);
}

// Blocks on the condition variable until t completes; its own time-out, if
// any, bounds each wait.
void FT60xSim::Await(std::unique_lock<std::mutex>& lk, Transfer& t) {
  ++blocked_;
  // Wakes WaitUntilBlocked, which waits on the same condition variable for blocked_ to rise.
  cv_.notify_all();
  // Tested again after each wake-up, since notify_all also reports other transfers' ends and
  // wake-ups can be spurious.
  while (t.state == State::Pending) {
    if (t.deadline == TimePoint::max()) {
      cv_.wait(lk);
    } else if (cv_.wait_until(lk, t.deadline) == std::cv_status::timeout) {
      // The deadline has passed, so this ends t with FT_TIMEOUT if it is still queued, along with
      // any other overdue transfer, and the loop stops.
      ExpireDue();
    }
  }
  --blocked_;
}

}  // namespace sim
