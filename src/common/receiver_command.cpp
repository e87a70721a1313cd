/*
 * Packs opcodes and arguments into byte strings, with multi-byte values low byte first; the
 * specific builders go through MakeCommand, which puts the attempt count after the last argument.
 */
#include "common/receiver_command.h"

namespace common {

ReceiverCommand MakeCommand(std::initializer_list<std::uint8_t> bytes, std::uint8_t attempts) {
  ReceiverCommand c;
  c.reserve(bytes.size() + 1);
  // The cast keeps the bit pattern, so CommandByte gets back values above 0x7F such as 0xF5.
  for (std::uint8_t b : bytes) c.push_back(static_cast<char>(b));
  c.push_back(static_cast<char>(attempts));
  return c;
}

// Register 1 with value 0x1234 gives F5 01 34 12 00, the last byte being the attempt count.
ReceiverCommand MakeSetRegister16(std::uint8_t reg, std::uint16_t value) {
  return MakeCommand({SetRegister16, reg, static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)});
}

ReceiverCommand MakeSetRegister32(std::uint8_t reg, std::uint32_t value) {
  return MakeCommand({SetRegister32, reg, static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                      static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)});
}

ReceiverCommand MakeSetStreamFormat(std::uint8_t port, std::uint8_t streamConfig, std::uint8_t couplingMode) {
  return MakeCommand({SetStreamFormat, port, streamConfig, couplingMode});
}

ReceiverCommand MakeSetClock(std::uint16_t clockWord) {
  return MakeCommand({SetClock, static_cast<std::uint8_t>(clockWord), static_cast<std::uint8_t>(clockWord >> 8)});
}

}  // namespace common
