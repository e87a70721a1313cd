#pragma once
#include <cstdint>

namespace panel {

class TF_ZEL1;

// The CouplingMode byte of the coupling selected in the window: "Parallel"
// 1, "Diversity" 3, "Seriell Low" 2, "Seriell Up" 0x0A, "Separate" 0.
std::uint8_t CouplingModeByte(const TF_ZEL1& w);

}  // namespace panel
