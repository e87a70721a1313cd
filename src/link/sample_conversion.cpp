#include "link/sample_conversion.h"

#include <algorithm>
#include <cstring>

namespace rlink {
namespace {

inline void ExpandWord(const std::uint8_t* w, std::uint8_t* o) {
  o[0] = 0x80;
  o[1] = w[0];
  o[2] = w[1];
  o[3] = 0x80;
  o[4] = w[2];
  o[5] = w[3];
}

}  // namespace

std::size_t Expand16(const std::uint8_t* words, std::size_t count, std::uint8_t* out, std::size_t room) {
  const std::size_t n = std::min(count, room);
  for (std::size_t i = 0; i < n; ++i) ExpandWord(words + 4 * i, out + 6 * i);
  return n;
}

std::size_t Expand16Pairs(const std::uint8_t* words, std::size_t pairs, std::uint8_t* outA, std::uint8_t* outB,
                          std::size_t room) {
  const std::size_t n = std::min(pairs, room);
  for (std::size_t k = 0; k < n; ++k) {
    ExpandWord(words + 8 * k, outA + 6 * k);
    ExpandWord(words + 8 * k + 4, outB + 6 * k);
  }
  return n;
}

std::size_t Copy24(const std::uint8_t* samples, std::size_t count, std::uint8_t* out, std::size_t room) {
  const std::size_t n = std::min(count, room);
  std::memcpy(out, samples, n * 6);
  return n;
}

}  // namespace rlink
