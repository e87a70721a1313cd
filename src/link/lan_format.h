#pragma once
#include <cstdint>

#include "common/stream_formats.h"
#include "link/lan_block.h"

// The LAN stream's format as one consistent snapshot of its four cells, so
// that no block is ever read or converted with another format's layout.
namespace rlink {

struct LANFormat {
  std::uint32_t units;        // N: 1456-byte units per block
  std::uint32_t sampleBytes;  // P: sample bytes, the trailer's offset
  bool expand16;
  bool twoChannels;

  std::uint32_t BlockBytes() const { return units * kLANUnitBytes; }  // L
  std::uint8_t StartCode() const { return common::StartFormatCode(sampleBytes); }
  // Sample bytes carried by the unit of this index.
  std::uint32_t UnitSampleBytes(std::uint32_t index) const {
    return index + 1 < units ? kLANUnitBytes : sampleBytes - (units - 1) * kLANUnitBytes;
  }
  bool operator==(const LANFormat&) const = default;
};

// The cells as a format run writes them.
constexpr LANFormat LANFormatOf(const common::StreamFormat& f) {
  return {f.lanBlockUnits, f.SampleBytes(), f.Expand16(), f.TwoChannels()};
}

inline constexpr LANFormat kLANFormat16One = LANFormatOf(common::kStreamFormat16One);
inline constexpr LANFormat kLANFormat16Two = LANFormatOf(common::kStreamFormat16Two);
inline constexpr LANFormat kLANFormat24 = LANFormatOf(common::kStreamFormat24);

// Reads LANBlockUnits, LANBlockBytes, LANExpand16 and LANTwoChannels together.
// Only the three formats of the stream exist: cells caught in the middle of a
// change are read again, and cells that never agree give the format their
// sample bytes name (the 24-bit one when they name none).
LANFormat TakeLANFormat();

}  // namespace rlink
