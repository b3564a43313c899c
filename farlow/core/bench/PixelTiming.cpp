// Timing of the per-pixel work of the acquire library and the data source
// on the code that ships: the error diffusion of a 1280 x 960 picture onto
// the display palette (24-bit and grey), the quarter turns of an 80 x 60
// thumbnail, and the memory transfer's strip copy of a 1280 x 960 bitmap in
// 40000-byte strips (the plain row swap and the SSE2 one), each against a
// memcpy of the same bytes in the same round (paired medians). The same
// source builds natively and as a 32-bit Windows program, which
// tools/bench/pixel-timing runs under wine beside the native one.
// usage: farlow_pixel_timing [ROUNDS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "PairedTiming.h"
#include "farlow/core/imaging/Imaging.h"
#include "transfer/Strips.h"

namespace {

constexpr int kWidth = 1280, kHeight = 960;
constexpr int kThumbWidth = 80, kThumbHeight = 60;
constexpr int kThumbCalls = 200;  // a thumbnail turn takes microseconds: timed in batches
constexpr uint32_t kStripBuffer = 40000;

// A smooth colour ramp with noise in padded rows of 3 bytes a pixel (or 1).
std::vector<uint8_t> MakePicture(int width, int height, int bytes) {
  const size_t stride = imaging::PaddedRowBytes(size_t(width) * bytes);
  std::vector<uint8_t> p(stride * height);
  uint32_t seed = 1280;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const int noise = int(seed >> 28) - 8;
      uint8_t* px = &p[y * stride + size_t(x) * bytes];
      px[0] = uint8_t(std::clamp(x * 255 / width + noise, 0, 255));
      if (bytes == 3) {
        px[1] = uint8_t(std::clamp(y * 255 / height + noise, 0, 255));
        px[2] = uint8_t(std::clamp((x + y) * 255 / (width + height) + noise, 0, 255));
      }
    }
  return p;
}

using bench::Median;
using bench::Millis;

// Keeps the compiler from dropping work whose bytes nobody reads.
volatile uint8_t gSink;

// Each round times the memcpy of bytes bytes and then the work once, so that
// a change of the machine's load falls on both.
template <typename F>
void Pair(const char* what, int rounds, size_t bytes, F&& work) {
  std::vector<uint8_t> from(bytes, 1), to(bytes);
  std::vector<double> copy, ours;
  for (int round = 0; round < rounds; ++round) {
    copy.push_back(Millis([&] { std::memcpy(to.data(), from.data(), bytes); }));
    gSink = to[bytes / 2];
    bool ok = true;
    ours.push_back(Millis([&] { ok = work(); }));
    if (!ok) {
      std::printf("%-40s FAILED\n", what);
      return;
    }
  }
  const double o = Median(ours), r = Median(copy);
  std::printf("%-40s %9.3f %9.3f %8.2f\n", what, o, r, o / r);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 41;
  const std::vector<uint8_t> picture = MakePicture(kWidth, kHeight, 3);
  const std::vector<uint8_t> grey = MakePicture(kWidth, kHeight, 1);
  const std::vector<uint8_t> thumb = MakePicture(kThumbWidth, kThumbHeight, 3);
  std::vector<uint8_t> indices(imaging::PaddedRowBytes(kWidth) * kHeight), turned(thumb.size());
  const uint32_t rowBytes = glimmet::RowBytes(kWidth, 24);
  std::vector<uint8_t> strip(kStripBuffer);

  std::printf("%s build; %d rounds (thumbnail turns: %d calls a round)\n", sizeof(void*) == 4 ? "32-bit" : "64-bit",
              rounds, kThumbCalls);
  std::printf("%-40s %9s %9s %8s\n", "work", "ours ms", "memcpy ms", "ratio");
  Pair("dither 24-bit to palette", rounds, picture.size(), [&] {
    const bool ok = imaging::DitherRgb(picture.data(), indices.data(), kWidth, kHeight);
    gSink = indices[indices.size() / 2];
    return ok;
  });
  Pair("dither grey to palette", rounds, grey.size(), [&] {
    const bool ok = imaging::DitherGrey(grey.data(), indices.data(), kWidth, kHeight);
    gSink = indices[indices.size() / 2];
    return ok;
  });
  for (int rotation = 0; rotation < 4; ++rotation) {
    char what[64];
    std::snprintf(what, sizeof what, "thumbnail turn %d (80 x 60)", rotation);
    Pair(what, rounds, thumb.size() * kThumbCalls, [&] {
      bool ok = true;
      for (int i = 0; i < kThumbCalls && ok; ++i) {
        ok = imaging::RotateThumbnail(kThumbWidth, kThumbHeight, false, rotation, thumb.data(), turned.data());
        gSink = turned[i % turned.size()];
      }
      return ok;
    });
  }
  // The whole memory transfer: each strip of whole rows into the
  // application's buffer.
  for (bool plain : {true, false}) {
    glimmet::UsePlainStripCopy(plain);
    Pair(plain ? "strip copy, plain row swap" : "strip copy, processor's row swap", rounds, size_t(rowBytes) * kHeight,
         [&] {
           const uint32_t rowsPerStrip = kStripBuffer / rowBytes;
           for (uint32_t row = 0; row < uint32_t(kHeight); row += rowsPerStrip) {
             glimmet::CopyStripRows(picture.data(), rowBytes, kWidth, kHeight, row,
                                    std::min<uint32_t>(rowsPerStrip, kHeight - row), strip.data());
             gSink = strip[row % kStripBuffer];
           }
           return true;
         });
  }
  glimmet::UsePlainStripCopy(false);
  return 0;
}
