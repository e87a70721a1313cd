#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>

#include "common/command_queue.h"
#include "common/object_cell.h"
#include "common/shared_cell.h"
#include "platform/calling.h"
#include "platform/socket_handle.h"
#include "platform/tasks.h"

// The module-wide state shared by every subsystem. Fields are separate
// variables with static lifetime; load-time values are the initial ones and
// nothing resets the record as a whole.
namespace common {

using FTHandleT = void*;

// A value written whole by one thread and read whole by another, too wide
// for a single atomic access.
template <typename T>
class Guarded {
 public:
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

// Links and buffers.
extern Shared<FTHandleT> FTHandle;
extern Shared<std::uint32_t> FTDeviceCount;
extern Shared<net::SocketHandle> LANSocket;
extern Shared<net::SocketHandle> UDPSocket;
extern Guarded<net::Ipv4Endpoint> UDPEndpoint;
extern std::uint8_t USBRing[kUSBRingSlots][kUSBRingBufferBytes];

// Command queues.
extern CommandQueue USBCmdQueue;
extern CommandQueue LANCmdQueue;
extern Shared<std::uint32_t> LANCmdCounter;

// Tasks, stop and delivery flags.
extern ObjectCell<plat::TThreadPool> TaskPool;
extern TaskHandleCell USBTaskHandle;
extern TaskHandleCell ReTaskHandle;
extern TaskHandleCell UDPTaskHandle;
extern TaskHandleCell ConTaskHandle;
extern Shared<std::uint8_t> USBStopRequest;
extern Shared<std::uint8_t> LANStopRequest;
extern Shared<std::uint8_t> USBDeliverSamples;
extern Shared<std::uint8_t> LANDeliverSamples;

// Stream format of each link.
extern Shared<std::uint32_t> USBPacketsPerTransfer;
extern Shared<std::uint32_t> LANBlockUnits;
extern Shared<std::uint32_t> LANBlockBytes;
extern Shared<std::uint32_t> USBTimeoutBlocks;
extern Shared<std::uint32_t> LANTimeoutBlocks;
extern Shared<std::uint8_t> USBTwoChannels;
extern Shared<std::uint8_t> LANTwoChannels;
extern Shared<std::uint8_t> USBExpand16;
extern Shared<std::uint8_t> LANExpand16;

// Host side.
using ExtIOCallback = int(KXJ_CDECL*)(int count, int status, float iqOffset, void* data);
extern Shared<std::int32_t> OpenCount;
extern std::array<Shared<ExtIOCallback>, 4> HostCallbacks;
extern std::array<Shared<std::uint32_t>, 4> CallbackSources;
extern Shared<std::uint32_t> SampleRateChangePending;
extern Shared<std::uint32_t> LOChangePending;
extern std::array<Shared<std::int64_t>, 2> ChannelLO;
// ReportedLO designates one ChannelLO entry: 0 channel 1, 1 channel 2.
extern Shared<std::uint8_t> ReportedLOIndex;
extern Shared<std::uint32_t> USBSampleRate;
extern Shared<std::uint32_t> LANSampleRate;
// ReportedSampleRate designates USBSampleRate (false) or LANSampleRate (true).
extern Shared<std::uint8_t> ReportedSampleRateIsLAN;
extern std::array<Shared<float>, 2> ActualAttIdx;
// Last active-antenna tune value computed per channel, sent or not.
extern std::array<Shared<std::int32_t>, 2> AntennaTune;
// The mix weight a queue last took (magnitude and phase words).
extern Shared<std::int32_t> LastMixMagnitude;
extern Shared<std::int32_t> LastMixPhase;

inline std::int64_t ReportedLO() { return ChannelLO[ReportedLOIndex.load() ? 1 : 0]; }
inline std::uint32_t ReportedSampleRate() { return ReportedSampleRateIsLAN.load() ? LANSampleRate : USBSampleRate; }

// Receiver status and counters.
extern Shared<std::uint32_t> LastStatusWord;
extern Shared<std::uint8_t> ReceiverSerialByte;
extern Shared<std::uint8_t> USBStatusToggle;
extern Shared<std::uint32_t> USBNextSeq;
extern Shared<std::uint32_t> LANNextSeq;
extern Shared<std::uint32_t> USBLostCount;
extern Shared<std::uint32_t> LANLostCount;
extern std::array<Shared<std::uint32_t>, 6> ReceiverRegisterMirror;
// Set when the receiver reported its clock word into mirror[5]; cleared
// where the window seeds it.
extern Shared<std::uint8_t> ClockWordReported;
extern Shared<std::uint8_t> IPSetError;

// Firmware-update hand-shake.
extern ObjectCell<plat::TCriticalSection> UpdateReplyLock;
extern Shared<std::int32_t> UpdateReply;

}  // namespace common
