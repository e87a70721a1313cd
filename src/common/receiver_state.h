#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>

#include "common/command_queue.h"
#include "common/host_slots.h"
#include "common/object_cell.h"
#include "common/shared_cell.h"
#include "common/stream_formats.h"
#include "platform/socket_handle.h"
#include "platform/tasks.h"

// The module-wide state shared by every subsystem.
namespace common {

using FTHandleT = void*;

// A value written whole by one thread and read whole by another, too wide
// for a single atomic access.
template <typename T>
class Guarded {
 public:
  Guarded& operator=(const Guarded& other) {
    set(other.get());
    return *this;
  }
  T get() const {
    std::lock_guard<std::mutex> lk(m_);
    return v_;
  }
  void set(const T& v) {
    std::lock_guard<std::mutex> lk(m_);
    v_ = v;
  }

 private:
  mutable std::mutex m_;
  T v_{};
};

// A counted task handle cell (empty, or the running task).
class TaskHandleCell {
 public:
  TaskHandleCell& operator=(const TaskHandleCell& other) {
    set(other.get());
    return *this;
  }
  plat::ITask get() const {
    std::lock_guard<std::mutex> lk(m_);
    return t_;
  }
  void set(plat::ITask t) {
    std::lock_guard<std::mutex> lk(m_);
    t_ = std::move(t);
  }
  void Release() { set(plat::ITask()); }
  // Releases the handle only while it still holds t, so that a handle that
  // someone else has put in meanwhile stays.
  void ReleaseIf(const plat::ITask& t) {
    std::lock_guard<std::mutex> lk(m_);
    if (t_ == t) t_ = plat::ITask();
  }
  explicit operator bool() const {
    std::lock_guard<std::mutex> lk(m_);
    return static_cast<bool>(t_);
  }

 private:
  mutable std::mutex m_;
  plat::ITask t_;
};

inline constexpr char kFTDeviceDescription[28] = "FTDI SuperSpeed-FIFO Bridge";
static_assert(sizeof(kFTDeviceDescription) == 28);

inline constexpr int kUSBRingSlots = 8;
inline constexpr std::size_t kUSBRingBufferBytes = 1u << 20;

// The shared state in records, grouped by what the fields belong to; each
// field's load-time value is its initialiser here. Nothing resets a record
// as a whole: the first open and the last close reset the fields they name.

// Links.
struct LinkState {
  Shared<FTHandleT> FTHandle{nullptr};
  Shared<std::uint32_t> FTDeviceCount{0};
  Shared<net::SocketHandle> LANSocket{net::kInvalidSocket};
  Shared<net::SocketHandle> UDPSocket{net::kInvalidSocket};
  Guarded<net::Ipv4Endpoint> UDPEndpoint;
};

// Command queues.
struct QueueState {
  CommandQueue USBCmdQueue;
  CommandQueue LANCmdQueue;
  Shared<std::uint32_t> LANCmdCounter{0};
};

// Tasks, stop and delivery flags.
struct TaskState {
  ObjectCell<plat::TThreadPool> TaskPool;
  TaskHandleCell USBTaskHandle;
  TaskHandleCell ReTaskHandle;
  TaskHandleCell UDPTaskHandle;
  TaskHandleCell ConTaskHandle;
  Shared<std::uint8_t> USBStopRequest{0};
  Shared<std::uint8_t> LANStopRequest{0};
  Shared<std::uint8_t> USBDeliverSamples{0};
  Shared<std::uint8_t> LANDeliverSamples{0};
};

// Stream format of each link: the 24-bit format until a stream format is chosen.
struct StreamFormatState {
  Shared<std::uint32_t> USBPacketsPerTransfer{kInitialStreamFormat.USBPacketsPerTransfer()};
  Shared<std::uint32_t> LANBlockUnits{kInitialStreamFormat.lanBlockUnits};
  Shared<std::uint32_t> LANBlockBytes{kInitialStreamFormat.SampleBytes()};
  Shared<std::uint32_t> USBTimeoutBlocks{1};
  Shared<std::uint32_t> LANTimeoutBlocks{1};
  Shared<std::uint8_t> USBTwoChannels{kInitialStreamFormat.TwoChannels()};
  Shared<std::uint8_t> LANTwoChannels{kInitialStreamFormat.TwoChannels()};
  Shared<std::uint8_t> USBExpand16{kInitialStreamFormat.Expand16()};
  Shared<std::uint8_t> LANExpand16{kInitialStreamFormat.Expand16()};
};

// Host side.
struct HostState {
  Shared<std::int32_t> OpenCount{0};
  std::array<Shared<ExtIOCallback>, kHostSlots> HostCallbacks{};
  std::array<Shared<std::uint32_t>, kHostSlots> CallbackSources{};
  Shared<std::uint32_t> SampleRateChangePending{0};
  Shared<std::uint32_t> LOChangePending{0};
  std::array<Shared<std::int64_t>, 2> ChannelLO{20000000, 20000000};
  // ReportedLO designates one ChannelLO entry: 0 channel 1, 1 channel 2.
  Shared<std::uint8_t> ReportedLOIndex{0};
  Shared<std::uint32_t> USBSampleRate{7812500};
  Shared<std::uint32_t> LANSampleRate{7812500};
  // ReportedSampleRate designates USBSampleRate (false) or LANSampleRate (true).
  Shared<std::uint8_t> ReportedSampleRateIsLAN{0};
  std::array<Shared<float>, 2> ActualAttIdx{0.0f, 0.0f};
  // Last active-antenna tune value computed per channel, sent or not.
  std::array<Shared<std::int32_t>, 2> AntennaTune{0, 0};
  // The mix weight a queue last took (magnitude and phase words).
  Shared<std::int32_t> LastMixMagnitude{0};
  Shared<std::int32_t> LastMixPhase{0};
};

// Receiver status and counters.
struct StatusState {
  Shared<std::uint32_t> LastStatusWord{0};
  Shared<std::uint8_t> ReceiverSerialByte{0};
  Shared<std::uint8_t> USBStatusToggle{0};
  Shared<std::uint32_t> USBNextSeq{0};
  Shared<std::uint32_t> LANNextSeq{0};
  Shared<std::uint32_t> USBLostCount{0};
  Shared<std::uint32_t> LANLostCount{0};
  std::array<Shared<std::uint32_t>, 6> ReceiverRegisterMirror{};
  // Set when the receiver reported its clock word into mirror[5]; cleared
  // where the window seeds it.
  Shared<std::uint8_t> ClockWordReported{0};
  Shared<std::uint8_t> IPSetError{0};
};

// Firmware-update hand-shake.
struct UpdateState {
  ObjectCell<plat::TCriticalSection> UpdateReplyLock;
  Shared<std::int32_t> UpdateReply{0};
};

// One object with static lifetime; a fresh one holds every load-time value.
struct ReceiverState {
  LinkState links;
  QueueState queues;
  TaskState tasks;
  StreamFormatState formats;
  HostState host;
  StatusState status;
  UpdateState update;
};
extern ReceiverState State;

// The read buffers of the USB stream, zero at load.
extern std::uint8_t USBRing[kUSBRingSlots][kUSBRingBufferBytes];

// Every subsystem names the fields directly.
inline auto& FTHandle = State.links.FTHandle;
inline auto& FTDeviceCount = State.links.FTDeviceCount;
inline auto& LANSocket = State.links.LANSocket;
inline auto& UDPSocket = State.links.UDPSocket;
inline auto& UDPEndpoint = State.links.UDPEndpoint;

inline auto& USBCmdQueue = State.queues.USBCmdQueue;
inline auto& LANCmdQueue = State.queues.LANCmdQueue;
inline auto& LANCmdCounter = State.queues.LANCmdCounter;

inline auto& TaskPool = State.tasks.TaskPool;
inline auto& USBTaskHandle = State.tasks.USBTaskHandle;
inline auto& ReTaskHandle = State.tasks.ReTaskHandle;
inline auto& UDPTaskHandle = State.tasks.UDPTaskHandle;
inline auto& ConTaskHandle = State.tasks.ConTaskHandle;
inline auto& USBStopRequest = State.tasks.USBStopRequest;
inline auto& LANStopRequest = State.tasks.LANStopRequest;
inline auto& USBDeliverSamples = State.tasks.USBDeliverSamples;
inline auto& LANDeliverSamples = State.tasks.LANDeliverSamples;

inline auto& USBPacketsPerTransfer = State.formats.USBPacketsPerTransfer;
inline auto& LANBlockUnits = State.formats.LANBlockUnits;
inline auto& LANBlockBytes = State.formats.LANBlockBytes;
inline auto& USBTimeoutBlocks = State.formats.USBTimeoutBlocks;
inline auto& LANTimeoutBlocks = State.formats.LANTimeoutBlocks;
inline auto& USBTwoChannels = State.formats.USBTwoChannels;
inline auto& LANTwoChannels = State.formats.LANTwoChannels;
inline auto& USBExpand16 = State.formats.USBExpand16;
inline auto& LANExpand16 = State.formats.LANExpand16;

inline auto& OpenCount = State.host.OpenCount;
inline auto& HostCallbacks = State.host.HostCallbacks;
inline auto& CallbackSources = State.host.CallbackSources;
inline auto& SampleRateChangePending = State.host.SampleRateChangePending;
inline auto& LOChangePending = State.host.LOChangePending;
inline auto& ChannelLO = State.host.ChannelLO;
inline auto& ReportedLOIndex = State.host.ReportedLOIndex;
inline auto& USBSampleRate = State.host.USBSampleRate;
inline auto& LANSampleRate = State.host.LANSampleRate;
inline auto& ReportedSampleRateIsLAN = State.host.ReportedSampleRateIsLAN;
inline auto& ActualAttIdx = State.host.ActualAttIdx;
inline auto& AntennaTune = State.host.AntennaTune;
inline auto& LastMixMagnitude = State.host.LastMixMagnitude;
inline auto& LastMixPhase = State.host.LastMixPhase;

inline auto& LastStatusWord = State.status.LastStatusWord;
inline auto& ReceiverSerialByte = State.status.ReceiverSerialByte;
inline auto& USBStatusToggle = State.status.USBStatusToggle;
inline auto& USBNextSeq = State.status.USBNextSeq;
inline auto& LANNextSeq = State.status.LANNextSeq;
inline auto& USBLostCount = State.status.USBLostCount;
inline auto& LANLostCount = State.status.LANLostCount;
inline auto& ReceiverRegisterMirror = State.status.ReceiverRegisterMirror;
inline auto& ClockWordReported = State.status.ClockWordReported;
inline auto& IPSetError = State.status.IPSetError;

inline auto& UpdateReplyLock = State.update.UpdateReplyLock;
inline auto& UpdateReply = State.update.UpdateReply;

inline std::int64_t ReportedLO() { return ChannelLO[ReportedLOIndex.load() ? 1 : 0]; }
inline std::uint32_t ReportedSampleRate() { return ReportedSampleRateIsLAN.load() ? LANSampleRate : USBSampleRate; }

}  // namespace common
