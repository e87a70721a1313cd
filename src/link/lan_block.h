#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "common/stream_formats.h"

// The LAN block: sample bytes, then the trailer at offset LANBlockBytes.
namespace rlink {

using common::kLANUnitBytes;
// The largest block: 16-bit samples of both channels.
inline constexpr std::uint32_t kLANMaxUnits = common::MaxLANBlockUnits();
inline constexpr std::size_t kLANMaxBlockBytes = std::size_t{kLANMaxUnits} * kLANUnitBytes;
// A UDP datagram: the 16-bit unit index, then one unit of the block.
inline constexpr std::size_t kUDPDatagramBytes = 2 + kLANUnitBytes;
inline constexpr std::uint32_t kLANMagic1 = 0x12345678;
inline constexpr std::uint32_t kLANMagic2 = 0x9ABCDEF0;

// Trailer offsets.
inline constexpr std::size_t kTrailerSequence = 0;
inline constexpr std::size_t kTrailerMagic1 = 8;
inline constexpr std::size_t kTrailerMagic2 = 12;
inline constexpr std::size_t kTrailerStatus = 16;
inline constexpr std::size_t kTrailerReplyCount = 20;
inline constexpr std::size_t kTrailerReplies = 24;
// A trailer with ten replies; every block format leaves at least this much room.
inline constexpr std::size_t kTrailerMaxBytes = kTrailerReplies + 8 * 10;

// The last unit starts with sample bytes and holds the whole trailer after
// them, so a UDP task finds the trailer in the block's last datagram.
constexpr bool TrailerInLastUnit(const common::StreamFormat& f) {
  const std::size_t lastUnit = std::size_t{f.lanBlockUnits - 1} * kLANUnitBytes;
  return lastUnit < f.SampleBytes() && f.SampleBytes() + kTrailerMaxBytes <= f.LANBlockLength();
}
static_assert(std::all_of(std::begin(common::kStreamFormats), std::end(common::kStreamFormats), TrailerInLastUnit));

}  // namespace rlink
