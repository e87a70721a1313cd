#pragma once
#include <cstddef>
#include <cstdint>

// The host's block: 130560 complex samples, I then Q, each 24-bit little-endian.
namespace rlink {

inline constexpr std::uint32_t SamplesPerCallback = 130560;
inline constexpr std::size_t kIQSampleBytes = 6;
inline constexpr std::size_t kSampleBlockBytes = SamplesPerCallback * kIQSampleBytes;

// Host-slot sources.
enum StreamSource : std::uint32_t {
  SourceNone = 0,
  SourceCh1USB = 1,
  SourceCh1LAN = 2,
  SourceCh2USB = 3,
  SourceCh2LAN = 4,
};

// Calls, for host slots 0-3 in order, the callback of every slot whose
// source is one of this link's two: channel 1 gets `first`, channel 2 gets
// `second` (the same block as channel 1 on a one-channel stream).
void DeliverToHostSlots(StreamSource channel1, StreamSource channel2, std::uint8_t* first, std::uint8_t* second);

}  // namespace rlink
