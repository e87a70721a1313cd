// The 16-bit expansions on SSSE3 byte shuffles. Only these functions carry
// the SSSE3 target: the rest of the plug-in keeps running on any x86 CPU, and
// sample_conversion.cpp calls them only where the CPU has SSSE3.
#include "link/sample_conversion_kernels.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#include <tmmintrin.h>

// A 32-bit Windows thread's stack may be aligned to 4 bytes only; vector
// spills need 16.
#if defined(__i386__)
#define KXJ_SSSE3 __attribute__((target("ssse3"), force_align_arg_pointer))
#else
#define KXJ_SSSE3 __attribute__((target("ssse3")))
#endif

namespace rlink::conversion {
namespace {

// Eight words (in0: words 0-3, in1: words 4-7) into 48 bytes: each word
// b0 b1 b2 b3 becomes 80 b0 b1 80 b2 b3. Shuffle lanes of -1 give zero, and
// the 0x80 bytes are or-ed in there.
KXJ_SSSE3 inline void ExpandEight(__m128i in0, __m128i in1, std::uint8_t* out) {
  const __m128i shuffle0 = _mm_setr_epi8(-1, 0, 1, -1, 2, 3, -1, 4, 5, -1, 6, 7, -1, 8, 9, -1);
  const __m128i shuffle1 = _mm_setr_epi8(2, 3, -1, 4, 5, -1, 6, 7, -1, 8, 9, -1, 10, 11, -1, 12);
  const __m128i shuffle2 = _mm_setr_epi8(5, -1, 6, 7, -1, 8, 9, -1, 10, 11, -1, 12, 13, -1, 14, 15);
  const char m = static_cast<char>(0x80);
  const __m128i mark0 = _mm_setr_epi8(m, 0, 0, m, 0, 0, m, 0, 0, m, 0, 0, m, 0, 0, m);
  const __m128i mark1 = _mm_setr_epi8(0, 0, m, 0, 0, m, 0, 0, m, 0, 0, m, 0, 0, m, 0);
  const __m128i mark2 = _mm_setr_epi8(0, m, 0, 0, m, 0, 0, m, 0, 0, m, 0, 0, m, 0, 0);
  const __m128i middle = _mm_alignr_epi8(in1, in0, 8);  // words 2-5
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(_mm_shuffle_epi8(in0, shuffle0), mark0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_or_si128(_mm_shuffle_epi8(middle, shuffle1), mark1));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), _mm_or_si128(_mm_shuffle_epi8(in1, shuffle2), mark2));
}

KXJ_SSSE3 inline __m128i Load(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

}  // namespace

bool CPUHasSSSE3() {
  unsigned eax, ebx, ecx, edx;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
  return (ecx & bit_SSSE3) != 0;
}

KXJ_SSSE3 void Expand16SSSE3(const std::uint8_t* words, std::size_t n, std::uint8_t* out) {
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) ExpandEight(Load(words + 4 * i), Load(words + 4 * i + 16), out + 6 * i);
  Expand16Scalar(words + 4 * i, n - i, out + 6 * i);
}

KXJ_SSSE3 void Expand16PairsSSSE3(const std::uint8_t* words, std::size_t n, std::uint8_t* outA,
                                  std::uint8_t* outB) {
  std::size_t k = 0;
  for (; k + 8 <= n; k += 8) {
    const std::uint8_t* w = words + 8 * k;
    // Pairs (A, B) of 32-bit words: even lanes are channel A, odd lanes B.
    const __m128 p0 = _mm_castsi128_ps(Load(w)), p1 = _mm_castsi128_ps(Load(w + 16));
    const __m128 p2 = _mm_castsi128_ps(Load(w + 32)), p3 = _mm_castsi128_ps(Load(w + 48));
    ExpandEight(_mm_castps_si128(_mm_shuffle_ps(p0, p1, _MM_SHUFFLE(2, 0, 2, 0))),
                _mm_castps_si128(_mm_shuffle_ps(p2, p3, _MM_SHUFFLE(2, 0, 2, 0))), outA + 6 * k);
    ExpandEight(_mm_castps_si128(_mm_shuffle_ps(p0, p1, _MM_SHUFFLE(3, 1, 3, 1))),
                _mm_castps_si128(_mm_shuffle_ps(p2, p3, _MM_SHUFFLE(3, 1, 3, 1))), outB + 6 * k);
  }
  Expand16PairsScalar(words + 8 * k, n - k, outA + 6 * k, outB + 6 * k);
}

}  // namespace rlink::conversion

#else

namespace rlink::conversion {
bool CPUHasSSSE3() { return false; }
void Expand16SSSE3(const std::uint8_t* words, std::size_t n, std::uint8_t* out) { Expand16Scalar(words, n, out); }
void Expand16PairsSSSE3(const std::uint8_t* words, std::size_t n, std::uint8_t* outA, std::uint8_t* outB) {
  Expand16PairsScalar(words, n, outA, outB);
}
}  // namespace rlink::conversion

#endif
