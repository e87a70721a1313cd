#pragma once
#include <cstddef>
#include <cstdint>

#include "common/receiver_command.h"

// The firmware update's commands and the shape of the receiver's answers.
namespace update {

inline constexpr std::size_t kBlockBytes = 256;
// The clear command carries 24 bits of the size.
inline constexpr std::uint64_t kLargestImage = (1u << 24) - 1;
// The recovery clears this much, whatever the file held.
inline constexpr std::uint32_t kRecoveryClearBytes = 0x800000;

// The answers' value: bits 0-7 a code or block byte, bits 8-23 a running sum.
inline constexpr std::int32_t kRecoveryCleared = 4;
inline constexpr std::uint8_t kAnswerError = 6;
inline constexpr std::uint8_t kAnswerComplete = 0;

// Control commands are sent once (attempt count 2), data blocks up to three times.
common::ReceiverCommand MakeUpdateEnable(std::uint8_t serialByte);
common::ReceiverCommand MakeUpdateClear(std::uint32_t bytes);
common::ReceiverCommand MakeUpdateData(std::uint32_t blockNumber, const std::uint8_t (&block)[kBlockBytes]);

// 0x81, 0x82, ..., 0xFF, 0x80, 0x81, ... for blocks 1, 2, ...
inline std::uint8_t BlockByte(std::uint32_t blockNumber) { return static_cast<std::uint8_t>(0x80 | (blockNumber % 128)); }

}  // namespace update
