#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>

#include "common/receiver_commands.h"

// One receiver command: opcode, argument bytes, and the attempt count last.
// Held as a string with one byte value per character.
namespace common {

using ReceiverCommand = std::string;

// Builds a command from its bytes (opcode first) and the attempt count.
ReceiverCommand MakeCommand(std::initializer_list<std::uint8_t> bytes, std::uint8_t attempts = 0);

ReceiverCommand MakeSetRegister16(std::uint8_t reg, std::uint16_t value);
ReceiverCommand MakeSetRegister32(std::uint8_t reg, std::uint32_t value);
ReceiverCommand MakeSetStreamFormat(std::uint8_t port, std::uint8_t streamConfig, std::uint8_t couplingMode);
ReceiverCommand MakeSetClock(std::uint16_t clockWord);

inline std::uint8_t CommandByte(const ReceiverCommand& c, std::size_t i) {
  return static_cast<std::uint8_t>(c[i]);
}
inline std::uint8_t AttemptCount(const ReceiverCommand& c) {
  return c.empty() ? 0 : static_cast<std::uint8_t>(c.back());
}

}  // namespace common
