#include "link/sender_state.h"

#include <cstring>

#include "link/usb_format_hold.h"

namespace rlink {

common::Shared<std::uint32_t> USBCmdCounter{0};
common::Shared<std::uint32_t> USBLastAcked{0};
common::Shared<std::uint8_t> USBCmdReady{0};
common::Shared<std::int32_t> USBWriteStatus{0};
common::Shared<std::uint32_t> USBWriteWaits{0};
OVERLAPPED USBWriteOverlapped{};
StatusBatchT StatusBatch;

common::Shared<std::uint32_t> LANLastAcked{0};
common::Shared<std::uint8_t> LANCmdReady{0};
common::Shared<std::int32_t> LanSendStatus{0};
common::Shared<std::int32_t> LanAckWait{0};
net::WSAOVERLAPPED LanSendOverlapped{};
common::Shared<std::uint8_t> LANStatusToggle{0};

void ResetSenderStateForTest() {
  USBCmdCounter = 0;
  USBLastAcked = 0;
  USBCmdReady = 0;
  USBWriteStatus = 0;
  USBWriteWaits = 0;
  std::memset(&USBWriteOverlapped, 0, sizeof USBWriteOverlapped);
  StatusBatch.count = 0;
  LANLastAcked = 0;
  LANCmdReady = 0;
  LanSendStatus = 0;
  LanAckWait = 0;
  std::memset(&LanSendOverlapped, 0, sizeof LanSendOverlapped);
  LANStatusToggle = 0;
  ResetUSBFormatHoldForTest();
}

}  // namespace rlink
