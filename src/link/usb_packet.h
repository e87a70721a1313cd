#pragma once
#include <cstddef>
#include <cstdint>

// One 4096-byte packet of the USB stream: sequence number, 1020 payload
// words, status word, and one status entry (code word, echoed number).
namespace rlink {

inline constexpr std::size_t kUSBPacketBytes = 4096;
inline constexpr std::size_t kUSBPayloadBytes = 4080;
inline constexpr std::size_t kUSBPayloadWords = 1020;
inline constexpr std::size_t kUSBWordStatus = 1021;
inline constexpr std::size_t kUSBWordReplyCode = 1022;
inline constexpr std::size_t kUSBWordReplySeq = 1023;

inline constexpr std::uint32_t kPacketsPerTransfer16One = 128;
inline constexpr std::uint32_t kPacketsPerTransfer16Two = 256;
inline constexpr std::uint32_t kPacketsPerTransfer24 = 192;
inline constexpr std::uint32_t kMaxPacketsPerTransfer = 256;

}  // namespace rlink
