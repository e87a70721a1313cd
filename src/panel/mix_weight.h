#pragma once
#include <cstdint>

namespace panel {

// The dialog's ranges: magnitude and phase (degrees) of channel 2.
inline constexpr double kMixMagnitudeMin = 0.063;
inline constexpr double kMixMagnitudeMax = 6.31;
inline constexpr double kMixPhaseLimit = 180.0;

struct MixWords {
  std::int32_t magnitude;  // 8191 for 1.0
  std::int32_t phase;      // 32767 for 180 degrees
};

// The receiver's words for a weight; values outside the ranges count as
// their nearest end, NaN as the neutral weight 1 and 0.
MixWords MixWeightWords(float magnitude, float phase);

// The words outside "Diversity": magnitude 1, phase 0.
inline constexpr MixWords kNeutralMix{0x1FFF, 0};

}  // namespace panel
