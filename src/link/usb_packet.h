#pragma once
#include <cstddef>
#include <cstdint>

#include "common/stream_formats.h"

// One 4096-byte packet of the USB stream: sequence number, 1020 payload
// words, status word, and one status entry (code word, echoed number).
namespace rlink {

using common::kUSBPacketBytes;
using common::kUSBPayloadBytes;
inline constexpr std::size_t kUSBPayloadWords = kUSBPayloadBytes / 4;
inline constexpr std::size_t kUSBWordStatus = 1 + kUSBPayloadWords;
inline constexpr std::size_t kUSBWordReplyCode = kUSBWordStatus + 1;
inline constexpr std::size_t kUSBWordReplySeq = kUSBWordStatus + 2;
static_assert((kUSBWordReplySeq + 1) * 4 == kUSBPacketBytes);

inline constexpr std::uint32_t kPacketsPerTransfer16One = common::kStreamFormat16One.USBPacketsPerTransfer();
inline constexpr std::uint32_t kPacketsPerTransfer16Two = common::kStreamFormat16Two.USBPacketsPerTransfer();
inline constexpr std::uint32_t kPacketsPerTransfer24 = common::kStreamFormat24.USBPacketsPerTransfer();
inline constexpr std::uint32_t kMaxPacketsPerTransfer = common::MaxUSBPacketsPerTransfer();

}  // namespace rlink
