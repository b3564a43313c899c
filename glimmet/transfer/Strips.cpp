// Strips of a memory transfer and the BMP file header, on plain bytes.
#include "Strips.h"

namespace glimmet {

void CopyStripRows(const uint8_t* src, uint32_t rowBytes, uint32_t width, uint32_t height,
                   uint32_t firstRow, uint32_t rows, uint8_t* dst) {
  for (uint32_t r = 0; r < rows && firstRow + r < height; ++r) {
    const uint8_t* in = src + size_t(height - 1 - (firstRow + r)) * rowBytes;
    uint8_t* out = dst + size_t(r) * rowBytes;
    for (uint32_t x = 0; x < width; ++x) {
      out[3 * x + 0] = in[3 * x + 2];
      out[3 * x + 1] = in[3 * x + 1];
      out[3 * x + 2] = in[3 * x + 0];
    }
  }
}

BmpFileHeader MakeBmpFileHeader(uint32_t sizeImage, uint32_t coloursUsed) {
  BmpFileHeader h{};
  h.offBits = 54 + 4 * coloursUsed;
  h.fileSize = sizeImage + h.offBits;
  auto put32 = [&](int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) h.bytes[at + i] = uint8_t(v >> (8 * i));
  };
  h.bytes[0] = 'B';
  h.bytes[1] = 'M';
  put32(2, h.fileSize);
  put32(6, 0);
  put32(10, h.offBits);
  return h;
}

}  // namespace glimmet
