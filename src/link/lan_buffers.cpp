/*
 * Storage for the receive slots and host blocks, each array starting on a 64-byte boundary.
 */
#include "link/lan_buffers.h"

namespace rlink {

alignas(64) std::uint8_t LANRxSlots[kLANRxSlotCount][kLANMaxBlockBytes];
alignas(64) std::uint8_t UDPRxSlots[kLANMaxUnits][kUDPDatagramBytes];
alignas(64) std::uint8_t IQOut1[2][common::kSampleBlockBytes];
alignas(64) std::uint8_t IQOut2[2][common::kSampleBlockBytes];

}  // namespace rlink
