#pragma once
#include <cstddef>
#include <cstdint>

#include "common/host_slots.h"
#include "link/lan_block.h"

// The LAN data tasks' buffers: module-wide and allocated once, shared by the
// TCP and the UDP data task (only one of them runs at a time).
namespace rlink {

inline constexpr int kLANRxSlotCount = 8;

// TCP receive slots, one whole block each.
extern std::uint8_t LANRxSlots[kLANRxSlotCount][kLANMaxBlockBytes];
// UDP receive slots, one datagram each.
extern std::uint8_t UDPRxSlots[kLANMaxUnits][kUDPDatagramBytes];
// Host blocks: channel 1 (or the only channel) and channel 2, two halves each.
extern std::uint8_t IQOut1[2][common::kSampleBlockBytes];
extern std::uint8_t IQOut2[2][common::kSampleBlockBytes];

}  // namespace rlink
