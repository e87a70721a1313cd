/*
 * Turns the sample bytes of LAN blocks into host blocks and passes those to the host slots.
 * PlaceLANSamples and ClearLANSamples share one mapping from block offset to host position, so a
 * missing piece can be zeroed exactly where its samples would have gone. Both write into one half
 * of IQOut1 and IQOut2, which the caller picks.
 */
#include "link/lan_block_output.h"

#include <algorithm>
#include <cstring>

#include "link/command_frames.h"
#include "link/lan_buffers.h"
#include "link/sample_block.h"
#include "link/sample_conversion.h"

namespace rlink {
namespace {

// Where block bytes land in the host block: the first host sample they
// give, how many there are, and the room left from there.
struct HostSpan {
  std::size_t first;
  std::size_t count;
  std::size_t room;
};

// Offset 1456 with 4 bytes per sample gives first 364, and a length of 1456 gives count 364. A
// start past the block yields room 0, as the unsigned subtraction would wrap.
HostSpan Span(std::size_t offset, std::size_t len, std::size_t bytesPerSample) {
  const std::size_t first = offset / bytesPerSample;
  const std::size_t room = first < common::SamplesPerCallback ? common::SamplesPerCallback - first : 0;
  return {first, len / bytesPerSample, room};
}

}  // namespace

bool HasLANMagic(const std::uint8_t* trailer) {
  return GetU32(trailer + kTrailerMagic1) == kLANMagic1 && GetU32(trailer + kTrailerMagic2) == kLANMagic2;
}

void PlaceLANSamples(const LANFormat& f, std::size_t offset, const std::uint8_t* src, std::size_t len, int half) {
  if (!f.expand16) {
    // Checked first, because the subtraction below would wrap for a larger offset.
    if (offset >= common::kSampleBlockBytes) return;
    std::memcpy(IQOut1[half] + offset, src, std::min(len, common::kSampleBlockBytes - offset));
  } else if (f.twoChannels) {
    const HostSpan s = Span(offset, len, 8);
    if (s.room == 0) return;
    Expand16Pairs(src, s.count, IQOut1[half] + s.first * common::kIQSampleBytes, IQOut2[half] + s.first * common::kIQSampleBytes,
                  s.room);
  } else {
    const HostSpan s = Span(offset, len, 4);
    if (s.room == 0) return;
    Expand16(src, s.count, IQOut1[half] + s.first * common::kIQSampleBytes, s.room);
  }
}

void ClearLANSamples(const LANFormat& f, std::size_t offset, std::size_t len, int half) {
  if (!f.expand16) {
    if (offset >= common::kSampleBlockBytes) return;
    std::memset(IQOut1[half] + offset, 0, std::min(len, common::kSampleBlockBytes - offset));
    return;
  }
  const HostSpan s = Span(offset, len, f.twoChannels ? 8 : 4);
  if (s.room == 0) return;
  // Counted in widened host samples, not in the block's bytes.
  const std::size_t bytes = std::min(s.count, s.room) * common::kIQSampleBytes;
  std::memset(IQOut1[half] + s.first * common::kIQSampleBytes, 0, bytes);
  if (f.twoChannels) std::memset(IQOut2[half] + s.first * common::kIQSampleBytes, 0, bytes);
}

void DeliverLANBlock(const LANFormat& f, std::uint8_t* ch1, std::uint8_t* ch2) {
  // PlaceLANSamples fills no second block on a one-channel stream, so slots routed to channel 2
  // share the first.
  DeliverToHostSlots(common::SourceCh1LAN, common::SourceCh2LAN, ch1, f.twoChannels ? ch2 : ch1);
}

}  // namespace rlink
