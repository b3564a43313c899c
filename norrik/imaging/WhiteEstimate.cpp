// The automatic white balance: the estimate of the scene's white, and
// EstimateWhiteBalance over a whole picture.
#include "norrik/imaging/WhiteEstimate.h"

#include "norrik/imaging/ColourPipeline.h"

namespace norrik::imaging {
namespace detail {

void WhiteEstimate::AddRow(const uint8_t* line) {
  const float* lin = CameraLinear();
  for (int x = step_ / 2; x < width_; x += step_) {
    const uint8_t* s = line + static_cast<size_t>(x) * 3;
    const uint8_t v[3] = {s[r_], s[g_], s[b_]};
    if (v[0] >= 250 || v[1] >= 250 || v[2] >= 250) continue;
    Bin& bin = bins_[(77 * v[0] + 150 * v[1] + 29 * v[2] + 128) >> 8];
    ++bin.count;
    for (int c = 0; c < 3; ++c) bin.sum[c] += lin[v[c]];
    ++total_;
  }
}

Factors WhiteEstimate::Result() const {
  Factors none;
  if (total_ == 0) return none;
  double bright[3] = {}, all[3] = {};
  size_t taken = 0;
  for (int level = 255; level >= 0; --level) {
    const Bin& bin = bins_[level];
    for (int c = 0; c < 3; ++c) all[c] += bin.sum[c];
    if (taken < total_ / 20 + 1) {
      taken += bin.count;
      for (int c = 0; c < 3; ++c) bright[c] += bin.sum[c];
    }
  }
  const double* use = (taken >= 16) ? bright : all;
  if (use[0] <= 1e-9 || use[1] <= 1e-9 || use[2] <= 1e-9) return none;
  Factors f;
  f.red = std::clamp(use[1] / use[0], 0.25, 4.0);
  f.green = 1.0;
  f.blue = std::clamp(use[1] / use[2], 0.25, 4.0);
  return f;
}

}  // namespace detail

Factors EstimateWhiteBalance(const Image& src) {
  if (!src.IsValid()) return Factors{};
  const size_t stride = static_cast<size_t>(src.width) * 3;
  detail::WhiteEstimate estimate(src.width, src.height, 0, 1, 2);
  for (int y = 0; y < src.height; ++y)
    if (estimate.Wants(y)) estimate.AddRow(src.rgb.data() + stride * y);
  return estimate.Result();
}

}  // namespace norrik::imaging
