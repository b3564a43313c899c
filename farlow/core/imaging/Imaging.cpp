// The display palette table, thumbnail quarter turns and error diffusion.
#include "farlow/core/imaging/Imaging.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace imaging {
namespace {

constexpr uint8_t kL7[7] = {0, 43, 85, 128, 170, 213, 255};
constexpr uint8_t kL4[4] = {0, 85, 170, 255};

// Error rows have width + 10 entries; pixel x keeps its error at entry
// x + kMargin, so that the neighbours left and right of the first and last
// pixels fall on entries no pixel reads.
constexpr size_t kMargin = 5;
constexpr size_t kExtraEntries = 10;

// The quantisation of x to one of n + 1 levels, for x from 0 to 255:
// k = (255 - x) x n / 255, level n - k and value q = 255 - k x 255 / n. Below
// 0, down to as far as x can go (see below), the rule gives level 0 and q = 0,
// as for x = 0. A cell holds what the diffusion needs of x: the difference
// d = x - q as 112 d (the share for the right neighbour) and 16 d, and the
// level times the factor of its channel in the palette index.
struct Cell {
  int16_t right, d16;
  uint16_t index, unused;
};
// Cells for x from -256 to 255, at x & 511 (two's complement): a masked
// index, which keeps every read inside the table whatever x is.
template <int n, int factor>
struct Cells {
  Cell at[512];
  constexpr Cells() : at() {
    for (int i = 0; i < 512; ++i) {
      const int x = i < 256 ? i : i - 512;
      const int k = (255 - std::max(x, 0)) * n / 255;
      const int q = 255 - k * 255 / n, d = x - q;
      at[i] = {static_cast<int16_t>(112 * d), static_cast<int16_t>(16 * d), static_cast<uint16_t>((n - k) * factor), 0};
    }
  }
};
template <int n, int factor>
constexpr Cells<n, factor> kCells{};

// Error diffusion of one channel over two rows of 16-bit error entries
// (1/256 units): the current row and the row below. The difference x - q of
// each pixel goes 7/16 right, 3/16 below left, 5/16 below and 1/16 below
// right. The share for the right neighbour and the two entries below that are
// not yet complete are carried in registers, and each entry below is written
// once, when complete, into a row that starts cleared. What x gives comes from
// one table read, so that a pixel waits for the one before it only for an
// add, a shift, an add and that read.
//
// The rule always rounds up (q >= x), so every difference is 0 or negative and
// x never exceeds 255. Going down, a value in 0..255 lies at most one less than
// the widest step (84, 42 and 16 for n = 3, 6 and 15) below its level, a value
// down to minus that much still gives level 0 with difference x, and the
// weights of the errors a pixel receives add up to at most 16/16 (the shift
// rounds towards minus infinity but the sum of integer differences is already
// whole). So by induction x never falls below minus that bound, where the
// rule still gives level 0, and an error entry stays in -(256 x 84)..0, inside
// 16 bits. The cells cover x down to -256, so they give exactly the rule's
// level and difference.
template <int n, int factor>
class Diffusion {
 public:
  Diffusion(int16_t* current, int16_t* below) : current_(current), below_(below) {}

  // The level 0..n, times factor, of the value of the pixel whose error sits
  // at entry at.
  int Level(int value, size_t at) {
    const int x = value + ((current_[at] + right_) >> 8);
    const Cell& cell = kCells<n, factor>.at[x & 511];
    const int d16 = cell.d16;
    right_ = cell.right;
    below_[at - 1] = static_cast<int16_t>(belowLeft_ + 3 * d16);
    belowLeft_ = belowHere_ + 5 * d16;
    belowHere_ = d16;
    return cell.index;
  }

  // After the pixel at entry last: the row's error row is cleared for reuse
  // two rows later, and the row below becomes the current one. (The share
  // below right of the last pixel falls where no pixel reads.)
  void NextRow(size_t last, size_t entries) {
    below_[last] = static_cast<int16_t>(belowLeft_);
    right_ = belowLeft_ = belowHere_ = 0;
    std::memset(current_, 0, entries * sizeof(int16_t));
    int16_t* done = current_;
    current_ = below_;
    below_ = done;
  }

 private:
  int16_t* current_;
  int16_t* below_;
  int right_ = 0, belowLeft_ = 0, belowHere_ = 0;
};

// Zeroed error rows for channels x 2 rows of width + 10 entries; null when
// the count does not fit or the memory is not there.
std::unique_ptr<int16_t[]> AllocateErrorRows(size_t channels, size_t width) {
  if (width > (SIZE_MAX / (2 * channels)) - kExtraEntries) return nullptr;
  return std::unique_ptr<int16_t[]>(new (std::nothrow) int16_t[2 * channels * (width + kExtraEntries)]());
}

// One pixel of the turned picture: the source's 3 bytes, or its green byte
// when kBytes is 1. With wide set the 3 bytes move as a 4-byte word: the
// fourth byte read lies inside the source and the fourth written is the next
// output pixel's first, written after.
template <size_t kBytes>
inline void Put(uint8_t* d, const uint8_t* s, bool wide) {
  if constexpr (kBytes == 1) {
    d[0] = s[1];
  } else if (wide) {
    uint32_t v;
    std::memcpy(&v, s, 4);
    std::memcpy(d, &v, 4);
  } else {
    std::memcpy(d, s, 3);
  }
}

// Writes the turned picture in order, each pixel from its place in the
// source: source (r, c) goes to output index r x W + c (rotation 0),
// c x H + H - 1 - r (1), N - 1 - (r x W + c) (2) or (W - 1 - c) x H + r (3).
// Output row R of a quarter turn is source column R (rotation 1, read
// upwards) or W - 1 - R (rotation 3, read downwards). The source's last pixel
// (the end of the last column) and each output row's last pixel move as 3
// bytes.
template <size_t kBytes>
void Turn(const uint8_t* source, uint8_t* destination, int width, int height, int rotation) {
  const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height), n = w * h;
  if (rotation == 0 || rotation == 2) {
    // The first output pixel of a half turn is the source's last.
    const ptrdiff_t step = rotation == 0 ? 3 : -3;
    const uint8_t* s = source + (rotation == 0 ? 0 : 3 * (n - 1));
    uint8_t* d = destination;
    Put<kBytes>(d, s, false);
    for (size_t t = 1; t + 1 < n; ++t) Put<kBytes>(d += kBytes, s += step, true);
    if (n > 1) Put<kBytes>(d + kBytes, s + step, false);
    return;
  }
  const ptrdiff_t step = rotation == 1 ? -3 * static_cast<ptrdiff_t>(w) : 3 * static_cast<ptrdiff_t>(w);
  for (size_t row = 0; row < w; ++row) {
    const size_t column = rotation == 1 ? row : w - 1 - row;
    const uint8_t* s = source + 3 * ((rotation == 1 ? (h - 1) * w : 0) + column);
    uint8_t* d = destination + row * h * kBytes;
    const bool wide = column + 1 < w;
    for (size_t i = 0; i + 1 < h; ++i, s += step, d += kBytes) Put<kBytes>(d, s, wide);
    Put<kBytes>(d, s, false);
  }
}

}  // namespace

PaletteEntry DisplayPaletteEntry(int index) {
  if (index < 0 || index >= kPaletteSize) return {0, 0, 0};
  if (index >= kFirstGrey) {
    const uint8_t v = static_cast<uint8_t>(17 * (index - kFirstGrey));
    return {v, v, v};
  }
  return {kL7[index % 7], kL7[(index / 7) % 7], kL4[index / 49]};
}

void FillColorTable(uint8_t* table) {
  std::memset(table, 0, kColorTableBytes);
  for (int i = 0; i < kPaletteSize; ++i) {
    const PaletteEntry e = DisplayPaletteEntry(i);
    table[4 * i] = e.blue;
    table[4 * i + 1] = e.green;
    table[4 * i + 2] = e.red;
  }
}

void FillGreyRamp(uint8_t* table) {
  for (int i = 0; i < kColorTableEntries; ++i) {
    table[4 * i] = table[4 * i + 1] = table[4 * i + 2] = static_cast<uint8_t>(i);
    table[4 * i + 3] = 0;
  }
}

bool RotateThumbnail(int width, int height, bool grey, int rotation, const uint8_t* source, uint8_t* destination) {
  if (source == nullptr || destination == nullptr || width <= 0 || height <= 0) return false;
  const long long pixels = static_cast<long long>(width) * height;
  const long long limit = (width == 80 || width == 60) ? kMaxThumbPixels : kMaxOlderThumbPixels;
  if (pixels > limit || rotation < 0 || rotation > 3) return false;

  if (grey) {
    Turn<1>(source, destination, width, height, rotation);
  } else if (rotation == 0) {
    std::memcpy(destination, source, static_cast<size_t>(pixels) * 3);
  } else {
    Turn<3>(source, destination, width, height, rotation);
  }
  return true;
}

size_t PaddedRowBytes(size_t pixelBytes) { return (pixelBytes + 3) & ~size_t{3}; }

bool DitherRgb(const uint8_t* source, uint8_t* output, int width, int height) {
  if (source == nullptr || output == nullptr || width <= 0 || height <= 0) return false;
  const size_t w = static_cast<size_t>(width);
  const size_t entries = w + kExtraEntries;
  // Blue, green and red: two rows each.
  std::unique_ptr<int16_t[]> store = AllocateErrorRows(3, w);
  if (!store) return false;
  Diffusion<3, 49> blue(store.get(), store.get() + entries);
  Diffusion<6, 7> green(store.get() + 2 * entries, store.get() + 3 * entries);
  Diffusion<6, 1> red(store.get() + 4 * entries, store.get() + 5 * entries);

  const size_t sourceStride = PaddedRowBytes(3 * w), outputStride = PaddedRowBytes(w);
  for (int y = 0; y < height; ++y) {
    const uint8_t* in = source + static_cast<size_t>(y) * sourceStride;
    uint8_t* out = output + static_cast<size_t>(y) * outputStride;
    for (size_t x = 0; x < w; ++x) {
      const size_t at = x + kMargin;
      const int b = blue.Level(in[3 * x], at);
      const int g = green.Level(in[3 * x + 1], at);
      const int r = red.Level(in[3 * x + 2], at);
      out[x] = static_cast<uint8_t>(b + g + r);  // 49 x blue + 7 x green + red
    }
    blue.NextRow(w - 1 + kMargin, entries);
    green.NextRow(w - 1 + kMargin, entries);
    red.NextRow(w - 1 + kMargin, entries);
  }
  return true;
}

bool DitherGrey(const uint8_t* source, uint8_t* output, int width, int height) {
  if (source == nullptr || output == nullptr || width <= 0 || height <= 0) return false;
  const size_t w = static_cast<size_t>(width);
  const size_t entries = w + kExtraEntries;
  std::unique_ptr<int16_t[]> store = AllocateErrorRows(1, w);
  if (!store) return false;
  Diffusion<15, 1> grey(store.get(), store.get() + entries);

  const size_t stride = PaddedRowBytes(w);
  for (int y = 0; y < height; ++y) {
    const uint8_t* in = source + static_cast<size_t>(y) * stride;
    uint8_t* out = output + static_cast<size_t>(y) * stride;
    for (size_t x = 0; x < w; ++x) {
      // Read before writing: output may be the source.
      const int v = in[x];
      out[x] = static_cast<uint8_t>(kFirstGrey + grey.Level(v, x + kMargin));
    }
    grey.NextRow(w - 1 + kMargin, entries);
  }
  return true;
}

}  // namespace imaging
