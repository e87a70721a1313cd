#pragma once
#include <cstdint>

// The receiver's command set: opcodes, registers and stream-format ports.
namespace common {

enum ReceiverOpcode : std::uint8_t {
  SetRegister16 = 0xF5,
  SetRegister32 = 0xB0,
  SetStreamFormat = 0xB4,
  SetClock = 0xF2,
  UpdateEnable = 0x0B,
  UpdateClear = 0x0C,
  UpdateData = 0x0D,
  Identify = 0x12,
  StartStream = 0x15,
  StopStream = 0x16,
};

// Registers of SetRegister16 (16-bit value, low byte first).
enum Register16 : std::uint8_t {
  RegGPSCorrection = 0,
  RegAtt1 = 1,
  RegAtt2 = 2,
  RegPos1 = 3,
  RegPos2 = 4,
  RegFrontEnd = 5,
  RegTune1 = 6,
  RegTune2 = 7,
};

// Registers of SetRegister32 (32-bit value, least significant byte first).
enum Register32 : std::uint8_t {
  RegFreq1 = 0,
  RegFreq2 = 1,
  RegFreqBoth = 2,
  RegMixWeight = 9,
  RegIPAddress = 10,
};

// Ports of SetStreamFormat.
enum StreamPort : std::uint8_t {
  PortUSB = 1,
  PortLAN = 2,
  PortMode = 3,
};

// Transport byte of the start and stop frames.
enum StreamTransport : std::uint8_t {
  TransportUDP = 0,
  TransportTCP = 1,
  TransportUSB = 2,
};

inline constexpr std::uint16_t kTCPPort = 55557;
inline constexpr std::uint16_t kUDPPort = 55558;
inline constexpr std::uint16_t kTuneThroughCode = 30010;

// FT60x pipes of the USB link.
inline constexpr std::uint8_t kPipeCommandOut = 0x02;
inline constexpr std::uint8_t kPipeStreamIn = 0x82;

// Longest command (UpdateData) and the most a sender transmits of one.
inline constexpr int kMaxCommandBytes = 259;
inline constexpr int kMaxSentCommandBytes = 262;

}  // namespace common
