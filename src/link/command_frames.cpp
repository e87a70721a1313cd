/*
 * Builds the byte frames sent to the receiver, each starting with a 32-bit number, low byte first,
 * followed by the opcode at byte 4. Queued commands are copied from their string behind the
 * number, while direct frames have fixed sizes and are written field by field. The caller supplies
 * the buffer, and nothing here keeps state between calls.
 */
#include "link/command_frames.h"

#include <algorithm>
#include <cstring>

namespace rlink {

void PutU32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}

std::uint32_t GetU32(const std::uint8_t* p) {
  // Each byte is widened before its shift, because a byte of 0x80 or more shifted by 24 would
  // overflow a signed int.
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::size_t SentCommandBytes(const common::ReceiverCommand& cmd) {
  return std::min<std::size_t>(cmd.size(), common::kMaxSentCommandBytes);
}

namespace {
std::size_t PutCommand(std::uint32_t counter, const common::ReceiverCommand& cmd, FrameBuffer& out) {
  const std::size_t m = SentCommandBytes(cmd);
  PutU32(out.bytes, counter);
  for (std::size_t i = 0; i < m; ++i) out.bytes[4 + i] = static_cast<std::uint8_t>(cmd[i]);
  return 4 + m;
}
}  // namespace

// A 5-byte command makes 9 bytes and is padded to 12; the longest, 4 + 262 = 266, is padded to 268
// and just fills the buffer.
void BuildUSBCommandFrame(std::uint32_t counter, const common::ReceiverCommand& cmd, FrameBuffer& out) {
  std::size_t n = PutCommand(counter, cmd, out);
  while (n % 4 != 0) out.bytes[n++] = 0;
  out.length = n;
}

void BuildLANCommandFrame(std::uint32_t counter, const common::ReceiverCommand& cmd, FrameBuffer& out) {
  out.length = PutCommand(counter, cmd, out);
}

void BuildUSBIdentifyFrame(std::uint32_t counter, std::uint8_t (&out)[8]) {
  PutU32(out, counter);
  out[4] = common::Identify;
  out[5] = out[6] = out[7] = 0;
}

void BuildLANIdentifyFrame(std::uint32_t counter, std::uint8_t (&out)[6]) {
  PutU32(out, counter);
  out[4] = common::Identify;
  out[5] = 0;
}

void BuildStartStreamFrame(std::uint32_t counter, std::uint8_t transport, std::uint8_t startFormatCode,
                           std::uint8_t (&out)[7]) {
  PutU32(out, counter);
  out[4] = common::StartStream;
  out[5] = transport;
  out[6] = startFormatCode;
}

void BuildLANStopFrame(std::uint32_t counter, std::uint8_t transport, std::uint8_t (&out)[7]) {
  PutU32(out, counter);
  out[4] = common::StopStream;
  out[5] = transport;
  out[6] = 0;
}

// Takes no counter: the number field stays zero from the memset, as do the last two bytes.
void BuildUSBStopFrame(std::uint8_t (&out)[8]) {
  std::memset(out, 0, sizeof out);
  out[4] = common::StopStream;
  out[5] = common::TransportUSB;
}

}  // namespace rlink
