// The per-pixel loops for processors with SSSE3: the SSE2 set with the
// loops that need SSSE3's byte shuffles and multiply-adds of bytes in place
// of its own. This file alone is compiled with -mssse3 (and holds no inline
// function that another file could take from it); its loops run only where
// the processor has SSSE3.
#include "norrik/imaging/PixelLoops.h"

#if defined(__i386__) || defined(__x86_64__)
#if !defined(__SSSE3__)
#error "compile this file with -mssse3"
#endif
#include <tmmintrin.h>

#include <cstring>

namespace norrik::imaging::detail::ssse3 {
namespace {

// The 4:3 shrink along a row: output value j (3 a pixel) has its first tap
// at source value j + 3 (j / 9) and its second 3 after, with quarters
// 3 1, 2 2 or 1 3 by (j mod 9) / 3. Eight values a vector: the taps of
// values 8k to 8k + 7 lie within 14 bytes from the first one's, so one load
// from there, a byte shuffle into pairs (first tap, second tap) and a
// multiply-add of the pairs by their quarters give them; the shuffles and
// quarters repeat every nine vectors (72 values, 96 source bytes).
struct FourThreeTables {
  alignas(16) int8_t shuffle[9][16];
  alignas(16) int8_t quarters[9][16];
  int at[9];  // first source byte of vector k of a period
  constexpr FourThreeTables() : shuffle(), quarters(), at() {
    for (int k = 0; k < 9; ++k) {
      const int j0 = 8 * k;
      at[k] = j0 + 3 * (j0 / 9);
      for (int l = 0; l < 8; ++l) {
        const int j = j0 + l, tap = j + 3 * (j / 9) - at[k], i = j % 9 / 3;
        shuffle[k][2 * l] = static_cast<int8_t>(tap);
        shuffle[k][2 * l + 1] = static_cast<int8_t>(tap + 3);
        quarters[k][2 * l] = static_cast<int8_t>(3 - i);
        quarters[k][2 * l + 1] = static_cast<int8_t>(1 + i);
      }
    }
  }
};
constexpr FourThreeTables kFourThree{};

// Both passes, eight values of three output rows from four source rows a
// step: each row's sums along x (at most 4 * 255) in 16-bit lanes, then
// along y 3 1, 2 2 and 1 3 (at most 16 * 255), rounded and shifted.
void ShrinkFourThree(const uint8_t* const* rows, size_t rowBytes, size_t n, uint8_t* const* out) {
  const uint8_t *s0 = rows[0], *s1 = rows[1], *s2 = rows[2], *s3 = rows[3];
  uint8_t *d0 = out[0], *d1 = out[1], *d2 = out[2];
  const __m128i three = _mm_set1_epi16(3);
  // Vector k of the period from source byte src: values j to j + 7.
  auto vec = [&](int k, size_t src, size_t j) {
    const size_t at = src + static_cast<size_t>(kFourThree.at[k]);
    const __m128i sh = _mm_load_si128(reinterpret_cast<const __m128i*>(kFourThree.shuffle[k]));
    const __m128i q = _mm_load_si128(reinterpret_cast<const __m128i*>(kFourThree.quarters[k]));
    auto sums = [&](const uint8_t* s) {
      return _mm_maddubs_epi16(_mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + at)), sh), q);
    };
    const __m128i h0 = sums(s0), h1 = sums(s1), h2 = sums(s2), h3 = sums(s3);
    auto put = [](uint8_t* d, __m128i o) {
      o = _mm_srli_epi16(_mm_add_epi16(o, _mm_set1_epi16(8)), 4);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(o, o));
    };
    put(d0 + j, _mm_add_epi16(_mm_mullo_epi16(h0, three), h1));
    put(d1 + j, _mm_slli_epi16(_mm_add_epi16(h1, h2), 1));
    put(d2 + j, _mm_add_epi16(_mm_mullo_epi16(h3, three), h2));
  };
  size_t j = 0, src = 0;
  // Whole periods while the last vector's 16 bytes lie in the row, then
  // vector by vector, then the values left one by one.
  const size_t lastLoad = static_cast<size_t>(kFourThree.at[8]) + 16;
  for (; j + 72 <= n && src + lastLoad <= rowBytes; j += 72, src += 96) {
#pragma GCC unroll 9
    for (int k = 0; k < 9; ++k) vec(k, src, j + 8 * static_cast<size_t>(k));
  }
  for (int k = 0; j + 8 <= n && src + static_cast<size_t>(kFourThree.at[k]) + 16 <= rowBytes; j += 8) {
    vec(k, src, j);
    if (++k == 9) k = 0, src += 96;
  }
  for (; j < n; ++j) {
    const size_t x = j / 3, c = j % 3, r = x / 3, i = x % 3;
    const size_t a = 3 * (4 * r + i) + c;
    const unsigned qa = static_cast<unsigned>(3 - i), qb = static_cast<unsigned>(1 + i);
    const unsigned h0 = qa * s0[a] + qb * s0[a + 3], h1 = qa * s1[a] + qb * s1[a + 3];
    const unsigned h2 = qa * s2[a] + qb * s2[a + 3], h3 = qa * s3[a] + qb * s3[a + 3];
    d0[j] = static_cast<uint8_t>((3 * h0 + h1 + 8) >> 4);
    d1[j] = static_cast<uint8_t>((2 * h1 + 2 * h2 + 8) >> 4);
    d2[j] = static_cast<uint8_t>((h2 + 3 * h3 + 8) >> 4);
  }
}

// The box folds by 2 and 4 as the SSE2 set's (sixteen source pixels of
// each row a step, the columns' sums in 16-bit lanes and each byte's sum
// with the K - 1 pixels after it, rounded and packed into 48 lanes), with
// the outputs' bytes (box g from lane 3 K g on) gathered by byte shuffles
// instead of moved through memory word by word.
template <int S>
inline __m128i LanesFrom(const __m128i* v, int k) {
  if constexpr (S == 0) return v[k];
  else if constexpr (S < 8) return _mm_alignr_epi8(v[k + 1], v[k], 2 * S);
  else if constexpr (S == 8) return v[k + 1];
  else return _mm_alignr_epi8(v[k + 2], v[k + 1], 2 * (S - 8));
}

// gather[K / 4][h][t]: the shuffle that takes output bytes 16 h on from
// packed vector t (a lane of another vector: 0x80, zero).
struct FoldGathers {
  alignas(16) int8_t at[2][2][3][16];
  constexpr FoldGathers() : at() {
    for (int f = 0; f < 2; ++f) {
      const int k = f ? 4 : 2, bytes = 3 * 16 / k;
      for (int h = 0; h < 2; ++h)
        for (int t = 0; t < 3; ++t)
          for (int l = 0; l < 16; ++l) {
            const int i = 16 * h + l, lane = 3 * k * (i / 3) + i % 3;
            at[f][h][t][l] = static_cast<int8_t>(i < bytes && lane / 16 == t ? lane % 16 : 0x80);
          }
    }
  }
};
constexpr FoldGathers kFoldGathers{};

template <int K>
size_t FoldVector(const uint8_t* const* rows, size_t pixels, uint8_t* d) {
  constexpr int kOut = 16 / K, kShift = K == 2 ? 2 : 4;
  const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(K * K / 2);
  const __m128i* gather = reinterpret_cast<const __m128i*>(kFoldGathers.at[K / 4]);
  size_t x = 0;
  for (; x + kOut <= pixels; x += kOut) {
    const size_t at = x * K * 3;
    __m128i v[8];
#pragma GCC unroll 8
    for (int q = 0; q < 3; ++q) {
      __m128i lo = zero, hi = zero;
#pragma GCC unroll 8
      for (int j = 0; j < K; ++j) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[j] + at + 16 * q));
        lo = _mm_add_epi16(lo, _mm_unpacklo_epi8(b, zero));
        hi = _mm_add_epi16(hi, _mm_unpackhi_epi8(b, zero));
      }
      v[2 * q] = lo;
      v[2 * q + 1] = hi;
    }
    v[6] = v[7] = zero;
    __m128i r[6];
#pragma GCC unroll 8
    for (int k = 0; k < 6; ++k) {
      __m128i w = _mm_add_epi16(LanesFrom<0>(v, k), LanesFrom<3>(v, k));
      if constexpr (K == 4) w = _mm_add_epi16(w, _mm_add_epi16(LanesFrom<6>(v, k), LanesFrom<9>(v, k)));
      r[k] = _mm_srli_epi16(_mm_add_epi16(w, half), kShift);
    }
    const __m128i p0 = _mm_packus_epi16(r[0], r[1]), p1 = _mm_packus_epi16(r[2], r[3]);
    const __m128i p2 = _mm_packus_epi16(r[4], r[5]);
    auto part = [&](int h) {
      return _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(p0, gather[3 * h]), _mm_shuffle_epi8(p1, gather[3 * h + 1])),
                          _mm_shuffle_epi8(p2, gather[3 * h + 2]));
    };
    uint8_t* o = d + x * 3;
    const __m128i first = part(0);
    if constexpr (K == 2) {
      // 24 bytes: 16 and 8.
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o), first);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(o + 16), part(1));
    } else {
      // 12 bytes: 8 and 4.
      _mm_storel_epi64(reinterpret_cast<__m128i*>(o), first);
      const uint32_t last = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(first, 8)));
      std::memcpy(o + 8, &last, 4);
    }
  }
  return x;
}

template <int K>
void FoldK(const uint8_t* const* rows, size_t pixels, uint8_t* d) {
  constexpr uint32_t area = K * K, half = area / 2;
  const size_t done = FoldVector<K>(rows, pixels, d), n = pixels * 3;
  for (size_t o = done * 3, i = done * 3 * K; o < n; o += 3, i += 3 * K)
    for (int c = 0; c < 3; ++c) {
      uint32_t sum = 0;
      for (int j = 0; j < K; ++j)
        for (int t = 0; t < K; ++t) sum += rows[j][i + 3 * t + c];
      d[o + c] = static_cast<uint8_t>((sum + half) / area);
    }
}

void FoldBox(const uint8_t* const* rows, int k, size_t pixels, uint8_t* d) {
  switch (k) {
    case 2: FoldK<2>(rows, pixels, d); break;
    case 4: FoldK<4>(rows, pixels, d); break;
    default: vector::kLoops.foldBox(rows, k, pixels, d); break;
  }
}

}  // namespace

const PixelLoops& Loops() {
  static const PixelLoops loops = [] {
    PixelLoops set = vector::kLoops;
    set.name = "ssse3";
    set.shrinkFourThree = ShrinkFourThree;
    set.foldBox = FoldBox;
    return set;
  }();
  return loops;
}

}  // namespace norrik::imaging::detail::ssse3
#endif
