// Pure layout of a delivered bitmap: DIB row sizes, the strips of a buffered
// memory transfer, and the BMP file header in front of a packed bitmap.
#pragma once
#include <cstddef>
#include <cstdint>

namespace glimmet {

// DIB row of `width` pixels at `bitsPerPixel`, brought up to a multiple of 4 bytes.
constexpr uint32_t RowBytes(uint32_t width, uint32_t bitsPerPixel) {
  return ((bitsPerPixel * width + 31) / 32) * 4;
}

// Copies `rows` rows, starting at top-down row `firstRow`, out of bottom-up
// 24-bit BGR rows into `dst` as top-down rows of R, G, B from the left. The
// fill bytes at the end of each destination row are left as they were.
void CopyStripRows(const uint8_t* bottomUpPixels, uint32_t rowBytes, uint32_t width,
                   uint32_t height, uint32_t firstRow, uint32_t rows, uint8_t* dst);

// The copy runs SSE2 code where the processor has it, with the same bytes;
// true asks for the plain code on any processor (for tests and benchmarks).
void UsePlainStripCopy(bool plain);

// The 14-byte BITMAPFILEHEADER for a packed bitmap with the given image size
// and colour count: bfOffBits = 54 + 4 * colours.
struct BmpFileHeader {
  uint8_t bytes[14];
  uint32_t fileSize;
  uint32_t offBits;
};
BmpFileHeader MakeBmpFileHeader(uint32_t sizeImage, uint32_t coloursUsed);

}  // namespace glimmet
