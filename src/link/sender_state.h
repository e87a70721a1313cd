#pragma once
#include <cstdint>

#include "common/shared_cell.h"
#include "link/replies.h"
#include "platform/sockets.h"
#include "platform/win_types.h"

// State of the two command senders: one frame in flight per link.
namespace rlink {

// USB sender.
extern common::Shared<std::uint32_t> USBCmdCounter;
extern common::Shared<std::uint32_t> USBLastAcked;
extern common::Shared<std::uint8_t> USBCmdReady;
extern common::Shared<std::int32_t> USBWriteStatus;
extern common::Shared<std::uint32_t> USBWriteWaits;
extern OVERLAPPED USBWriteOverlapped;

// Status entries of one USB transfer whose reply tag changed; filled and
// consumed by the USB data task's thread only.
inline constexpr std::uint32_t kStatusBatchRoom = 256;
struct StatusBatchT {
  std::uint32_t count = 0;
  ReplyEntry entries[kStatusBatchRoom];
  ReplyList AsList() const { return {count, entries}; }
};
extern StatusBatchT StatusBatch;

// LAN sender.
extern common::Shared<std::uint32_t> LANLastAcked;
extern common::Shared<std::uint8_t> LANCmdReady;
extern common::Shared<std::int32_t> LanSendStatus;
extern common::Shared<std::int32_t> LanAckWait;
extern net::WSAOVERLAPPED LanSendOverlapped;
extern common::Shared<std::uint8_t> LANStatusToggle;

// The status the USB sender leaves when the device is gone.
inline constexpr std::int32_t kUSBDeviceClosed = 1;

}  // namespace rlink
