#pragma once
#include <cstddef>
#include <cstdint>

#include "link/lan_format.h"

// What both LAN data tasks do with a block's samples and trailer.
namespace rlink {

// Both magic words of a trailer are right.
bool HasLANMagic(const std::uint8_t* trailer);

// Converts `len` sample bytes found at byte `offset` of a block into half
// `half` of IQOut1 (and IQOut2 for two channels), where the format puts
// them: 24-bit bytes are copied, 16-bit words widened. Nothing is written
// past the end of a host block.
void PlaceLANSamples(const LANFormat& f, std::size_t offset, const std::uint8_t* src, std::size_t len, int half);
// Zeros the host samples that block bytes [offset, offset + len) would give.
void ClearLANSamples(const LANFormat& f, std::size_t offset, std::size_t len, int half);

// Calls the host slots routed to the LAN: channel 1 gets `ch1`, channel 2
// `ch2` on a two-channel stream and `ch1` on a one-channel one.
void DeliverLANBlock(const LANFormat& f, std::uint8_t* ch1, std::uint8_t* ch2);

}  // namespace rlink
