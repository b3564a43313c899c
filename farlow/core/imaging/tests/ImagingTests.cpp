// Tests of the acquire library's imaging: the display palette, thumbnail
// quarter turns, error diffusion, and the classification of older ZPT files
// (hand-built directories and files of Norrik's writer). Built natively under
// the sanitizers and for Windows under wine.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "common/ByteOrder.h"
#include "farlow/core/imaging/Imaging.h"
#include "farlow/core/imaging/OlderFiles.h"
#include "norrik/zpt/Zpt.h"

namespace {

using Bytes = std::vector<uint8_t>;

// ---- Palette ----

TEST(FarlowImagingPalette, Entries) {
  struct Case { int index; uint8_t red, green, blue; } cases[] = {
      {0, 0, 0, 0},        {1, 43, 0, 0},        {6, 255, 0, 0},     {7, 0, 43, 0},
      {42, 0, 255, 0},     {49, 0, 0, 85},       {147, 0, 0, 255},   {130, 170, 170, 170},
      {195, 255, 255, 255}, {196, 0, 0, 0},      {197, 17, 17, 17},  {211, 255, 255, 255},
      {212, 0, 0, 0},      {-1, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const imaging::PaletteEntry e = imaging::DisplayPaletteEntry(c.index);
    EXPECT_EQ(e.red, c.red) << c.index;
    EXPECT_EQ(e.green, c.green) << c.index;
    EXPECT_EQ(e.blue, c.blue) << c.index;
  }
}

TEST(FarlowImagingPalette, ColorTablesAreBgrWithZeroTail) {
  Bytes table(imaging::kColorTableBytes, 0xEE);
  imaging::FillColorTable(table.data());
  const uint8_t entry1[4] = {0, 0, 43, 0}, entry49[4] = {85, 0, 0, 0}, entry200[4] = {68, 68, 68, 0};
  EXPECT_EQ(std::memcmp(&table[4 * 1], entry1, 4), 0);
  EXPECT_EQ(std::memcmp(&table[4 * 49], entry49, 4), 0);
  EXPECT_EQ(std::memcmp(&table[4 * 200], entry200, 4), 0);
  for (size_t i = 4 * 212; i < table.size(); ++i) ASSERT_EQ(table[i], 0) << "byte " << i;

  imaging::FillGreyRamp(table.data());
  for (int i = 0; i < 256; ++i) {
    const uint8_t expected[4] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
    ASSERT_EQ(std::memcmp(&table[4 * i], expected, 4), 0) << "entry " << i;
  }
}

// ---- Thumbnail rotation ----

// A thumbnail whose pixel (r, c) is (r, c, 0x5A): every pixel tells where it
// came from.
Bytes NumberedThumbnail(int width, int height) {
  Bytes p(size_t(width) * height * 3);
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c) {
      uint8_t* px = &p[3 * (size_t(r) * width + c)];
      px[0] = uint8_t(r), px[1] = uint8_t(c), px[2] = 0x5A;
    }
  return p;
}

Bytes Rotate(int width, int height, int rotation, const Bytes& source) {
  Bytes out(source.size(), 0);
  EXPECT_TRUE(imaging::RotateThumbnail(width, height, false, rotation, source.data(), out.data()));
  return out;
}

TEST(FarlowImagingRotate, WhereCornersGo) {
  // Output (row, column) and the source (row, column) found there, for an
  // 80 x 60 thumbnail; turned by 1 or 3 its rows are 60 pixels long.
  struct Case { int rotation, outRow, outCol, srcRow, srcCol; } cases[] = {
      {0, 0, 0, 0, 0},   {0, 59, 79, 59, 79},  {0, 1, 2, 1, 2},
      {1, 0, 59, 0, 0},  {1, 0, 0, 59, 0},     {1, 79, 0, 59, 79}, {1, 3, 58, 1, 3},
      {2, 0, 0, 59, 79}, {2, 59, 79, 0, 0},    {2, 0, 1, 59, 78},
      {3, 0, 0, 0, 79},  {3, 79, 0, 0, 0},     {3, 79, 59, 59, 0}, {3, 1, 2, 2, 78},
  };
  const Bytes source = NumberedThumbnail(80, 60);
  for (const auto& c : cases) {
    const Bytes out = Rotate(80, 60, c.rotation, source);
    const int rowLength = c.rotation % 2 ? 60 : 80;
    const uint8_t* px = &out[3 * (size_t(c.outRow) * rowLength + c.outCol)];
    EXPECT_EQ(px[0], c.srcRow) << "rotation " << c.rotation << " at " << c.outRow << "," << c.outCol;
    EXPECT_EQ(px[1], c.srcCol) << "rotation " << c.rotation << " at " << c.outRow << "," << c.outCol;
    EXPECT_EQ(px[2], 0x5A);
  }
}

TEST(FarlowImagingRotate, QuarterTurnsCompose) {
  // 80 x 60 turned once is 60 x 80, which is accepted too: turning that again
  // must equal a half turn, and a quarter turn back must give the original.
  const Bytes source = NumberedThumbnail(80, 60);
  const Bytes once = Rotate(80, 60, 1, source);
  EXPECT_EQ(Rotate(60, 80, 1, once), Rotate(80, 60, 2, source));
  EXPECT_EQ(Rotate(60, 80, 3, once), source);
  EXPECT_EQ(Rotate(80, 60, 2, Rotate(80, 60, 2, source)), source);
  // The older 96 x 64 size, and back.
  const Bytes older = NumberedThumbnail(96, 64);
  EXPECT_EQ(Rotate(64, 96, 1, Rotate(96, 64, 3, older)), older);
}

TEST(FarlowImagingRotate, GreyTakesTheGreenByte) {
  const Bytes source = NumberedThumbnail(80, 60);
  Bytes out(80 * 60, 0);
  ASSERT_TRUE(imaging::RotateThumbnail(80, 60, true, 1, source.data(), out.data()));
  EXPECT_EQ(out[59], 0);      // row 0, right end: source (0, 0)
  EXPECT_EQ(out[60 + 59], 1);  // row 1, right end: source (0, 1)
  EXPECT_EQ(out[79 * 60], 79); // last row, left end: source (59, 79)
  // Every turn: the grey output is the green bytes of the colour one.
  for (int rotation = 0; rotation < 4; ++rotation) {
    const Bytes colour = Rotate(80, 60, rotation, source);
    ASSERT_TRUE(imaging::RotateThumbnail(80, 60, true, rotation, source.data(), out.data()));
    for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], colour[3 * i + 1]) << "rotation " << rotation << " at " << i;
  }
}

TEST(FarlowImagingRotate, AcceptedSizesAndRotations) {
  struct Case { int width, height, rotation; bool ok; } cases[] = {
      {80, 60, 0, true},   {60, 80, 1, true},   {96, 64, 2, true},   {64, 96, 3, true},
      {100, 60, 0, true},  {1, 1, 1, true},     {80, 61, 0, false},  {60, 81, 0, false},
      {97, 64, 0, false},  {96, 65, 0, false},  {0, 60, 0, false},   {80, 0, 0, false},
      {-80, -60, 0, false}, {-1, -1, 0, false}, {100000, 100000, 0, false},
      {80, 60, 4, false},  {80, 60, -1, false},
  };
  const Bytes source(6144 * 3, 7);
  for (const auto& c : cases) {
    Bytes out(6144 * 3, 0xEE);
    EXPECT_EQ(imaging::RotateThumbnail(c.width, c.height, false, c.rotation, source.data(), out.data()), c.ok)
        << c.width << "x" << c.height << " rotation " << c.rotation;
    if (!c.ok) {
      EXPECT_EQ(out, Bytes(6144 * 3, 0xEE)) << "a refused turn writes nothing";
    }
  }
  Bytes out(80 * 60 * 3);
  EXPECT_FALSE(imaging::RotateThumbnail(80, 60, false, 0, nullptr, out.data()));
  EXPECT_FALSE(imaging::RotateThumbnail(80, 60, false, 0, source.data(), nullptr));
}

// ---- Error diffusion ----

// Bottom-up bitmap rows padded to 4 bytes, filled by pixel from f(x, y, channel).
template <typename F>
Bytes Picture(int width, int height, int channels, F f) {
  const size_t stride = imaging::PaddedRowBytes(size_t(width) * channels);
  Bytes p(stride * height, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int ch = 0; ch < channels; ++ch) p[y * stride + size_t(x) * channels + ch] = f(x, y, ch);
  return p;
}

TEST(FarlowImagingDither, SinglePixels) {
  // One pixel has no error to take: its index is the quantisation of its own
  // values (levels round up). A pure grey 128 gives entry 130, 170 in all
  // three channels: a grey of the cube.
  struct Case { uint8_t b, g, r; uint8_t index; } rgb[] = {
      {0, 0, 0, 0},     {255, 255, 255, 195}, {128, 128, 128, 130}, {255, 0, 0, 147},
      {0, 255, 0, 42},  {0, 0, 255, 6},       {1, 1, 1, 57},        {86, 44, 129, 116},
  };
  for (const auto& c : rgb) {
    const uint8_t in[4] = {c.b, c.g, c.r, 0};
    uint8_t out[4] = {};
    ASSERT_TRUE(imaging::DitherRgb(in, out, 1, 1));
    EXPECT_EQ(out[0], c.index) << int(c.b) << "," << int(c.g) << "," << int(c.r);
  }
  const imaging::PaletteEntry grey = imaging::DisplayPaletteEntry(130);
  EXPECT_TRUE(grey.red == grey.green && grey.green == grey.blue);

  struct GreyCase { uint8_t v, index; } greys[] = {{0, 196}, {1, 197}, {17, 197}, {128, 204}, {254, 211}, {255, 211}};
  for (const auto& c : greys) {
    uint8_t buffer[4] = {c.v, 0, 0, 0};
    ASSERT_TRUE(imaging::DitherGrey(buffer, buffer, 1, 1));
    EXPECT_EQ(buffer[0], c.index) << int(c.v);
  }
}

TEST(FarlowImagingDither, SmallPicturesAgainstReference) {
  // 3 x 3 pictures (rows padded to 4 and 12 bytes); expected indices from a
  // separate reference computation of the same rule.
  const uint8_t grey[3][3] = {{200, 100, 50}, {30, 250, 128}, {9, 9, 9}};
  const uint8_t greyIndex[3][3] = {{208, 202, 199}, {198, 211, 204}, {197, 196, 197}};
  const uint8_t blue[3][3] = {{200, 100, 50}, {30, 250, 128}, {9, 9, 9}};
  const uint8_t green[3][3] = {{10, 60, 240}, {128, 128, 128}, {77, 1, 254}};
  const uint8_t red[3][3] = {{5, 180, 90}, {255, 0, 33}, {140, 141, 142}};
  const uint8_t rgbIndex[3][3] = {{155, 67, 94}, {76, 168, 120}, {18, 3, 45}};

  Bytes in = Picture(3, 3, 1, [&](int x, int y, int) { return grey[y][x]; });
  Bytes out(in.size(), 0xEE);
  ASSERT_TRUE(imaging::DitherGrey(in.data(), out.data(), 3, 3));
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 3; ++x) EXPECT_EQ(out[4 * y + x], greyIndex[y][x]) << x << "," << y;
    EXPECT_EQ(out[4 * y + 3], 0xEE) << "row padding is left alone";
  }
  // In place gives the same.
  ASSERT_TRUE(imaging::DitherGrey(in.data(), in.data(), 3, 3));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(in[4 * y + x], greyIndex[y][x]) << "in place " << x << "," << y;

  in = Picture(3, 3, 3, [&](int x, int y, int ch) { return ch == 0 ? blue[y][x] : ch == 1 ? green[y][x] : red[y][x]; });
  out.assign(12, 0xEE);
  ASSERT_TRUE(imaging::DitherRgb(in.data(), out.data(), 3, 3));
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 3; ++x) EXPECT_EQ(out[4 * y + x], rgbIndex[y][x]) << x << "," << y;
    EXPECT_EQ(out[4 * y + 3], 0xEE);
  }
}

// FNV-1a over the pixel bytes (not the row padding) of an 8-bit picture.
uint32_t Checksum(const Bytes& indices, int width, int height) {
  uint32_t h = 2166136261u;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) h = (h ^ indices[y * imaging::PaddedRowBytes(width) + x]) * 16777619u;
  return h;
}

TEST(FarlowImagingDither, RecordedChecksums) {
  // 61 x 47 pictures of pseudo-random values (a fixed linear congruential
  // sequence: blue, green, red of each pixel in turn, then the grey picture);
  // the checksums come from the separate reference computation.
  const int w = 61, h = 47;
  uint32_t seed = 2026;
  auto next = [&](int, int, int) {
    seed = seed * 1103515245u + 12345u;
    return uint8_t((seed >> 16) & 255);
  };
  const Bytes rgb = Picture(w, h, 3, next);
  Bytes out(imaging::PaddedRowBytes(w) * h);
  ASSERT_TRUE(imaging::DitherRgb(rgb.data(), out.data(), w, h));
  EXPECT_EQ(Checksum(out, w, h), 0xed4d2999u);
  Bytes grey = Picture(w, h, 1, next);
  ASSERT_TRUE(imaging::DitherGrey(grey.data(), grey.data(), w, h));
  EXPECT_EQ(Checksum(grey, w, h), 0x5611876du);
}

// Mean value of one channel of the palette colours an 8-bit picture names.
template <typename Channel>
double MeanOf(const Bytes& indices, int width, int height, Channel channel) {
  const size_t stride = imaging::PaddedRowBytes(width);
  double sum = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) sum += channel(imaging::DisplayPaletteEntry(indices[y * stride + x]));
  return sum / (double(width) * height);
}

TEST(FarlowImagingDither, FlatAreasKeepTheirMeanValue) {
  // Without spreading the differences every pixel would round up to the next
  // level (85, 43, 43 and 17 here).
  const int w = 64, h = 64;
  const Bytes rgb = Picture(w, h, 3, [](int, int, int ch) { return uint8_t(ch == 0 ? 30 : ch == 1 ? 20 : 10); });
  Bytes out(imaging::PaddedRowBytes(w) * h);
  ASSERT_TRUE(imaging::DitherRgb(rgb.data(), out.data(), w, h));
  EXPECT_NEAR(MeanOf(out, w, h, [](imaging::PaletteEntry e) { return e.blue; }), 30, 1.5);
  EXPECT_NEAR(MeanOf(out, w, h, [](imaging::PaletteEntry e) { return e.green; }), 20, 1.5);
  EXPECT_NEAR(MeanOf(out, w, h, [](imaging::PaletteEntry e) { return e.red; }), 10, 1.5);

  Bytes grey = Picture(w, h, 1, [](int, int, int) { return uint8_t(9); });
  ASSERT_TRUE(imaging::DitherGrey(grey.data(), grey.data(), w, h));
  EXPECT_NEAR(MeanOf(grey, w, h, [](imaging::PaletteEntry e) { return e.green; }), 9, 1.0);
}

TEST(FarlowImagingDither, EveryIndexInItsRange) {
  // Random pictures, and pictures of the values just above a level, which
  // leave the largest differences (so the most negative errors) behind. Wide
  // rows and many of them let errors build up; the mean check shows that no
  // error entry wrapped round.
  const int w = 1283, h = 300;  // odd width: padded rows
  std::mt19937 random(20261218);
  const uint8_t worst[] = {0, 1, 44, 86, 129, 171, 214};
  for (int kind = 0; kind < 3; ++kind) {
    auto value = [&](int, int, int) -> uint8_t {
      if (kind == 0) return uint8_t(random() & 255);
      if (kind == 1) return worst[random() % 7];
      return uint8_t(random() % 3);  // near black
    };
    const Bytes rgb = Picture(w, h, 3, value);
    Bytes out(imaging::PaddedRowBytes(w) * h, 0);
    ASSERT_TRUE(imaging::DitherRgb(rgb.data(), out.data(), w, h));
    double sourceBlue = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        ASSERT_LT(out[y * imaging::PaddedRowBytes(w) + x], imaging::kCubeSize) << "kind " << kind;
        sourceBlue += rgb[y * imaging::PaddedRowBytes(3 * w) + 3 * x];
      }
    EXPECT_NEAR(MeanOf(out, w, h, [](imaging::PaletteEntry e) { return e.blue; }), sourceBlue / (double(w) * h), 1.0)
        << "kind " << kind;

    Bytes grey = Picture(w, h, 1, value);
    double sourceGrey = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) sourceGrey += grey[y * imaging::PaddedRowBytes(w) + x];
    ASSERT_TRUE(imaging::DitherGrey(grey.data(), grey.data(), w, h));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint8_t index = grey[y * imaging::PaddedRowBytes(w) + x];
        ASSERT_TRUE(index >= imaging::kFirstGrey && index < imaging::kPaletteSize) << int(index) << " kind " << kind;
      }
    EXPECT_NEAR(MeanOf(grey, w, h, [](imaging::PaletteEntry e) { return e.green; }), sourceGrey / (double(w) * h), 1.0)
        << "kind " << kind;
  }
}

TEST(FarlowImagingDither, RefusesEmptySizesAndMissingBuffers) {
  uint8_t in[16] = {}, out[16] = {};
  for (auto [w, h] : {std::pair{0, 1}, {1, 0}, {-1, 1}, {1, -5}}) {
    EXPECT_FALSE(imaging::DitherRgb(in, out, w, h)) << w << "x" << h;
    EXPECT_FALSE(imaging::DitherGrey(in, out, w, h)) << w << "x" << h;
  }
  EXPECT_FALSE(imaging::DitherRgb(nullptr, out, 1, 1));
  EXPECT_FALSE(imaging::DitherRgb(in, nullptr, 1, 1));
  EXPECT_FALSE(imaging::DitherGrey(nullptr, out, 1, 1));
  EXPECT_FALSE(imaging::DitherGrey(in, nullptr, 1, 1));
}

// ---- Older ZPT files ----

TEST(FarlowOlderFiles, ReadIntegers) {
  const uint8_t d[6] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
  struct Case { size_t offset; bool little; int32_t i16; uint32_t i32; } cases[] = {
      {0, false, 0x1234, 0x12345678u}, {0, true, 0x3412, 0x78563412u}, {2, false, 0x5678, 0x56789ABCu},
      {4, false, 0x9ABC, 0},           {4, true, 0xBC9A, 0},           {5, false, 0, 0},
      {6, false, 0, 0},                {std::numeric_limits<size_t>::max(), false, 0, 0},
      {std::numeric_limits<size_t>::max() - 1, true, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(imaging::ReadInt16(d, sizeof d, c.offset, c.little), c.i16) << c.offset << " " << c.little;
    EXPECT_EQ(imaging::ReadInt32(d, sizeof d, c.offset, c.little), c.i32) << c.offset << " " << c.little;
  }
  EXPECT_EQ(imaging::ReadInt16(nullptr, 6, 0, false), 0);
  EXPECT_EQ(imaging::ReadInt32(nullptr, 6, 0, false), 0u);
}

// A hand-built older file: "MM" header, directories written where asked, in
// either byte order, and markers at chosen offsets.
struct OlderFile {
  Bytes bytes;
  explicit OlderFile(size_t size, uint32_t directory = 8) : bytes(size, 0) {
    bytes[0] = bytes[1] = 'M';
    bytes[3] = 42;
    Put32(4, directory, false);
  }
  void Put16(size_t at, uint32_t v, bool little) { byteorder::Store16(&bytes[at], static_cast<uint16_t>(v), little); }
  void Put32(size_t at, uint32_t v, bool little) { byteorder::Store32(&bytes[at], v, little); }
  struct Entry {
    uint16_t tag, type;
    uint32_t value;
    bool little = false;
  };
  // A SHORT value goes into the first two bytes of the field, as TIFF has it.
  void Directory(size_t at, uint16_t count, std::initializer_list<Entry> entries, bool little = false) {
    Put16(at, count, little);
    size_t e = at + 2;
    for (const Entry& entry : entries) {
      const bool l = little || entry.little;
      Put16(e, entry.tag, l);
      Put16(e + 2, entry.type, l);
      Put32(e + 4, 1, l);
      if (entry.type == 3) Put16(e + 8, entry.value, l); else Put32(e + 8, entry.value, l);
      e += 12;
    }
  }
  void Marker(size_t at, bool fine) {
    bytes[at] = fine ? 0x51 : 0x1C;
    bytes[at + 1] = fine ? 0x45 : 0x71;
  }
};

constexpr uint16_t kShort = 3, kLong = 4;

TEST(FarlowOlderFiles, Classification) {
  struct Case {
    const char* name;
    OlderFile file;
    int expected;
  };
  std::vector<Case> cases;
  auto add = [&](const char* name, OlderFile f, int expected) { cases.push_back({name, std::move(f), expected}); };

  { OlderFile f(2000, 1900); f.Marker(1152, true); add("no directory, fine marker at 1152", f, 0); }
  { OlderFile f(70000, 1900); f.Marker(1152, false); add("no directory, economy marker at 1152", f, 1); }
  add("no marker, small", OlderFile(2000, 1900), 1);
  add("no marker, 59999 bytes", OlderFile(59999, 1900), 1);
  add("no marker, 60000 bytes", OlderFile(60000, 1900), 0);
  add("no marker, large", OlderFile(70000, 1900), 0);
  add("too short for 1152", OlderFile(1153, 1900), 1);
  {
    OlderFile f(70000);
    f.Directory(8, 2, {{256, kShort, 640}, {330, kLong, 100}});
    f.Directory(100, 2, {{257, kShort, 480}, {273, kLong, 3000}});
    f.Marker(1152, false);
    f.Marker(3000, true);
    add("sub-directory's strip offset", f, 0);
  }
  {
    OlderFile f(2000);
    f.Directory(8, 1, {{330, kLong, 100}});
    f.Directory(100, 1, {{273, kShort, 1500}});
    f.Marker(1500, true);
    add("SHORT strip offset in the upper half", f, 0);
  }
  {
    OlderFile f(2000);
    f.Directory(8, 1, {{330, kLong, 100}});
    f.Directory(100, 1, {{279, kLong, 1500}});
    f.Marker(1152, true);
    add("sub-directory without strip offset", f, 0);
  }
  {
    OlderFile f(2000);
    f.Directory(8, 2, {{273, kLong, 1500}, {279, kLong, 10}});
    f.Marker(1500, false);
    f.Marker(1152, true);
    add("strip offset of the first directory is not used", f, 0);
  }
  for (uint32_t outside : {1999u, 2000u, 0xFFFFFFFFu}) {
    OlderFile f(2000);
    f.Directory(8, 1, {{330, kLong, 100}});
    f.Directory(100, 1, {{273, kLong, outside}});
    f.Marker(1152, true);
    add("strip offset outside the file", f, 0);
  }
  for (uint32_t width : {0u, 1u}) {
    // Tag 256 with value 0 switches to little-endian: the sub-directory entry
    // and the sub-directory after it are written little-endian, and are found
    // only after the switch.
    OlderFile f(2000);
    f.Directory(8, 2, {{256, kShort, width}, {330, kLong, 100, true}});
    f.Directory(100, 1, {{273, kShort, 1500}}, true);
    f.Marker(1500, false);
    f.Marker(1152, true);
    add(width == 0 ? "little-endian after tag 256 value 0" : "no switch for another width", f, width == 0 ? 1 : 0);
  }
  // Hostile directories.
  {
    OlderFile f(2000);
    f.Directory(8, 65535, {{254, kLong, 0}});
    f.Marker(1152, true);
    add("entry count past the end of the file", f, 0);
  }
  {
    OlderFile f(20);
    f.Directory(8, 5, {});
    add("directory cut short", f, 1);
  }
  {
    OlderFile f(2000);
    f.Directory(8, 1, {{330, kLong, 8}});
    f.Marker(1152, false);
    add("sub-directory is the directory itself", f, 1);
  }
  for (uint32_t directory : {0xFFFFFFFFu, 0xFFFFFFFEu, 1999u, 1998u}) {
    OlderFile f(2000, directory);
    f.Marker(1152, true);
    add("directory offset at or past the end", f, 0);
  }
  {
    OlderFile f(2000);
    f.Directory(8, 1, {{330, kLong, 0xFFFFFFF0u}});
    f.Marker(1152, true);
    add("sub-directory offset past the end", f, 0);
  }
  add("header only", OlderFile(8, 8), 1);

  for (const Case& c : cases) {
    EXPECT_EQ(imaging::ClassifyOlderFile(c.file.bytes.data(), c.file.bytes.size()), c.expected) << c.name;
    // The camera driver's reading of the same rule agrees.
    EXPECT_EQ(norrik::zpt::ClassifyOlder(c.file.bytes.data(), c.file.bytes.size()), c.expected) << c.name;
  }
  const uint8_t tiny[4] = {'M', 'M', 0, 42};
  for (size_t size = 0; size <= 4; ++size) EXPECT_EQ(imaging::ClassifyOlderFile(tiny, size), 1) << size;
  EXPECT_EQ(imaging::ClassifyOlderFile(nullptr, 0), 1);
  EXPECT_EQ(imaging::ClassifyOlderFile(nullptr, 70000), 0);
}

TEST(FarlowOlderFiles, FindStripOffset) {
  OlderFile f(4000);
  f.Directory(100, 3, {{256, kShort, 9}, {257, kShort, 9}, {273, kLong, 3000}});
  f.Directory(200, 1, {{273, kLong, 3999}});
  f.Directory(300, 1, {{273, kShort, 2500}}, true);
  const uint8_t* d = f.bytes.data();
  const size_t n = f.bytes.size();
  EXPECT_EQ(imaging::FindStripOffset(d, 100, false, n), 3000u);
  EXPECT_EQ(imaging::FindStripOffset(d, 100, true, n), imaging::kDefaultStripOffset) << "tags read the wrong way";
  EXPECT_EQ(imaging::FindStripOffset(d, 200, false, n), imaging::kDefaultStripOffset) << "one byte left";
  EXPECT_EQ(imaging::FindStripOffset(d, 300, true, n), 2500u);
  EXPECT_EQ(imaging::FindStripOffset(d, 3999, false, n), imaging::kDefaultStripOffset);
  EXPECT_EQ(imaging::FindStripOffset(d, 0xFFFFFFFFu, false, n), imaging::kDefaultStripOffset);
  EXPECT_EQ(imaging::FindStripOffset(nullptr, 100, false, n), imaging::kDefaultStripOffset);
}

TEST(FarlowOlderFiles, FilesOfTheCameraDriversWriter) {
  // Norrik writes type 100 with the mode marker at 1152 (fine = quality 0,
  // economy = 1) and type 101 with its picture behind a sub-directory.
  norrik::imaging::Image image;
  ASSERT_EQ(norrik::imaging::MakeScene(7, 320, 240, image), norrik::imaging::Status::Ok);
  norrik::imaging::Image large;
  ASSERT_EQ(norrik::imaging::MakeScene(8, 1024, 768, large), norrik::imaging::Status::Ok);
  struct Case { int type, quality; const norrik::imaging::Image* image; int expected; } cases[] = {
      {norrik::zpt::kCameraBrask, 0, &image, 0}, {norrik::zpt::kCameraBrask, 1, &image, 1},
      {norrik::zpt::kCameraBrask, 0, &large, 0}, {norrik::zpt::kCameraBrask, 1, &large, 1},
      {norrik::zpt::kCameraWendle, 0, &image, -1}, {norrik::zpt::kCameraWendle, 0, &large, -1},
  };
  for (const auto& c : cases) {
    norrik::zpt::WriteRequest request;
    request.cameraType = c.type;
    request.image = c.image;
    request.attributes.quality = c.quality;
    Bytes file;
    ASSERT_EQ(norrik::zpt::Write(request, file), norrik::zpt::Status::Ok) << c.type;
    const int cls = imaging::ClassifyOlderFile(file.data(), file.size());
    // Type 101's data starts with a JPEG stream: the class follows its size
    // (the two files here lie either side of 60000 bytes).
    const int expected = c.expected >= 0 ? c.expected : file.size() < 60000 ? 1 : 0;
    EXPECT_EQ(cls, expected) << c.type << " quality " << c.quality << " size " << file.size();
    EXPECT_EQ(cls, norrik::zpt::ClassifyOlder(file.data(), file.size())) << c.type << " quality " << c.quality;
  }
}

}  // namespace
