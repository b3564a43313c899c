// The strip copy's row swap for processors with SSE2; on 32-bit x86 this
// file alone is compiled with -msse2 and runs only where the processor has it.
#if defined(__i386__) || defined(__x86_64__)
#if !defined(__SSE2__)
#error "compile this file with -msse2"
#endif
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

namespace glimmet::detail {

namespace {

// The byte masks of the three 16-byte parts of a 48-byte block of pixels,
// by the channel each byte holds (its position modulo 3).
struct ChannelMasks {
  alignas(16) uint8_t blue[3][16];
  alignas(16) uint8_t green[3][16];
  alignas(16) uint8_t red[3][16];
  constexpr ChannelMasks() : blue(), green(), red() {
    for (int k = 0; k < 3; ++k)
      for (int j = 0; j < 16; ++j) {
        const int channel = (16 * k + j) % 3;
        blue[k][j] = channel == 0 ? 0xFF : 0;
        green[k][j] = channel == 1 ? 0xFF : 0;
        red[k][j] = channel == 2 ? 0xFF : 0;
      }
  }
};
constexpr ChannelMasks kMasks{};

inline __m128i Mask(const uint8_t (&m)[16]) { return _mm_load_si128(reinterpret_cast<const __m128i*>(m)); }

// Part K of a block: v, with next and prev the bytes of the neighbouring
// parts that come two places on (the first two of the next part in the top
// bytes, the last two of the previous one in the bottom bytes).
template <int K>
inline __m128i SwapPart(__m128i v, __m128i next, __m128i prev) {
  const __m128i plus2 = _mm_or_si128(_mm_srli_si128(v, 2), next);
  const __m128i minus2 = _mm_or_si128(_mm_slli_si128(v, 2), prev);
  return _mm_or_si128(_mm_and_si128(v, Mask(kMasks.green[K])),
                      _mm_or_si128(_mm_and_si128(plus2, Mask(kMasks.blue[K])), _mm_and_si128(minus2, Mask(kMasks.red[K]))));
}

}  // namespace

// Sixteen pixels (48 bytes) a step: byte p of the result is byte p + 2 of
// the row where p holds blue, p - 2 where it holds red, and p itself for
// green. The three parts are written out one by one (a loop over them
// left GCC's 32-bit code passing the vectors through the stack).
// Returns the pixels done.
uint32_t SwapRowSse2(const uint8_t* in, uint8_t* out, uint32_t width) {
  const __m128i zero = _mm_setzero_si128();
  uint32_t x = 0;
  for (; x + 16 <= width; x += 16, in += 48, out += 48) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 32));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), SwapPart<0>(a, _mm_slli_si128(b, 14), zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16),
                     SwapPart<1>(b, _mm_slli_si128(c, 14), _mm_srli_si128(a, 14)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), SwapPart<2>(c, zero, _mm_srli_si128(b, 14)));
  }
  return x;
}

}  // namespace glimmet::detail
#endif
