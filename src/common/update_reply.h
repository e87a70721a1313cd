#pragma once
#include <cstdint>

namespace common {

// What the command senders write when they give a queued command up. No
// answer takes it: answers are 24-bit values, and -1 is "no answer yet".
inline constexpr std::int32_t kUpdateGivenUp = -2;

// Writes the firmware update's reply cell under its lock, when the update
// dialog (and so the lock) exists.
void SetUpdateReply(std::int32_t value);

}  // namespace common
