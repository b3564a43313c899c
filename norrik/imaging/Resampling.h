// Internal to norrik_imaging: scaling a picture to the output window. A
// shrink by the same whole factor on both axes is the mean of each box;
// any other size is resampled in two passes (area average when shrinking,
// bilinear when enlarging), row by row as the source rows come. Integer
// arithmetic only, so that every compiler and floating-point unit makes the
// same pixels.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "norrik/imaging/Imaging.h"
#include "norrik/imaging/PixelLoops.h"

namespace norrik::imaging::detail {

// Source taps of each output coordinate along one axis, with weights in
// 1/65536 that sum to exactly 65536.
struct Axis {
  std::vector<int> first;
  std::vector<int> count;
  std::vector<uint32_t> weights;  // count[i] weights per output i, concatenated
  std::vector<size_t> start;      // index into weights
};

void BuildAxis(int srcN, int dstN, Axis& axis);

// A picture's pixels without their owner: rows of width * 3 bytes, red,
// green, blue.
struct View {
  const uint8_t* rgb;
  int width, height;
};

inline View Of(const Image& image) { return {image.rgb.data(), image.width, image.height}; }

// The whole factor k when shrinking w x h to width x height is a k x k box
// mean, else 0.
int BoxFactor(int w, int h, int width, int height);

// src scaled to width x height into out.
Status ResizeImpl(const View& src, int width, int height, Image& out);

// Resampling in two passes, row by row as the source rows come: each
// source row is filtered along x into a ring of rows in 1/256 units (16 bits
// hold 255 * 256), and each output row is the weighted sum of its source
// rows along y, made once its last source row is in. The sums are exactly
// those of the two passes over whole pictures.
//
// The 4:3 shrink of both axes (1280 x 960 to 960 x 720), where the loop set
// has it, takes both passes at once on each four source rows.
class Resampler {
 public:
  Resampler(int srcW, int srcH, int dstW, int dstH);
  int made() const { return made_; }
  // Takes the next source row (rows come in order, each once, and each
  // stays readable until the three after it have come); rowOut(y) tells
  // where output row y goes. Returns the output rows finished so far.
  template <typename RowOut>
  int AddRow(const uint8_t* row, RowOut&& rowOut) {
    const detail::PixelLoops& loops = *loops_;
    if (fourThree_) {
      held_[fed_++ % 4] = row;
      if (fed_ % 4 == 0) {
        uint8_t* const out[3] = {rowOut(made_), rowOut(made_ + 1), rowOut(made_ + 2)};
        loops.shrinkFourThree(held_, static_cast<size_t>(srcW_) * 3, static_cast<size_t>(dstW_) * 3, out);
        made_ += 3;
      }
      return made_;
    }
    const int y = fed_++;
    loops.resampleRow(row, ax_.first.data(), ax_.count.data(), ax_.weights.data(), ax_.start.data(),
                      plan_, dstW_, Slot(y));
    const size_t n = static_cast<size_t>(dstW_) * 3;
    while (made_ < dstH_ && ay_.first[made_] + ay_.count[made_] <= fed_) {
      const uint16_t* rows[kMaxTaps];
      const int count = ay_.count[made_];
      const uint32_t* w = ay_.weights.data() + ay_.start[made_];
      const Small& small = small_[made_];
      if (small.shift && loops.blendSmall) {
        const uint16_t* a = Slot(ay_.first[made_]);
        loops.blendSmall(a, count == 2 ? Slot(ay_.first[made_] + 1) : a, small.wa, small.wb, down_, small.shift, n,
                         rowOut(made_));
      } else if (count <= kMaxTaps) {
        for (int k = 0; k < count; ++k) rows[k] = Slot(ay_.first[made_] + k);
        loops.blendRows(rows, w, count, n, rowOut(made_));
      } else {
        // A shrink by more than kMaxTaps rows: in groups, summed here.
        std::vector<uint32_t> acc(n, 1u << 23);
        for (int k = 0; k < count; ++k) {
          const uint16_t* r = Slot(ay_.first[made_] + k);
          for (size_t i = 0; i < n; ++i) acc[i] += w[k] * r[i];
        }
        uint8_t* d = rowOut(made_);
        for (size_t i = 0; i < n; ++i) d[i] = static_cast<uint8_t>(acc[i] >> 24);
      }
      ++made_;
    }
    return made_;
  }

 private:
  static constexpr int kMaxTaps = 16;
  // An output row of one or two taps whose sums fit 16-bit lanes in the
  // form of blendSmall (see the constructor); shift 0: not so.
  struct Small {
    int wa = 0, wb = 0, shift = 0;
  };
  std::vector<Small> small_;
  int down_ = 0;
  const PixelLoops* loops_;
  bool fourThree_ = false;
  const uint8_t* held_[4] = {};  // the source rows of the 4:3 shrink's group
  int srcW_;
  uint16_t* Slot(int y) { return ring_.data() + static_cast<size_t>(y % ringRows_) * dstW_ * 3; }
  Axis ax_, ay_;
  int dstW_, dstH_;
  int ringRows_ = 2;
  std::vector<uint16_t> ring_;
  ResamplePlan plan_;
  int fed_ = 0, made_ = 0;
};

}  // namespace norrik::imaging::detail
