#pragma once
#include <cstdint>

namespace panel {

// The USB packet count the status tick saw last; lives as long as the library.
extern std::uint32_t USBSeqAtLastTick;

}  // namespace panel
