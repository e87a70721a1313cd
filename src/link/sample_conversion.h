#pragma once
#include <cstddef>
#include <cstdint>

// Conversion of receiver samples into the host's 24-bit samples. Each call
// writes at most `room` samples and returns how many it wrote, so a payload
// larger than what is left of a block is cut at the block's end.
namespace rlink {

// 16-bit complex words (I low half, Q high half) into 6-byte samples with
// 0x80 as each value's low byte.
std::size_t Expand16(const std::uint8_t* words, std::size_t count, std::uint8_t* out, std::size_t room);

// Interleaved two-channel 16-bit words: even words to `outA`, odd to `outB`;
// `pairs` sample instants, at most `room` written to each output.
std::size_t Expand16Pairs(const std::uint8_t* words, std::size_t pairs, std::uint8_t* outA, std::uint8_t* outB,
                          std::size_t room);

// 24-bit samples pass through unchanged.
std::size_t Copy24(const std::uint8_t* samples, std::size_t count, std::uint8_t* out, std::size_t room);

// The code the 16-bit expansions run on: byte shuffles where the CPU has
// SSSE3, chosen once at start-up, else the plain code. Both give the same bytes.
enum class ConversionPath { Scalar, SSSE3 };
ConversionPath ActiveConversionPath();
// For tests and benchmarks, while no conversion runs: false (and nothing
// changed) when the CPU lacks the path.
bool SelectConversionPath(ConversionPath path);

}  // namespace rlink
