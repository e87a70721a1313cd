/*
 * Walks one USB transfer packet by packet, turning payload into output samples and gathering
 * status entries for the reply handling. The expected sequence number and the last status tag live
 * in shared state, so loss and new entries are recognised across transfer borders. The output
 * blocks are overwritten from their start by each converted transfer, so their content has to be
 * used before the next one.
 */
#include "common/receiver_state.h"
#include "link/command_frames.h"
#include "link/sample_conversion.h"
#include "link/sender_state.h"
#include "link/usb_data_task.h"
#include "link/usb_packet.h"

namespace rlink {

alignas(64) std::uint8_t SampleBufferA[common::kSampleBlockBytes];
alignas(64) std::uint8_t SampleBufferB[common::kSampleBlockBytes];

namespace {

// Where the conversion of one transfer stands; it never writes past a block.
struct BlockCursor {
  std::size_t a = 0;
  std::size_t b = 0;
  std::size_t RoomA() const { return common::SamplesPerCallback - a; }
  std::size_t RoomB() const { return common::SamplesPerCallback - b; }
};

void ConvertPayload(const std::uint8_t* payload, bool expand16, bool two, BlockCursor& c) {
  if (!expand16) {
    c.a += Copy24(payload, kUSBPayloadBytes / common::kIQSampleBytes, SampleBufferA + c.a * common::kIQSampleBytes, c.RoomA());
  } else if (two) {
    // One limit, the smaller room, serves both blocks, so the two channels stay aligned sample for
    // sample.
    const std::size_t n = Expand16Pairs(payload, kUSBPayloadWords / 2, SampleBufferA + c.a * common::kIQSampleBytes,
                                        SampleBufferB + c.b * common::kIQSampleBytes, std::min(c.RoomA(), c.RoomB()));
    c.a += n;
    c.b += n;
  } else {
    c.a += Expand16(payload, kUSBPayloadWords, SampleBufferA + c.a * common::kIQSampleBytes, c.RoomA());
  }
}

}  // namespace

Converted HandleUSBTransfer(const std::uint8_t* buffer, std::uint32_t packets, bool convert) {
  const bool expand16 = common::USBExpand16;
  // The two-channel flag counts only together with 16-bit expansion; the other format is always
  // treated as one channel.
  const bool two = expand16 && common::USBTwoChannels;
  // Clearing convert skips the samples alone; the loop still follows sequence numbers and status
  // entries.
  convert = convert && packets == common::StreamFormatOf(expand16, two).USBPacketsPerTransfer();
  BlockCursor cursor;
  StatusBatch.count = 0;
  std::uint32_t next = common::USBNextSeq;
  std::uint8_t toggle = common::USBStatusToggle;
  for (std::uint32_t p = 0; p < packets && p < kMaxPacketsPerTransfer; ++p) {
    const std::uint8_t* packet = buffer + static_cast<std::size_t>(p) * kUSBPacketBytes;
    const std::uint32_t seq = GetU32(packet);
    if (convert) ConvertPayload(packet + 4, expand16, two, cursor);
    const std::uint32_t status = GetU32(packet + 4 * kUSBWordStatus);
    common::LastStatusWord = status;
    const std::uint8_t tag = static_cast<std::uint8_t>(status >> 24);
    // The top status byte changes when a packet carries a new entry; an unchanged tag means that
    // entry was already collected. A packet adds at most one entry.
    if (tag != toggle) {
      toggle = tag;
      common::USBStatusToggle = tag;
      ReplyEntry& e = StatusBatch.entries[StatusBatch.count++];
      e.code = GetU32(packet + 4 * kUSBWordReplyCode);
      e.sequence = GetU32(packet + 4 * kUSBWordReplySeq);
    }
    // A gap counts once whatever its size: with 10 expected and 13 received, the count rises by
    // one and 14 is expected next.
    if (seq != next) ++common::USBLostCount;
    next = seq + 1;
    common::USBNextSeq = next;
  }
  if (!convert) return Converted::Nothing;
  return two ? Converted::TwoChannels : Converted::OneChannel;
}

}  // namespace rlink
