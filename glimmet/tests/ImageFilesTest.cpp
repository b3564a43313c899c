// The TIFF, PNG and JPEG encoders, read back by independent decoding: the
// TIFF directory and strip by hand, PNG through zlib with each chunk's CRC,
// JPEG through libjpeg. Pictures of odd widths (rows with fill bytes), both
// row orders, and bitmaps that must be refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include <jpeglib.h>
#include <zlib.h>

#include "common/ByteOrder.h"
#include "transfer/ImageFiles.h"

namespace glimmet {
namespace {

// A packed 24-bit bitmap with a camera-like picture: smooth gradients, a
// sharp-edged block and a one-pixel checker in one corner.
struct TestDib {
  std::vector<uint8_t> bytes;
  uint32_t width, height;
  bool bottomUp;
  TestDib(uint32_t w, uint32_t h, bool up = true) : width(w), height(h), bottomUp(up) {
    const uint32_t row = (w * 3 + 3) & ~3u;
    bytes.assign(40 + size_t(row) * h, 0xEE);  // fill bytes that must not show
    std::fill(bytes.begin(), bytes.begin() + 40, 0);
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); };
    put32(0, 40), put32(4, w), put32(8, up ? h : uint32_t(-int32_t(h)));
    bytes[12] = 1, bytes[14] = 24;
    put32(20, row * h);
    for (uint32_t y = 0; y < h; ++y) {
      uint8_t* p = bytes.data() + 40 + size_t(up ? h - 1 - y : y) * row;
      for (uint32_t x = 0; x < w; ++x) {
        const uint8_t* c = Rgb(x, y);
        p[3 * x] = c[2], p[3 * x + 1] = c[1], p[3 * x + 2] = c[0];
      }
    }
  }
  // The picture's R, G, B at (x, y), top-down.
  const uint8_t* Rgb(uint32_t x, uint32_t y) const {
    static thread_local uint8_t c[3];
    c[0] = uint8_t(x * 255 / (width > 1 ? width - 1 : 1));
    c[1] = uint8_t(y * 255 / (height > 1 ? height - 1 : 1));
    c[2] = uint8_t((x + y) * 2);
    if (x > width / 2 && x < width * 3 / 4 && y > height / 3 && y < height * 2 / 3) c[0] = 30, c[1] = 200, c[2] = 90;
    if (x < 8 && y < 8 && (x + y) % 2) c[0] = c[1] = c[2] = 255;
    return c;
  }
  DibPicture Picture() const {
    DibPicture p;
    EXPECT_TRUE(ParseDib(bytes.data(), bytes.size(), &p));
    return p;
  }
};

using byteorder::LoadBe32;
using byteorder::LoadLe16;
using byteorder::LoadLe32;

struct Size { uint32_t w, h; bool up; };
const Size kSizes[] = {{1, 1, true}, {6, 5, true}, {7, 3, false}, {320, 240, true}, {961, 17, false}};

TEST(ImageFiles, TiffIsBaselineRgbWithTheResolutionAndTheExactPixels) {
  for (const Size& s : kSizes) {
    SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
    TestDib dib(s.w, s.h, s.up);
    std::vector<uint8_t> f;
    ASSERT_TRUE(EncodeTiff(dib.Picture(), 120, &f));
    ASSERT_GE(f.size(), 8u);
    EXPECT_EQ(std::string(f.begin(), f.begin() + 2), "II");
    EXPECT_EQ(LoadLe16(&f[2]), 42);
    const uint32_t ifd = LoadLe32(&f[4]);
    ASSERT_EQ(ifd % 2, 0u);
    ASSERT_LE(ifd + 2, f.size());
    const uint16_t n = LoadLe16(&f[ifd]);
    ASSERT_LE(ifd + 2 + 12u * n + 4, f.size());
    std::map<uint16_t, std::pair<uint16_t, uint32_t>> tags;  // tag: type, value or offset
    uint16_t previous = 0;
    for (uint16_t i = 0; i < n; ++i) {
      const uint8_t* e = &f[ifd + 2 + 12 * i];
      EXPECT_GT(LoadLe16(e), previous) << "tags in ascending order";
      previous = LoadLe16(e);
      tags[LoadLe16(e)] = {LoadLe16(e + 2), LoadLe16(e + 2) == 3 && LoadLe32(e + 4) == 1 ? LoadLe16(e + 8) : LoadLe32(e + 8)};
    }
    EXPECT_EQ(LoadLe32(&f[ifd + 2 + 12 * n]), 0u) << "one directory";
    EXPECT_EQ(tags[256].second, s.w);
    EXPECT_EQ(tags[257].second, s.h);
    EXPECT_EQ(tags[259].second, 1u);  // no compression
    EXPECT_EQ(tags[262].second, 2u);  // RGB
    EXPECT_EQ(tags[277].second, 3u);
    EXPECT_EQ(tags[284].second, 1u);
    EXPECT_EQ(tags[296].second, 2u);  // inches
    const uint32_t bits = tags[258].second;
    ASSERT_LE(bits + 6, f.size());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(LoadLe16(&f[bits + 2 * i]), 8);
    for (uint16_t tag : {282, 283}) {
      const uint32_t at = tags[tag].second;
      ASSERT_LE(at + 8, f.size());
      EXPECT_EQ(LoadLe32(&f[at]), 120u);
      EXPECT_EQ(LoadLe32(&f[at + 4]), 1u);
    }
    EXPECT_EQ(tags[278].second, s.h);
    const uint32_t strip = tags[273].second, count = tags[279].second;
    ASSERT_EQ(count, s.w * s.h * 3);
    ASSERT_LE(uint64_t(strip) + count, f.size());
    for (uint32_t y = 0; y < s.h; ++y)
      for (uint32_t x = 0; x < s.w; ++x)
        ASSERT_EQ(std::memcmp(&f[strip + (y * s.w + x) * 3], dib.Rgb(x, y), 3), 0) << x << "," << y;
  }
}

TEST(ImageFiles, PngChunksCheckOutAndInflateToTheExactPixels) {
  for (const Size& s : kSizes) {
    SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
    TestDib dib(s.w, s.h, s.up);
    std::vector<uint8_t> f;
    ASSERT_TRUE(EncodePng(dib.Picture(), 120, &f));
    ASSERT_EQ(std::memcmp(f.data(), "\x89PNG\r\n\x1a\n", 8), 0);
    std::vector<std::string> order;
    std::vector<uint8_t> idat;
    for (size_t at = 8; at < f.size();) {
      ASSERT_LE(at + 12, f.size());
      const uint32_t len = LoadBe32(&f[at]);
      ASSERT_LE(at + 12 + len, f.size());
      const std::string type(f.begin() + at + 4, f.begin() + at + 8);
      EXPECT_EQ(LoadBe32(&f[at + 8 + len]), uint32_t(crc32(0, &f[at + 4], len + 4))) << type;
      order.push_back(type);
      const uint8_t* d = &f[at + 8];
      if (type == "IHDR") {
        EXPECT_EQ(LoadBe32(d), s.w);
        EXPECT_EQ(LoadBe32(d + 4), s.h);
        EXPECT_EQ(d[8], 8);
        EXPECT_EQ(d[9], 2);
      } else if (type == "pHYs") {
        EXPECT_EQ(LoadBe32(d), 4724u);  // 120 dpi
        EXPECT_EQ(LoadBe32(d + 4), 4724u);
        EXPECT_EQ(d[8], 1);
      } else if (type == "IDAT") {
        idat.insert(idat.end(), d, d + len);
      }
      at += 12 + len;
    }
    EXPECT_EQ(order, (std::vector<std::string>{"IHDR", "pHYs", "IDAT", "IEND"}));
    std::vector<uint8_t> raw((s.w * 3 + 1) * s.h + 1);
    uLongf rawSize = raw.size();
    ASSERT_EQ(uncompress(raw.data(), &rawSize, idat.data(), idat.size()), Z_OK);
    ASSERT_EQ(rawSize, (s.w * 3 + 1) * s.h);
    for (uint32_t y = 0; y < s.h; ++y) {
      const uint8_t* row = &raw[y * (s.w * 3 + 1)];
      ASSERT_EQ(row[0], 0);
      for (uint32_t x = 0; x < s.w; ++x) ASSERT_EQ(std::memcmp(row + 1 + 3 * x, dib.Rgb(x, y), 3), 0) << x << "," << y;
    }
  }
}

// PSNR over every sample of a JPEG file decoded by libjpeg against the picture.
double JpegPsnr(const std::vector<uint8_t>& f, const TestDib& dib, uint16_t* density) {
  jpeg_decompress_struct info{};
  jpeg_error_mgr err{};
  info.err = jpeg_std_error(&err);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, f.data(), f.size());
  EXPECT_EQ(jpeg_read_header(&info, TRUE), JPEG_HEADER_OK);
  EXPECT_TRUE(info.saw_JFIF_marker);
  EXPECT_EQ(info.density_unit, 1);
  *density = info.X_density;
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  EXPECT_EQ(info.output_width, dib.width);
  EXPECT_EQ(info.output_height, dib.height);
  std::vector<uint8_t> row(info.output_width * 3);
  double sum = 0;
  while (info.output_scanline < info.output_height) {
    const uint32_t y = info.output_scanline;
    JSAMPROW rows[1] = {row.data()};
    jpeg_read_scanlines(&info, rows, 1);
    for (uint32_t x = 0; x < dib.width; ++x)
      for (int c = 0; c < 3; ++c) {
        const double d = double(row[3 * x + c]) - dib.Rgb(x, y)[c];
        sum += d * d;
      }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  const double mse = sum / (double(dib.width) * dib.height * 3);
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

TEST(ImageFiles, JpegIsAJfifFileWhoseQualityFollowsTheSetting) {
  TestDib dib(320, 240);
  double previous = 0;
  for (int quality : {50, 75, JpegQualityFromCapability(-1)}) {
    std::vector<uint8_t> f;
    ASSERT_TRUE(EncodeJpeg(dib.Picture(), 120, quality, &f)) << quality;
    uint16_t density = 0;
    const double psnr = JpegPsnr(f, dib, &density);
    EXPECT_EQ(density, 120);
    EXPECT_GT(psnr, previous) << quality;
    previous = psnr;
  }
  EXPECT_GE(previous, 40.0) << "the high quality";
  for (const Size& s : kSizes) {  // odd sizes and both row orders decode to their size
    TestDib small(s.w, s.h, s.up);
    std::vector<uint8_t> f;
    ASSERT_TRUE(EncodeJpeg(small.Picture(), 120, 95, &f));
    uint16_t density = 0;
    EXPECT_GT(JpegPsnr(f, small, &density), 30.0) << s.w << "x" << s.h;
  }
}

TEST(ImageFiles, JpegQualityCapabilityValues) {
  struct { int32_t value; int quality; } cases[] = {{0, 1}, {1, 1}, {80, 80}, {100, 100}, {101, 0},
                                                     {-1, 95}, {-2, 75}, {-3, 50}, {-4, 0}};
  for (const auto& c : cases) EXPECT_EQ(JpegQualityFromCapability(c.value), c.quality) << c.value;
}

TEST(ImageFiles, RefusesBitmapsItCannotRead) {
  TestDib good(6, 5);
  DibPicture p;
  ASSERT_TRUE(ParseDib(good.bytes.data(), good.bytes.size(), &p));
  EXPECT_EQ(p.rowBytes, 20u);
  struct Case { const char* what; size_t at; uint32_t value; size_t size; } cases[] = {
      {"rows past the block", 0, 40, good.bytes.size() - 1},
      {"8 bits per pixel", 14, 8, good.bytes.size()},
      {"compressed", 16, 1, good.bytes.size()},
      {"no width", 4, 0, good.bytes.size()},
      {"no height", 8, 0, good.bytes.size()},
      {"a colour table past the block", 32, 256, good.bytes.size()},
      {"a header past the block", 0, 4000, good.bytes.size()},
      {"a short header", 0, 12, good.bytes.size()},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> b = good.bytes;
    if (c.at == 14)
      b[14] = uint8_t(c.value);
    else
      std::memcpy(&b[c.at], &c.value, 4);
    EXPECT_FALSE(ParseDib(b.data(), c.size, &p)) << c.what;
  }
  EXPECT_FALSE(ParseDib(good.bytes.data(), 39, &p));
  EXPECT_FALSE(ParseDib(nullptr, 100, &p));
}

}  // namespace
}  // namespace glimmet
