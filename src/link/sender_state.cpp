#include "link/sender_state.h"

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

}  // namespace rlink
