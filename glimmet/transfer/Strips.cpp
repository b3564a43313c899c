// Strips of a memory transfer and the BMP file header, on plain bytes.
#include "Strips.h"

#include <atomic>
#include <cstring>

#include "common/ByteOrder.h"

namespace glimmet {

namespace {

uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
void Store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// One row of blue, green, red pixels as red, green, blue. Four pixels at a
// time move as three 32-bit words (little-endian byte order).
void SwapRow(const uint8_t* in, uint8_t* out, uint32_t width) {
  uint32_t x = 0;
  for (; x + 4 <= width; x += 4, in += 12, out += 12) {
    const uint32_t w0 = Load32(in), w1 = Load32(in + 4), w2 = Load32(in + 8);
    // in:  B0 G0 R0 B1 | G1 R1 B2 G2 | R2 B3 G3 R3
    // out: R0 G0 B0 R1 | G1 B1 R2 G2 | B2 R3 G3 B3
    Store32(out, ((w0 >> 16) & 0xFFu) | (w0 & 0xFF00u) | ((w0 & 0xFFu) << 16) | (((w1 >> 8) & 0xFFu) << 24));
    Store32(out + 4, (w1 & 0xFFu) | ((w0 >> 24) << 8) | ((w2 & 0xFFu) << 16) | (w1 & 0xFF000000u));
    Store32(out + 8, ((w1 >> 16) & 0xFFu) | ((w2 >> 24) << 8) | (w2 & 0xFF0000u) | (((w2 >> 8) & 0xFFu) << 24));
  }
  for (; x < width; ++x, in += 3, out += 3) {
    out[0] = in[2];
    out[1] = in[1];
    out[2] = in[0];
  }
}

std::atomic<bool> gPlainAsked{false};

bool ProcessorHasSse2() {
#if defined(__x86_64__)
  return true;
#elif defined(__i386__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("sse2");
#else
  return false;
#endif
}

}  // namespace

namespace detail {
#if defined(__i386__) || defined(__x86_64__)
uint32_t SwapRowSse2(const uint8_t* in, uint8_t* out, uint32_t width);
#endif
}  // namespace detail

void UsePlainStripCopy(bool plain) { gPlainAsked.store(plain, std::memory_order_relaxed); }

void CopyStripRows(const uint8_t* src, uint32_t rowBytes, uint32_t width, uint32_t height,
                   uint32_t firstRow, uint32_t rows, uint8_t* dst) {
  static const bool sse2 = ProcessorHasSse2();
  const bool vector = sse2 && !gPlainAsked.load(std::memory_order_relaxed);
  for (uint32_t r = 0; r < rows && firstRow + r < height; ++r) {
    const uint8_t* in = src + size_t(height - 1 - (firstRow + r)) * rowBytes;
    uint8_t* out = dst + size_t(r) * rowBytes;
    uint32_t done = 0;
#if defined(__i386__) || defined(__x86_64__)
    if (vector) done = detail::SwapRowSse2(in, out, width);
#endif
    SwapRow(in + 3 * size_t(done), out + 3 * size_t(done), width - done);
  }
}

BmpFileHeader MakeBmpFileHeader(uint32_t sizeImage, uint32_t coloursUsed) {
  BmpFileHeader h{};
  h.offBits = 54 + 4 * coloursUsed;
  h.fileSize = sizeImage + h.offBits;
  h.bytes[0] = 'B';
  h.bytes[1] = 'M';
  byteorder::StoreLe32(h.bytes + 2, h.fileSize);
  byteorder::StoreLe32(h.bytes + 6, 0);
  byteorder::StoreLe32(h.bytes + 10, h.offBits);
  return h;
}

}  // namespace glimmet
