#pragma once
#include <cstdint>

namespace forms {
class TScrollBar;
}

namespace panel {

class TF_ZEL1;

// "Parallel", "Seriell Up" or "Seriell Low": both channels on one input chain.
bool ChannelsCoupled(const TF_ZEL1& w);

// The low byte of the front-end register, from the inputs, antennas and preamplifier.
std::uint8_t FrontEndBits(const TF_ZEL1& w);

// The high byte of an attenuator or position command: 1 when channel 2
// follows channel 1, or when the position slider's channel holds a tuned antenna.
std::uint8_t SliderFlagByte(const TF_ZEL1& w, const forms::TScrollBar& slider);

}  // namespace panel
