#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace panel {

// The status word's GPS field as the window shows it, in Hz with one decimal: half-hertz
// steps with GPS discipline, tenths of a hertz (the manual correction) without.
std::string GPSValueText(std::uint32_t statusWord, bool gpsDiscipline);

// The correction register's word for g Hz: g x 10 rounded; none outside
// -3276.8 .. 3276.7 and for NaN.
std::optional<std::int16_t> GPSCorrectionWord(float hz);

}  // namespace panel
