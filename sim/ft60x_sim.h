#pragma once
#include <atomic>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "platform/ft60x.h"

// A simulated FT60x bridge with one device behind it: pipe 0x02 out, pipe
// 0x82 in. The link code reaches it through FT60xBridge(); tests script it
// from their own thread while the link code calls from a pool thread.
namespace sim {

using ft60x::FT_HANDLE;
using ft60x::FT_STATUS;

class FT60xSim {
 public:
  // The far end of the bridge (the receiver). Called with the device locked:
  // it must not call back into the device, PeerReady included.
  class Peer {
   public:
    virtual ~Peer() = default;
    // Writes up to maxPackets whole stream packets to dst and returns how
    // many it wrote. Returning 0 leaves the read waiting until PeerReady().
    virtual std::size_t ProduceStream(std::uint8_t* dst, std::size_t maxPackets) = 0;
    // A frame the device took on pipe 0x02.
    virtual void OnCommandFrame(const std::uint8_t* data, std::size_t size) = 0;
  };

  enum class Call {
#define KXJ_SIM_CALL_NAME(name, params, args) name,
    KXJ_FT60X_CALLS(KXJ_SIM_CALL_NAME)
#undef KXJ_SIM_CALL_NAME
  };
  static constexpr int kCalls = ft60x::kCallCount;

  // Every call but the stream traffic (reads and result queries) is logged;
  // value is the call's number argument (size, time-out, flags, length).
  struct LoggedCall {
    Call call;
    UCHAR pipe;
    ULONG value;
    FT_STATUS result;
  };
  // A write to pipe 0x02; status is FT_IO_PENDING until it completes.
  struct Frame {
    std::vector<std::uint8_t> bytes;
    bool overlapped;
    FT_STATUS status;
  };

  // The new device is the one FT60xBridge() reaches; one at a time, and it
  // must outlive every caller.
  FT60xSim();
  ~FT60xSim();
  FT60xSim(const FT60xSim&) = delete;
  FT60xSim& operator=(const FT60xSim&) = delete;

  // Presence. Unplugging ends pending transfers with FT_IO_ERROR and kills
  // the open handle; after Plug the device can be opened anew.
  void Unplug();
  void Plug();

  // Pipe 0x82 script, taken by reads in posting order before the peer is asked.
  void PushPacket(std::span<const std::uint8_t> packet);    // one packet, zero-padded to 4096
  void PushShort(std::span<const std::uint8_t> tail = {});  // the read ends with what it has, plus tail
  void PushFailure(FT_STATUS status);                       // the read ends with status
  void PushTimeout();                                       // the read ends as if its time-out ran out
  std::size_t ScriptLeft() const;

  // Pipe 0x02: writes stay pending until released (FT_IO_PENDING on a
  // non-waiting result query).
  void HoldWrites();
  void ReleaseWrites(FT_STATUS status = ft60x::FT_OK);

  // The next call of that kind returns status and does nothing else.
  void FailNext(Call call, FT_STATUS status);
  // The next FT_Create fails but writes a handle anyway (one that only closes).
  void FailNextOpenLeavingHandle(FT_STATUS status);

  // Pipe time-outs run at this fraction of real time (1 = as set; 0 = never
  // by themselves). Applies to transfers posted afterwards.
  void SetTimeoutScale(double scale);
  // Ends every pending transfer with FT_TIMEOUT now.
  void TimeOutNow();

  void AttachPeer(Peer* peer);
  // The peer has stream data again.
  void PeerReady();

  // Blocks until at least n calls wait inside the device.
  void WaitUntilBlocked(int n) const;

  std::uint32_t Count(Call call) const;
  std::uint32_t Count(Call call, UCHAR pipe) const;
  // FT_ReadPipe calls that wait inside the call (no overlapped record).
  std::uint32_t WaitingReads() const;
  std::vector<LoggedCall> Log() const;
  std::vector<LoggedCall> Log(Call call) const;
  std::vector<Frame> Frames() const;
  ULONG PipeTimeout(UCHAR pipe) const;
  std::size_t ReadsPending() const;
  FT_HANDLE OpenHandle() const;  // the live handle, or null
  // Calls made with a handle that was closed before (or never issued).
  int StaleHandleCalls() const { return staleCalls_.load(); }

  // The library's calls, as FT60xBridge() forwards them.
  FT_STATUS CreateDeviceInfoList(LPDWORD numDevices);
  FT_STATUS Create(PVOID arg, ULONG flags, FT_HANDLE* handle);
  FT_STATUS Close(FT_HANDLE handle);
  FT_STATUS SetSuspendTimeout(FT_HANDLE handle, ULONG timeout);
  FT_STATUS SetPipeTimeout(FT_HANDLE handle, UCHAR pipe, ULONG timeoutMs);
  FT_STATUS SetStreamPipe(FT_HANDLE handle, BOOLEAN allWrite, BOOLEAN allRead, UCHAR pipe, ULONG size);
  FT_STATUS ReadPipe(FT_HANDLE handle, UCHAR pipe, PUCHAR buffer, ULONG length, PULONG transferred,
                     LPOVERLAPPED overlapped) {
    return ReadPipe(Call::ReadPipe, handle, pipe, buffer, length, transferred, overlapped);
  }
  FT_STATUS ReadPipeEx(FT_HANDLE handle, UCHAR pipe, PUCHAR buffer, ULONG length, PULONG transferred,
                       LPOVERLAPPED overlapped) {
    return ReadPipe(Call::ReadPipeEx, handle, pipe, buffer, length, transferred, overlapped);
  }
  FT_STATUS ReadPipe(Call call, FT_HANDLE handle, UCHAR pipe, PUCHAR buffer, ULONG length, PULONG transferred,
                     LPOVERLAPPED overlapped);
  FT_STATUS WritePipe(FT_HANDLE handle, UCHAR pipe, PUCHAR buffer, ULONG length, PULONG transferred,
                      LPOVERLAPPED overlapped);
  FT_STATUS InitializeOverlapped(FT_HANDLE handle, LPOVERLAPPED overlapped);
  FT_STATUS GetOverlappedResult(FT_HANDLE handle, LPOVERLAPPED overlapped, PULONG transferred, BOOL wait);
  FT_STATUS ReleaseOverlapped(FT_HANDLE handle, LPOVERLAPPED overlapped);
  FT_STATUS AbortPipe(FT_HANDLE handle, UCHAR pipe);
  FT_STATUS ClearStreamPipe(FT_HANDLE handle, BOOLEAN allWrite, BOOLEAN allRead, UCHAR pipe);
  FT_STATUS CycleDevicePort(FT_HANDLE handle);

 private:
  mutable std::atomic<int> staleCalls_{0};
  using TimePoint = std::chrono::steady_clock::time_point;

  enum class State { Idle, Pending, Done };
  struct Transfer {
    FT_HANDLE owner = nullptr;
    UCHAR pipe = 0;
    PUCHAR buffer = nullptr;
    ULONG length = 0;
    ULONG bytes = 0;
    FT_STATUS status = ft60x::FT_OK;
    State state = State::Idle;
    TimePoint deadline = TimePoint::max();
    std::size_t frame = 0;  // writes: index into frames_
  };
  using TransferPtr = std::shared_ptr<Transfer>;

  struct Step {
    enum Kind { Packet, Short, Fail, Timeout } kind;
    FT_STATUS status = ft60x::FT_OK;
    std::vector<std::uint8_t> bytes{};
  };
  struct HandleEntry {
    FT_HANDLE handle;
    bool live;
  };
  struct Failure {
    FT_STATUS status;
    bool leavesHandle;
  };

  FT_STATUS Enter(Call call, Failure* failure = nullptr);
  FT_STATUS Logged(Call call, UCHAR pipe, ULONG value, FT_STATUS result);
  FT_STATUS CheckHandle(FT_HANDLE handle) const;
  FT_HANDLE IssueHandle(bool live);
  TransferPtr FindRecord(FT_HANDLE handle, LPOVERLAPPED overlapped) const;
  TimePoint DeadlineFor(UCHAR pipe) const;
  void PostRead(const TransferPtr& t);
  void PostWrite(const TransferPtr& t);
  void Pump();
  bool Fill(Transfer& t);
  void Complete(Transfer& t, FT_STATUS status);
  template <typename Pred>
  void EndWhere(Pred pred, FT_STATUS status);
  void ExpireDue();
  void Await(std::unique_lock<std::mutex>& lk, Transfer& t);
  void Scripted(Step step);

  mutable std::mutex m_;
  mutable std::condition_variable cv_;

  bool present_ = true;
  std::vector<HandleEntry> handles_;
  std::map<LPOVERLAPPED, TransferPtr> records_;
  std::deque<TransferPtr> reads_;   // pending, in posting order
  std::deque<TransferPtr> writes_;  // held, in posting order
  std::deque<Step> script_;
  std::array<std::uint8_t, ft60x::kPacketBytes> scratch_{};
  Peer* peer_ = nullptr;
  bool holdWrites_ = false;
  double timeoutScale_ = 1.0;
  std::array<ULONG, 2> pipeTimeout_{};  // [0] pipe 0x02, [1] pipe 0x82; 0 = none
  int blocked_ = 0;

  std::array<std::uint32_t, kCalls> counts_{};
  std::uint32_t waitingReads_ = 0;
  std::array<std::deque<Failure>, kCalls> failures_;
  std::vector<LoggedCall> log_;
  std::vector<Frame> frames_;
};

// The library table of the current simulated device, with the library's
// calling convention; without a device it is a library with nothing attached.
const ft60x::Api& FT60xBridge();

}  // namespace sim
