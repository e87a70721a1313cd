/*
 * Converts receiver samples to the host's 6-byte samples through one of two interchangeable sets
 * of kernels. The public functions cut the count to the room left and call the active set through
 * a single atomic pointer. The scalar kernels work on two words at a time and finish an odd last
 * one singly; they take exact counts and check no bounds.
 */
#include "link/sample_conversion.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "link/sample_conversion_kernels.h"

namespace rlink {
namespace conversion {
namespace {

// memcpy allows any alignment of the payload, where a pointer cast would not.
inline std::uint32_t Load32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Little-endian word b0 b1 b2 b3 -> 80 b0 b1 80 b2 b3.
inline void ExpandWord(const std::uint8_t* w, std::uint8_t* o) {
  o[0] = 0x80;
  o[1] = w[0];
  o[2] = w[1];
  o[3] = 0x80;
  o[4] = w[2];
  o[5] = w[3];
}

// Two words at once into 12 bytes with one 8-byte and one 4-byte store.
inline void ExpandTwoWords(std::uint32_t w0, std::uint32_t w1, std::uint8_t* o) {
  // Built for a little-endian host: w0 = 0x44332211 and w1 = 0x88776655 give the bytes 80 11 22 80
  // 33 44 80 55 here, and hi adds 66 80 77 88.
  const std::uint64_t lo = 0x80u | (static_cast<std::uint64_t>(w0 & 0xFFFF) << 8) | (0x80ull << 24) |
                           (static_cast<std::uint64_t>(w0 >> 16) << 32) | (0x80ull << 48) |
                           (static_cast<std::uint64_t>(w1 & 0xFF) << 56);
  const std::uint32_t hi = ((w1 >> 8) & 0xFF) | (0x80u << 8) | ((w1 >> 16) << 16);
  std::memcpy(o, &lo, 8);
  std::memcpy(o + 8, &hi, 4);
}

}  // namespace

void Expand16Scalar(const std::uint8_t* words, std::size_t n, std::uint8_t* out) {
  std::size_t i = 0;
  for (; i + 2 <= n; i += 2) ExpandTwoWords(Load32(words + 4 * i), Load32(words + 4 * i + 4), out + 6 * i);
  // With n = 5 the loop ends at i = 4, and the last word goes from byte 16 to byte 24.
  if (i < n) ExpandWord(words + 4 * i, out + 6 * i);
}

void Expand16PairsScalar(const std::uint8_t* words, std::size_t n, std::uint8_t* outA, std::uint8_t* outB) {
  std::size_t k = 0;
  for (; k + 2 <= n; k += 2) {
    const std::uint8_t* w = words + 8 * k;
    // A pair takes 8 bytes, so output A's words lie at offsets 0 and 8 and output B's at 4 and 12.
    ExpandTwoWords(Load32(w), Load32(w + 8), outA + 6 * k);
    ExpandTwoWords(Load32(w + 4), Load32(w + 12), outB + 6 * k);
  }
  if (k < n) {
    ExpandWord(words + 8 * k, outA + 6 * k);
    ExpandWord(words + 8 * k + 4, outB + 6 * k);
  }
}

}  // namespace conversion

namespace {

// Path and functions sit in one constant table, so swapping the pointer changes them together and
// relaxed ordering is enough.
struct Kernels {
  ConversionPath path;
  void (*expand16)(const std::uint8_t*, std::size_t, std::uint8_t*);
  void (*expand16Pairs)(const std::uint8_t*, std::size_t, std::uint8_t*, std::uint8_t*);
};
constexpr Kernels kScalar{ConversionPath::Scalar, conversion::Expand16Scalar, conversion::Expand16PairsScalar};
constexpr Kernels kSSSE3{ConversionPath::SSSE3, conversion::Expand16SSSE3, conversion::Expand16PairsSSSE3};

std::atomic<const Kernels*> g_kernels{conversion::CPUHasSSSE3() ? &kSSSE3 : &kScalar};

const Kernels& Active() { return *g_kernels.load(std::memory_order_relaxed); }

}  // namespace

std::size_t Expand16(const std::uint8_t* words, std::size_t count, std::uint8_t* out, std::size_t room) {
  const std::size_t n = std::min(count, room);
  Active().expand16(words, n, out);
  return n;
}

std::size_t Expand16Pairs(const std::uint8_t* words, std::size_t pairs, std::uint8_t* outA, std::uint8_t* outB,
                          std::size_t room) {
  const std::size_t n = std::min(pairs, room);
  Active().expand16Pairs(words, n, outA, outB);
  return n;
}

std::size_t Copy24(const std::uint8_t* samples, std::size_t count, std::uint8_t* out, std::size_t room) {
  const std::size_t n = std::min(count, room);
  // Six bytes per complex sample; memcpy requires that the two buffers do not overlap.
  std::memcpy(out, samples, n * 6);
  return n;
}

ConversionPath ActiveConversionPath() { return Active().path; }

bool SelectConversionPath(ConversionPath path) {
  if (path == ConversionPath::SSSE3 && !conversion::CPUHasSSSE3()) return false;
  g_kernels.store(path == ConversionPath::SSSE3 ? &kSSSE3 : &kScalar, std::memory_order_relaxed);
  return true;
}

}  // namespace rlink
