/*
 * Builds the simulated USB stream: ProduceStream has FillPacket lay out each packet from the
 * engine's port 1 format and close it with the engine's status word and reply. Command frames go
 * straight to the engine. m_ guards the counters and the streaming flag; the engine's own lock is
 * taken inside it, never the reverse.
 */
#include "sim/usb_receiver.h"

#include <cstring>

namespace sim {
namespace {

void Put32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}

void Put16(std::uint8_t* p, std::int32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

void Put24(std::uint8_t* p, std::int32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
}

}  // namespace

void USBReceiver::ExpectedHostSample(int channel, std::uint64_t k, bool sixteenBit, std::uint8_t* out) {
  const std::int32_t i = ReceiverEngine::SampleI(channel, k, sixteenBit);
  const std::int32_t q = ReceiverEngine::SampleQ(channel, k, sixteenBit);
  if (sixteenBit) {
    // The 16-bit value fills the upper two bytes and 0x80 the lowest, so -32768 becomes 80 00 80.
    out[0] = 0x80;
    Put16(out + 1, i);
    out[3] = 0x80;
    Put16(out + 4, q);
  } else {
    Put24(out, i);
    Put24(out + 3, q);
  }
}

void USBReceiver::FillPacket(std::uint8_t* p) {
  // Read once, before NextStatus may switch the format, so a packet never mixes two layouts.
  const StreamLayout layout = StreamLayout::FromConfig(engine_.StreamConfig(1));
  Put32(p, seq_++);
  std::uint8_t* payload = p + 4;
  // Each layout fills 4080 bytes (680 * 6, 510 * 8 or 1020 * 4), which puts the status word at 4 +
  // 4080 = 4084.
  if (!layout.sixteenBit) {
    const int ch = layout.channel2Alone ? 1 : 0;
    for (int s = 0; s < 680; ++s) {
      // Only a channel that is sent advances its counter, so it later resumes where it stopped.
      const std::uint64_t k = sample_[ch]++;
      Put24(payload + 6 * s, ReceiverEngine::SampleI(ch, k, false));
      Put24(payload + 6 * s + 3, ReceiverEngine::SampleQ(ch, k, false));
    }
  } else if (layout.twoChannels) {
    for (int s = 0; s < 510; ++s) {
      for (int ch = 0; ch < 2; ++ch) {
        const std::uint64_t k = sample_[ch]++;
        // Channels alternate within a sample: channel index 1 of sample 1 starts at payload byte
        // 12.
        std::uint8_t* w = payload + 8 * s + 4 * ch;
        Put16(w, ReceiverEngine::SampleI(ch, k, true));
        Put16(w + 2, ReceiverEngine::SampleQ(ch, k, true));
      }
    }
  } else {
    const int ch = layout.channel2Alone ? 1 : 0;
    for (int s = 0; s < 1020; ++s) {
      const std::uint64_t k = sample_[ch]++;
      Put16(payload + 4 * s, ReceiverEngine::SampleI(ch, k, true));
      Put16(payload + 4 * s + 2, ReceiverEngine::SampleQ(ch, k, true));
    }
  }
  SimReply reply{};
  // Must come before the next two writes because it fills reply, and run once per packet because
  // it also counts down a delayed format.
  Put32(p + 4084, engine_.NextStatus(reply));
  Put32(p + 4088, reply.code);
  Put32(p + 4092, reply.sequence);
  ++packets_;
}

std::size_t USBReceiver::ProduceStream(std::uint8_t* dst, std::size_t maxPackets) {
  std::lock_guard<std::mutex> lk(m_);
  if (!streaming_) return 0;
  // The caller's buffer must hold maxPackets * 4096 bytes.
  for (std::size_t i = 0; i < maxPackets; ++i) FillPacket(dst + i * 4096);
  return maxPackets;
}

void USBReceiver::OnCommandFrame(const std::uint8_t* data, std::size_t size) {
  engine_.OnCommandFrame(data, size, FrameLink::USB);
}

void USBReceiver::SetNextSequence(std::uint32_t seq) {
  std::lock_guard<std::mutex> lk(m_);
  seq_ = seq;
}

void USBReceiver::SetStreaming(bool on) {
  std::lock_guard<std::mutex> lk(m_);
  // ProduceStream holds the same lock, so a batch under way is finished first.
  streaming_ = on;
}

std::uint64_t USBReceiver::PacketsSent() const {
  std::lock_guard<std::mutex> lk(m_);
  return packets_;
}

}  // namespace sim
