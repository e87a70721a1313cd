#pragma once
#include <cstdint>

// What the receiver sends back inside its stream: the status word and the
// reply entries that answer (and acknowledge) command frames.
namespace rlink {

struct ReplyEntry {
  std::uint32_t code;      // bits 0-7 reply code, bits 8-31 value bytes 1-3
  std::uint32_t sequence;  // number of the command frame answered
};

// A list as handed to the parser; it accepts counts of 1 to 10.
struct ReplyList {
  std::uint32_t count;
  const ReplyEntry* entries;
};
inline constexpr std::uint32_t kMaxParsedReplies = 10;

enum class Link { USB, LAN };

// Status word fields.
inline std::int8_t StatusTemperature(std::uint32_t w) { return static_cast<std::int8_t>(w & 0xFF); }
inline std::int16_t StatusGPS(std::uint32_t w) {
  // 14-bit two's complement in bits 8-21.
  return static_cast<std::int16_t>(static_cast<std::int16_t>((w >> 8) << 2) >> 2);
}
inline bool StatusOverload1(std::uint32_t w) { return (w >> 22) & 1; }
inline bool StatusOverload2(std::uint32_t w) { return (w >> 23) & 1; }
inline std::uint8_t StatusReplyTag(std::uint32_t w) { return static_cast<std::uint8_t>(w >> 24); }

// Applies a reply list: register read-backs, update replies, the address
// error, the stream close request, and acknowledgements of the link's head.
void ParseReplies(const ReplyList& list, Link link);

}  // namespace rlink
