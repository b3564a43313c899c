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

// The byte masks of one 16-byte part of a 48-byte block of pixels, by the
// channel each byte holds (its position modulo 3).
__m128i ChannelMask(int part, int channel) {
  alignas(16) uint8_t m[16];
  for (int j = 0; j < 16; ++j) m[j] = (16 * part + j) % 3 == channel ? 0xFF : 0;
  return _mm_load_si128(reinterpret_cast<const __m128i*>(m));
}

}  // namespace

// Sixteen pixels (48 bytes) a step: byte p of the result is byte p + 2 of
// the row where p holds blue, p - 2 where it holds red, and p itself for
// green; the bytes two places on come from the neighbouring vectors.
// Returns the pixels done.
uint32_t SwapRowSse2(const uint8_t* in, uint8_t* out, uint32_t width) {
  __m128i keep[3], down[3], up[3];
  for (int k = 0; k < 3; ++k) {
    keep[k] = ChannelMask(k, 1);
    down[k] = ChannelMask(k, 0);
    up[k] = ChannelMask(k, 2);
  }
  uint32_t x = 0;
  for (; x + 16 <= width; x += 16, in += 48, out += 48) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 32));
    const __m128i v[3] = {a, b, c};
    const __m128i next[3] = {_mm_slli_si128(b, 14), _mm_slli_si128(c, 14), _mm_setzero_si128()};
    const __m128i prev[3] = {_mm_setzero_si128(), _mm_srli_si128(a, 14), _mm_srli_si128(b, 14)};
    for (int k = 0; k < 3; ++k) {
      const __m128i plus2 = _mm_or_si128(_mm_srli_si128(v[k], 2), next[k]);
      const __m128i minus2 = _mm_or_si128(_mm_slli_si128(v[k], 2), prev[k]);
      const __m128i r = _mm_or_si128(_mm_and_si128(v[k], keep[k]),
                                     _mm_or_si128(_mm_and_si128(plus2, down[k]), _mm_and_si128(minus2, up[k])));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * k), r);
    }
  }
  return x;
}

}  // namespace glimmet::detail
#endif
