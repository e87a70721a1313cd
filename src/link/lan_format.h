#pragma once
#include <cstdint>

#include "link/command_frames.h"
#include "link/lan_block.h"

// The LAN stream's format as one consistent snapshot, so that no block is
// ever read or converted with another format's layout.
namespace rlink {

struct LANFormat {
  std::uint32_t units;        // N: 1456-byte units per block
  std::uint32_t sampleBytes;  // P: sample bytes, the trailer's offset
  bool expand16;
  bool twoChannels;

  std::uint32_t BlockBytes() const { return units * kLANUnitBytes; }  // L
  std::uint8_t StartCode() const { return StartFormatCode(sampleBytes); }
  // Sample bytes carried by the unit of this index.
  std::uint32_t UnitSampleBytes(std::uint32_t index) const {
    return index + 1 < units ? kLANUnitBytes : sampleBytes - (units - 1) * kLANUnitBytes;
  }
  bool operator==(const LANFormat&) const = default;
};

inline constexpr LANFormat kLANFormat16One{359, 0x7F800, true, false};
inline constexpr LANFormat kLANFormat16Two{718, 0xFF000, true, true};
inline constexpr LANFormat kLANFormat24{539, 0xBF400, false, false};

// Reads LANBlockUnits, LANBlockBytes, LANExpand16 and LANTwoChannels together.
// Only the three formats of the stream exist: cells caught in the middle of a
// change are read again, and cells that never agree give the format their
// sample bytes name (the 24-bit one when they name none).
LANFormat TakeLANFormat();

}  // namespace rlink
