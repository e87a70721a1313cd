#pragma once
#include <algorithm>
#include <cstdint>
#include <iterator>

#include "common/host_slots.h"

// The receiver's three stream formats, the same on both links. A USB transfer
// and a LAN block each carry exactly one host block of every channel they
// carry; their sizes follow from that.
namespace common {

// A USB stream packet: sequence word, 1020 payload words, status word and entry.
inline constexpr std::uint32_t kUSBPacketBytes = 4096;
inline constexpr std::uint32_t kUSBPayloadBytes = 4080;
// The LAN block is a whole number of these units (one UDP datagram each).
inline constexpr std::uint32_t kLANUnitBytes = 1456;

// Bits 16-19 of a LAN block's sample bytes: the code its start command carries.
constexpr std::uint8_t StartFormatCode(std::uint32_t lanSampleBytes) {
  return static_cast<std::uint8_t>((lanSampleBytes >> 16) & 0x0F);
}

struct StreamFormat {
  std::uint8_t bits;            // of I and of Q: 16 or 24
  std::uint8_t channels;        // 1, or 2 (16-bit only)
  std::uint32_t lanBlockUnits;  // the receiver's LAN block: the sample bytes, then the trailer

  constexpr bool Expand16() const { return bits == 16; }
  constexpr bool TwoChannels() const { return channels == 2; }
  // I and Q of every channel at one sample instant.
  constexpr std::uint32_t InstantBytes() const { return 2u * channels * (bits / 8u); }
  // Of one block: `LANBlockBytes`, the LAN trailer's offset.
  constexpr std::uint32_t SampleBytes() const { return SamplesPerCallback * InstantBytes(); }
  constexpr std::uint32_t USBPacketsPerTransfer() const { return SampleBytes() / kUSBPayloadBytes; }
  constexpr std::uint32_t LANBlockLength() const { return lanBlockUnits * kLANUnitBytes; }
  constexpr std::uint8_t StartCode() const { return StartFormatCode(SampleBytes()); }
  // The format's bits of the `SetStreamFormat` command's `StreamConfig` byte.
  constexpr std::uint8_t StreamConfigBits() const {
    return static_cast<std::uint8_t>((TwoChannels() ? 0x10 : 0) | (Expand16() ? 0x20 : 0));
  }
  constexpr bool operator==(const StreamFormat&) const = default;
};

inline constexpr StreamFormat kStreamFormat16One{16, 1, 359};
inline constexpr StreamFormat kStreamFormat16Two{16, 2, 718};
inline constexpr StreamFormat kStreamFormat24{24, 1, 539};
inline constexpr StreamFormat kStreamFormats[] = {kStreamFormat16One, kStreamFormat16Two, kStreamFormat24};
// Both links until a stream format is chosen.
inline constexpr StreamFormat kInitialStreamFormat = kStreamFormat24;

// Two channels are always 16-bit.
constexpr const StreamFormat& StreamFormatOf(bool expand16, bool twoChannels) {
  return !expand16 ? kStreamFormat24 : twoChannels ? kStreamFormat16Two : kStreamFormat16One;
}

constexpr std::uint32_t MaxUSBPacketsPerTransfer() {
  std::uint32_t most = 0;
  for (const StreamFormat& f : kStreamFormats) most = std::max(most, f.USBPacketsPerTransfer());
  return most;
}

constexpr std::uint32_t MaxLANBlockUnits() {
  std::uint32_t most = 0;
  for (const StreamFormat& f : kStreamFormats) most = std::max(most, f.lanBlockUnits);
  return most;
}

// Every format fills whole USB packets, and two channels come only at 16 bits.
constexpr bool WellFormed(const StreamFormat& f) {
  return (f.bits == 16 || f.bits == 24) && (f.channels == 1 || (f.channels == 2 && f.Expand16())) &&
         f.SampleBytes() % kUSBPayloadBytes == 0;
}
static_assert(std::all_of(std::begin(kStreamFormats), std::end(kStreamFormats), WellFormed));
// The 24-bit stream reaches the host as it comes, with no conversion.
static_assert(kStreamFormat24.SampleBytes() == kSampleBlockBytes);

}  // namespace common
