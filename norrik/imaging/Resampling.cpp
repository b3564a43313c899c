// Scaling to the output window: the taps and weights of each axis, the box
// mean of a whole factor, the two-pass resampler's set-up, and Resize.
#include "norrik/imaging/Resampling.h"

#include <bit>
#include <new>
#include <utility>

namespace norrik::imaging {
namespace detail {
namespace {

constexpr uint32_t kOne = 1u << 16;

// Shrinking by the same whole factor k on both axes: the plain mean of each
// k x k block, rounded.
void BoxShrink(const View& src, int k, Image& out) {
  const int w = src.width / k, h = src.height / k;
  out.width = w;
  out.height = h;
  out.rgb.resize(static_cast<size_t>(w) * h * 3);
  const uint32_t area = static_cast<uint32_t>(k * k);
  std::vector<uint32_t> acc(static_cast<size_t>(w) * 3);
  const size_t srcRow = static_cast<size_t>(src.width) * 3;
  for (int y = 0; y < h; ++y) {
    std::fill(acc.begin(), acc.end(), 0u);
    for (int j = 0; j < k; ++j) {
      const uint8_t* s = src.rgb + srcRow * (static_cast<size_t>(y) * k + j);
      for (int x = 0; x < w; ++x)
        for (int i = 0; i < k; ++i, s += 3) {
          acc[x * 3] += s[0];
          acc[x * 3 + 1] += s[1];
          acc[x * 3 + 2] += s[2];
        }
    }
    uint8_t* d = out.rgb.data() + static_cast<size_t>(y) * w * 3;
    for (size_t i = 0; i < acc.size(); ++i) d[i] = static_cast<uint8_t>((acc[i] + area / 2) / area);
  }
}

}  // namespace

void BuildAxis(int srcN, int dstN, Axis& axis) {
  axis.first.resize(dstN);
  axis.count.resize(dstN);
  axis.start.resize(dstN);
  axis.weights.clear();
  const int64_t n = srcN, m = dstN;
  for (int i = 0; i < dstN; ++i) {
    axis.start[i] = axis.weights.size();
    if (dstN < srcN) {
      // Area average: output i covers [i * n, (i + 1) * n) and source s
      // covers [s * m, (s + 1) * m), both in units of 1 / m source pixels.
      const int64_t lo = i * n, hi = (i + 1) * n;
      const int a = static_cast<int>(lo / m);
      const int b = static_cast<int>(std::min<int64_t>(n, (hi + m - 1) / m));
      axis.first[i] = a;
      axis.count[i] = b - a;
      uint32_t sum = 0;
      for (int s = a; s < b; ++s) {
        const int64_t cover = std::min<int64_t>(hi, (s + 1) * m) - std::max<int64_t>(lo, s * m);
        const auto w = static_cast<uint32_t>(cover * kOne / n);
        axis.weights.push_back(w);
        sum += w;
      }
      axis.weights[axis.start[i]] += kOne - sum;
    } else {
      // Bilinear between the two nearest source centres: the centre of
      // output i lies at ((2i + 1) n - m) / (2m) in source pixels.
      const int64_t num = (2 * i + 1) * n - m, den = 2 * m;
      int a = 0;
      uint32_t t = 0;
      if (num > 0) {
        a = static_cast<int>(num / den);
        t = static_cast<uint32_t>((num % den) * kOne / den);
      }
      if (a >= srcN - 1) {
        a = srcN - 1;
        t = 0;
      }
      axis.first[i] = a;
      if (t == 0) {
        axis.count[i] = 1;
        axis.weights.push_back(kOne);
      } else {
        axis.count[i] = 2;
        axis.weights.push_back(kOne - t);
        axis.weights.push_back(t);
      }
    }
  }
}

int BoxFactor(int w, int h, int width, int height) {
  if (width < w && w % width == 0 && h % height == 0 && w / width == h / height && w / width <= 64)
    return w / width;
  return 0;
}

Resampler::Resampler(int srcW, int srcH, int dstW, int dstH)
    : loops_(&Loops()), srcW_(srcW), dstW_(dstW), dstH_(dstH) {
  // The 4:3 shrink of both axes: exactly the area average's weights (source
  // pixel 4r + i + 1 covers a quarter more of output 3r + i with each i).
  fourThree_ = loops_->shrinkFourThree && dstW % 3 == 0 && dstH % 3 == 0 && srcW == dstW / 3 * 4 &&
               srcH == dstH / 3 * 4;
  if (fourThree_) return;
  BuildAxis(srcW, dstW, ax_);
  BuildAxis(srcH, dstH, ay_);
  // The first pass's steps in the form of the vector loop.
  BuildResamplePlan(ax_.first.data(), ax_.count.data(), ax_.weights.data(), ax_.start.data(), dstW, srcW, plan_);
  // When every weight along x is a multiple of 2^(8 + down), each first-pass
  // value (sum + 128) >> 8 is the exact sum / 256, a multiple of 2^down. For
  // an output row whose weights along y are wa 2^t and wb 2^t, with
  // e = down + t <= 23, the second pass (wa 2^t A + wb 2^t B + 2^23) >> 24
  // is then exactly ((A >> down) wa + (B >> down) wb + 2^(23 - e)) >> (24 - e),
  // which 16-bit lanes hold when its largest sum does (the 4:3 shrink's
  // weights are 3, 1 and 2, 2 in quarters).
  int low = 16;
  for (uint32_t w : ax_.weights) low = std::min(low, std::countr_zero(w | kOne));
  down_ = low - 8;
  small_.assign(static_cast<size_t>(dstH), Small{});
  for (int y = 0; y < dstH && down_ >= 0; ++y) {
    const int count = ay_.count[y];
    if (count > 2) continue;
    const uint32_t* w = ay_.weights.data() + ay_.start[y];
    const uint32_t wa = w[0], wb = count == 2 ? w[1] : 0;
    const int t = std::min(std::countr_zero(wa | kOne), std::countr_zero(wb | kOne)), e = down_ + t;
    if (e > 23) continue;
    const uint32_t a = wa >> t, b = wb >> t, largest = (a + b) * (65280u >> down_) + (1u << (23 - e));
    if (largest < 65536) small_[y] = {static_cast<int>(a), static_cast<int>(b), 24 - e};
  }
  int most = 1;
  for (int c : ay_.count) most = std::max(most, c);
  ringRows_ = most + 1;
  ring_.resize(static_cast<size_t>(ringRows_) * dstW * 3);
}

Status ResizeImpl(const View& src, int width, int height, Image& out) {
  if (const int k = BoxFactor(src.width, src.height, width, height)) {
    Image result;
    BoxShrink(src, k, result);
    out = std::move(result);
    return Status::Ok;
  }
  Image result;
  result.width = width;
  result.height = height;
  result.rgb.resize(static_cast<size_t>(width) * height * 3);
  Resampler resampler(src.width, src.height, width, height);
  for (int y = 0; y < src.height; ++y)
    resampler.AddRow(src.rgb + static_cast<size_t>(y) * src.width * 3,
                     [&](int row) { return result.rgb.data() + static_cast<size_t>(row) * width * 3; });
  out = std::move(result);
  return Status::Ok;
}

}  // namespace detail

Status Resize(const Image& src, int width, int height, Image& out) {
  if (!src.IsValid() || width <= 0 || height <= 0) return Status::InvalidArgument;
  if (width > kMaxDimension || height > kMaxDimension) return Status::TooLarge;
  try {
    if (width == src.width && height == src.height) {
      out = src;
      return Status::Ok;
    }
    return detail::ResizeImpl(detail::Of(src), width, height, out);
  } catch (const std::bad_alloc&) {
    return Status::OutOfMemory;
  }
}

}  // namespace norrik::imaging
