#pragma once
#include <cstddef>
#include <cstdint>

#include "common/receiver_command.h"

// The frames on the wire: queued commands behind a sequence number, and the
// direct frames that the link code sends without queueing.
namespace rlink {

// Sequence number + at most 262 command bytes, padded to a multiple of 4.
inline constexpr std::size_t kMaxCommandFrameBytes = 4 + 264;

struct FrameBuffer {
  std::uint8_t bytes[kMaxCommandFrameBytes];
  std::size_t length = 0;
};

void PutU32(std::uint8_t* p, std::uint32_t v);
std::uint32_t GetU32(const std::uint8_t* p);

// The first m = min(length, 262) bytes of a command, which is what is sent.
std::size_t SentCommandBytes(const common::ReceiverCommand& cmd);

// USB: counter, the command's m bytes, filler to a multiple of 4.
void BuildUSBCommandFrame(std::uint32_t counter, const common::ReceiverCommand& cmd, FrameBuffer& out);
// LAN: counter, the command's m bytes, no filler.
void BuildLANCommandFrame(std::uint32_t counter, const common::ReceiverCommand& cmd, FrameBuffer& out);

// Direct frames. Each numbered one takes a fresh LANCmdCounter value.
void BuildUSBIdentifyFrame(std::uint32_t counter, std::uint8_t (&out)[8]);
void BuildLANIdentifyFrame(std::uint32_t counter, std::uint8_t (&out)[6]);
void BuildStartStreamFrame(std::uint32_t counter, std::uint8_t transport, std::uint8_t startFormatCode,
                           std::uint8_t (&out)[7]);
void BuildLANStopFrame(std::uint32_t counter, std::uint8_t transport, std::uint8_t (&out)[7]);
void BuildUSBStopFrame(std::uint8_t (&out)[8]);

}  // namespace rlink
