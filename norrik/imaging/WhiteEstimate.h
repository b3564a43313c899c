// Internal to norrik_imaging: the automatic white balance's estimate of the
// scene's white from a sample of the picture's pixels.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "norrik/imaging/Imaging.h"

namespace norrik::imaging::detail {

// The white-balance estimate, fed picture rows in top-down order. Rows
// y = step/2, step/2 + step, ... and the same columns give about 16k
// samples, binned by brightness with the sums of their linear channels. The
// scene's white is the mean of the brightest twentieth of the samples that
// are not clipped, or of all of them (grey world) when the picture has too
// few such samples. r, g, b: offsets of the channels in each 3-byte pixel.
class WhiteEstimate {
 public:
  WhiteEstimate(int width, int height, int r, int g, int b) : width_(width), r_(r), g_(g), b_(b) {
    const size_t pixels = static_cast<size_t>(width) * height;
    step_ = std::max(1, static_cast<int>(std::sqrt(pixels / 16384.0)));
  }
  bool Wants(int y) const { return y % step_ == step_ / 2; }
  void AddRow(const uint8_t* line);
  Factors Result() const;

 private:
  struct Bin {
    uint32_t count = 0;
    double sum[3] = {};
  };
  int width_, r_, g_, b_, step_ = 1;
  std::array<Bin, 256> bins_{};
  size_t total_ = 0;
};

}  // namespace norrik::imaging::detail
