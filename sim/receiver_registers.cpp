/*
 * Decodes the three register and clock commands, stores their values and builds the answer's code
 * word. There is no lock here; ReceiverEngine calls these methods on its own instance while
 * holding its mutex.
 */
#include "sim/receiver_registers.h"

namespace sim {
namespace {

constexpr std::uint8_t kSetRegister16 = 0xF5;
constexpr std::uint8_t kSetRegister32 = 0xB0;
constexpr std::uint8_t kSetClock = 0xF2;
constexpr std::uint32_t kRegIPAddress = 10;

std::int16_t Clamped14(std::int32_t v) {
  return static_cast<std::int16_t>(v < -8191 ? -8191 : (v > 8191 ? 8191 : v));
}

}  // namespace

// Opcode and attempt count take two bytes; the rest are arguments, such as one register byte and
// four value bytes for the length of 7.
std::size_t ReceiverRegisters::CommandLength(std::uint8_t opcode) {
  switch (opcode) {
    case kSetRegister16:
      return 5;
    case kSetRegister32:
      return 7;
    case kSetClock:
      return 4;
    default:
      return 0;
  }
}

std::optional<std::uint32_t> ReceiverRegisters::Apply(std::uint8_t op, const std::uint8_t* args, std::size_t n,
                                                      std::uint8_t refuseAddress) {
  const auto arg = [&](std::size_t i) -> std::uint32_t { return i < n ? args[i] : 0; };
  switch (op) {
    case kSetRegister16: {
      // The answer reads back the register (3 bits) and its new value.
      const std::uint32_t reg = arg(0), value = arg(1) | arg(2) << 8;
      // A register outside the array is not stored but still answered.
      if (reg < reg16_.size()) reg16_[reg] = static_cast<std::uint16_t>(value);
      // Register 6 set to 0x753A answers 0x753A06F5.
      return op | reg << 8 | value << 16;
    }
    case kSetRegister32: {
      const std::uint32_t reg = arg(0);
      const std::uint8_t error = reg == kRegIPAddress ? refuseAddress : 0;
      if (reg < reg32_.size() && error == 0) reg32_[reg] = arg(1) | arg(2) << 8 | arg(3) << 16 | arg(4) << 24;
      // A refusal of register 10 with error 5 answers 0x00050AB0, and the old value stays.
      return op | reg << 8 | static_cast<std::uint32_t>(error) << 16;
    }
    case kSetClock:
      clock_ = static_cast<std::uint16_t>(arg(0) | arg(1) << 8);
      return op | static_cast<std::uint32_t>(clock_) << 8;
    default:
      return std::nullopt;
  }
}

std::int16_t ReceiverRegisters::GPSField(std::int16_t disciplinedHalfHz) const {
  // The register's bits are read as signed: 0xFFFF means -1, and 0x8000 is clamped from -32768 to
  // -8191.
  if (clock_ & 0x8000) return Clamped14(static_cast<std::int16_t>(reg16_[0]));
  return disciplinedHalfHz;
}

}  // namespace sim
