#pragma once
#include <cstddef>
#include <cstdint>

// The 16-bit expansions of each conversion path, on exactly `n` samples
// (sample_conversion.cpp cuts the counts to the room and picks the path).
namespace rlink::conversion {

void Expand16Scalar(const std::uint8_t* words, std::size_t n, std::uint8_t* out);
void Expand16PairsScalar(const std::uint8_t* words, std::size_t n, std::uint8_t* outA, std::uint8_t* outB);

// False where the CPU cannot run the SSSE3 functions (or the build has none).
bool CPUHasSSSE3();
void Expand16SSSE3(const std::uint8_t* words, std::size_t n, std::uint8_t* out);
void Expand16PairsSSSE3(const std::uint8_t* words, std::size_t n, std::uint8_t* outA, std::uint8_t* outB);

}  // namespace rlink::conversion
