#include "link/lan_buffers.h"

namespace rlink {

alignas(64) std::uint8_t LanRxSlots[kLANRxSlotCount][kLANMaxBlockBytes];
alignas(64) std::uint8_t UdpRxSlots[kLANMaxUnits][kUDPDatagramBytes];
alignas(64) std::uint8_t IqOut1[2][common::kSampleBlockBytes];
alignas(64) std::uint8_t IqOut2[2][common::kSampleBlockBytes];

}  // namespace rlink
