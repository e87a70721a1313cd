#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/calling.h"

// The host's side of the streams: its four slots, each a callback of the
// host's and the stream routed to it, and the block each call carries.
namespace common {

inline constexpr int kHostSlots = 4;

using ExtIOCallback = int(KXJ_CDECL*)(int count, int status, float iqOffset, void* data);

// The stream delivered to a host slot.
enum StreamSource : std::uint32_t {
  SourceNone = 0,
  SourceCh1USB = 1,
  SourceCh1LAN = 2,
  SourceCh2USB = 3,
  SourceCh2LAN = 4,
};

// The host's block: 130560 complex samples, I then Q, each 24-bit little-endian.
inline constexpr std::uint32_t SamplesPerCallback = 130560;
inline constexpr std::size_t kIQSampleBytes = 6;
inline constexpr std::size_t kSampleBlockBytes = SamplesPerCallback * kIQSampleBytes;

}  // namespace common
