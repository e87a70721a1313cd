#pragma once
#include <cstdint>

#include "common/shared_cell.h"
#include "link/replies.h"
#include "platform/sockets.h"
#include "platform/win_types.h"

// State of the two command senders: one frame in flight per link.
namespace rlink {

// Status entries of one USB transfer whose reply tag changed; filled and
// consumed by the USB data task's thread only.
inline constexpr std::uint32_t kStatusBatchRoom = 256;
struct StatusBatchT {
  std::uint32_t count = 0;
  ReplyEntry entries[kStatusBatchRoom]{};
  ReplyList AsList() const { return {count, entries}; }
};

// The senders' state in records, each field's load-time value its
// initialiser here.
struct USBSenderState {
  common::Shared<std::uint32_t> USBCmdCounter{0};
  common::Shared<std::uint32_t> USBLastAcked{0};
  common::Shared<std::uint8_t> USBCmdReady{0};
  common::Shared<std::int32_t> USBWriteStatus{0};
  common::Shared<std::uint32_t> USBWriteWaits{0};
  OVERLAPPED USBWriteOverlapped{};
  StatusBatchT StatusBatch;
};

struct LANSenderState {
  common::Shared<std::uint32_t> LANLastAcked{0};
  common::Shared<std::uint8_t> LANCmdReady{0};
  common::Shared<std::int32_t> LanSendStatus{0};
  common::Shared<std::int32_t> LanAckWait{0};
  net::WSAOVERLAPPED LanSendOverlapped{};
  common::Shared<std::uint8_t> LANStatusToggle{0};
};

struct SenderState {
  USBSenderState usb;
  LANSenderState lan;
};
extern SenderState Senders;

inline auto& USBCmdCounter = Senders.usb.USBCmdCounter;
inline auto& USBLastAcked = Senders.usb.USBLastAcked;
inline auto& USBCmdReady = Senders.usb.USBCmdReady;
inline auto& USBWriteStatus = Senders.usb.USBWriteStatus;
inline auto& USBWriteWaits = Senders.usb.USBWriteWaits;
inline auto& USBWriteOverlapped = Senders.usb.USBWriteOverlapped;
inline auto& StatusBatch = Senders.usb.StatusBatch;

inline auto& LANLastAcked = Senders.lan.LANLastAcked;
inline auto& LANCmdReady = Senders.lan.LANCmdReady;
inline auto& LanSendStatus = Senders.lan.LanSendStatus;
inline auto& LanAckWait = Senders.lan.LanAckWait;
inline auto& LanSendOverlapped = Senders.lan.LanSendOverlapped;
inline auto& LANStatusToggle = Senders.lan.LANStatusToggle;

// The status the USB sender leaves when the device is gone.
inline constexpr std::int32_t kUSBDeviceClosed = 1;

}  // namespace rlink
