#pragma once
#include <cstddef>
#include <cstdint>

#include "common/stream_formats.h"

// The host's block: 130560 complex samples, I then Q, each 24-bit little-endian.
namespace rlink {

using common::SamplesPerCallback;
inline constexpr std::size_t kIQSampleBytes = 6;
inline constexpr std::size_t kSampleBlockBytes = SamplesPerCallback * kIQSampleBytes;
// The 24-bit stream reaches the host as it comes, with no conversion.
static_assert(common::kStreamFormat24.SampleBytes() == kSampleBlockBytes);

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
