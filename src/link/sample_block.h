#pragma once
#include <cstdint>

#include "common/host_slots.h"

namespace rlink {

// Calls, for host slots 0-3 in order, the callback of every slot whose
// source is one of this link's two: channel 1 gets `first`, channel 2 gets
// `second` (the same block as channel 1 on a one-channel stream).
void DeliverToHostSlots(common::StreamSource channel1, common::StreamSource channel2, std::uint8_t* first,
                        std::uint8_t* second);

}  // namespace rlink
