#pragma once
#include <cstddef>
#include <cstdint>

// The LAN block: sample bytes, then the trailer at offset LANBlockBytes.
namespace rlink {

inline constexpr std::uint32_t kLANUnitBytes = 1456;
// The largest block: 16-bit samples of both channels.
inline constexpr std::uint32_t kLANMaxUnits = 718;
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

}  // namespace rlink
