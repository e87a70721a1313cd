#pragma once
#include <cstdint>
#include <string>

namespace panel {

// The USB packet count the status tick saw last; lives as long as the library.
extern std::uint32_t USBSeqAtLastTick;

// A GPS value of the status word as the window shows it: half-hertz steps
// under GPS discipline, tenths without, one decimal.
std::string GPSText(std::int16_t g, bool disciplined);

}  // namespace panel
