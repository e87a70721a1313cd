#pragma once
#include <cstdint>

namespace common {

// Writes the firmware update's reply cell under its lock, when the update
// dialog (and so the lock) exists.
void SetUpdateReply(std::int32_t value);

}  // namespace common
