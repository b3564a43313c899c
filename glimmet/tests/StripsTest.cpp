// Memory-transfer strips and the BMP file header.
#include <gtest/gtest.h>

#include "transfer/Strips.h"

namespace glimmet {
namespace {

TEST(Strips, RowBytesRoundUpToFourBytes) {
  EXPECT_EQ(RowBytes(1280, 24), 3840u);
  EXPECT_EQ(RowBytes(960, 24), 2880u);
  EXPECT_EQ(RowBytes(6, 24), 20u);
  EXPECT_EQ(RowBytes(1, 24), 4u);
  EXPECT_EQ(RowBytes(3, 8), 4u);
}

TEST(Strips, BottomUpBgrBecomesTopDownRgbWithFillUntouched) {
  const uint32_t w = 2, h = 3, row = RowBytes(w, 24);  // 6 bytes of pixels, 2 of fill
  std::vector<uint8_t> dib(row * h);
  for (uint32_t y = 0; y < h; ++y)  // bottom-up: stored row 0 is the bottom row
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* p = &dib[(h - 1 - y) * row + 3 * x];
      p[0] = uint8_t(10 * y + x), p[1] = 100, p[2] = 200;  // B, G, R
    }
  std::vector<uint8_t> out(row * 2, 0xee);
  CopyStripRows(dib.data(), row, w, h, 1, 2, out.data());
  const uint8_t expected[] = {200, 100, 10, 200, 100, 11, 0xee, 0xee,
                              200, 100, 20, 200, 100, 21, 0xee, 0xee};
  EXPECT_EQ(out, std::vector<uint8_t>(std::begin(expected), std::end(expected)));
}

// Rows of every length modulo four and sixteen pixels: each pixel's three
// bytes reversed, whichever way the row is walked, by the SSE2 code and by
// the plain code.
TEST(Strips, EveryRowLengthSwapsEachPixel) {
  for (bool plain : {false, true}) {
  UsePlainStripCopy(plain);
  for (uint32_t w = 1; w <= 40; ++w) {
    const uint32_t h = 2, row = RowBytes(w, 24);
    std::vector<uint8_t> dib(row * h);
    for (size_t i = 0; i < dib.size(); ++i) dib[i] = uint8_t(i * 7 + 1);
    std::vector<uint8_t> out(row * h, 0xee);
    CopyStripRows(dib.data(), row, w, h, 0, h, out.data());
    for (uint32_t y = 0; y < h; ++y) {
      const uint8_t* in = &dib[(h - 1 - y) * row];
      const uint8_t* got = &out[y * row];
      for (uint32_t x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c)
          ASSERT_EQ(got[3 * x + c], in[3 * x + 2 - c]) << (plain ? "plain, " : "") << "width " << w << " x " << x;
      for (uint32_t f = 3 * w; f < row; ++f) ASSERT_EQ(got[f], 0xee) << "width " << w << " fill";
    }
  }
  }
  UsePlainStripCopy(false);
}

TEST(Strips, BmpHeaderForAPackedBitmap) {
  BmpFileHeader h = MakeBmpFileHeader(3840 * 960, 0);
  EXPECT_EQ(h.offBits, 54u);
  EXPECT_EQ(h.fileSize, 3840u * 960 + 54);
  EXPECT_EQ(h.bytes[0], 'B');
  EXPECT_EQ(h.bytes[1], 'M');
  EXPECT_EQ(h.bytes[10], 54);
  EXPECT_EQ(MakeBmpFileHeader(100, 256).offBits, 54u + 1024);
}

}  // namespace
}  // namespace glimmet
