#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

// The simulated receiver's register file: what the plug-in's register and
// clock commands set, and the read-back each answer carries.
namespace sim {

class ReceiverRegisters {
 public:
  // Applies a SetRegister16 (0xF5), SetRegister32 (0xB0) or SetClock (0xF2)
  // command from its argument bytes; returns the answer's code word (reply
  // code and value bytes), or none for any other opcode. A non-zero
  // `refuseAddress` refuses the address register with that error byte.
  std::optional<std::uint32_t> Apply(std::uint8_t opcode, const std::uint8_t* args, std::size_t n,
                                     std::uint8_t refuseAddress);
  // The bytes of such a command, opcode and attempt count included.
  static std::size_t CommandLength(std::uint8_t opcode);

  std::uint16_t Register16(int reg) const { return reg16_.at(static_cast<std::size_t>(reg)); }
  std::uint32_t Register32(int reg) const { return reg32_.at(static_cast<std::size_t>(reg)); }
  // Clock in MHz in the low byte, bit 15 set while GPS discipline is off.
  std::uint16_t ClockWord() const { return clock_; }

  // The 14-bit GPS field of the status word: the disciplined offset in
  // half-hertz steps with GPS on, the manual correction (tenths of a hertz)
  // with GPS off, within the field (-8191 .. 8191: -8192 means no value).
  std::int16_t GPSField(std::int16_t disciplinedHalfHz) const;

 private:
  std::array<std::uint16_t, 8> reg16_{};
  std::array<std::uint32_t, 16> reg32_{};
  std::uint16_t clock_ = 0;
};

}  // namespace sim
