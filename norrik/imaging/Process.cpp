// Decoded picture to output rows: scaling to the output window, white
// balance, colour correction from the camera's colour space to the user's
// monitor, quarter turns and bitmap row layout.
//
// The camera records for the monitor of the factory settings: sRGB
// primaries, the D65 white and a pure power law of gamma 2.3. Processing
// takes each value to linear light, applies the white-balance gains, maps
// camera RGB to the monitor's RGB through CIE XYZ so that colours keep their
// chromaticity on a monitor with other phosphors or another white (the
// picture's white is shown as D65 white, scaled so that no channel of white
// exceeds full scale), and encodes for the monitor's gamma.
#include "norrik/imaging/Imaging.h"
#include "norrik/imaging/JpegRows.h"
#include "norrik/imaging/PixelLoops.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

namespace norrik::imaging {
namespace {

using detail::kEncodeSize;
using detail::kTableShift;
using detail::Lanes;
using detail::LinearForm;
using detail::Pipeline;

constexpr double kCameraGamma = 2.3;
constexpr double kD65x = 0.3127, kD65y = 0.3290;

using Mat3 = std::array<double, 9>;  // row-major

Mat3 Multiply(const Mat3& a, const Mat3& b) {
  Mat3 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      r[i * 3 + j] = a[i * 3] * b[j] + a[i * 3 + 1] * b[3 + j] + a[i * 3 + 2] * b[6 + j];
  return r;
}

bool Invert(const Mat3& m, Mat3& inv) {
  const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                     m[2] * (m[3] * m[7] - m[4] * m[6]);
  if (!std::isfinite(det) || std::fabs(det) < 1e-9) return false;
  const double d = 1.0 / det;
  inv = {(m[4] * m[8] - m[5] * m[7]) * d, (m[2] * m[7] - m[1] * m[8]) * d,
         (m[1] * m[5] - m[2] * m[4]) * d, (m[5] * m[6] - m[3] * m[8]) * d,
         (m[0] * m[8] - m[2] * m[6]) * d, (m[2] * m[3] - m[0] * m[5]) * d,
         (m[3] * m[7] - m[4] * m[6]) * d, (m[1] * m[6] - m[0] * m[7]) * d,
         (m[0] * m[4] - m[1] * m[3]) * d};
  return true;
}

// RGB -> XYZ of a display with these primaries whose RGB (1, 1, 1) is the
// white (wx, wy) at luminance 1.
bool RgbToXyz(double rx, double ry, double gx, double gy, double bx, double by, double wx,
              double wy, Mat3& out) {
  const Mat3 p = {rx / ry, gx / gy, bx / by, 1.0, 1.0, 1.0,
                  (1 - rx - ry) / ry, (1 - gx - gy) / gy, (1 - bx - by) / by};
  Mat3 inv;
  if (!Invert(p, inv)) return false;
  const double w[3] = {wx / wy, 1.0, (1 - wx - wy) / wy};
  double s[3];
  for (int i = 0; i < 3; ++i) s[i] = inv[i * 3] * w[0] + inv[i * 3 + 1] * w[1] + inv[i * 3 + 2] * w[2];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out[i * 3 + j] = p[i * 3 + j] * s[j];
  return true;
}

// Chromaticity of daylight of a correlated colour temperature (CIE daylight
// locus, defined for 4000 K to 25000 K; temperatures outside are clamped).
void DaylightWhite(double kelvin, double& x, double& y) {
  const double t = std::clamp(kelvin, 4000.0, 25000.0);
  const double t2 = t * t, t3 = t2 * t;
  if (t <= 7000.0)
    x = -4.6070e9 / t3 + 2.9678e6 / t2 + 0.09911e3 / t + 0.244063;
  else
    x = -2.0064e9 / t3 + 1.9018e6 / t2 + 0.24748e3 / t + 0.237040;
  y = -3.0 * x * x + 2.870 * x - 0.275;
}

bool ValidChroma(double x, double y) {
  return std::isfinite(x) && std::isfinite(y) && x >= 0.0 && y > 0.0 && x + y < 1.0;
}

bool ValidFactor(double f) { return std::isfinite(f) && f > 0.0 && f <= 64.0; }

bool ValidFactors(const Factors& f) {
  return ValidFactor(f.red) && ValidFactor(f.green) && ValidFactor(f.blue);
}

// Camera RGB (linear) -> monitor RGB (linear), normalised so that the
// largest channel of white is 1.
Status CorrectionMatrix(const MonitorColour& m, Mat3& out) {
  if (!ValidChroma(m.redX, m.redY) || !ValidChroma(m.greenX, m.greenY) ||
      !ValidChroma(m.blueX, m.blueY))
    return Status::BadMonitor;
  if (!std::isfinite(m.gamma) || m.gamma < 0.05 || m.gamma > 20.0) return Status::BadMonitor;
  if (!std::isfinite(m.whiteTemp) || m.whiteTemp <= 0.0) return Status::BadMonitor;
  Mat3 camera, monitor, monitorInv;
  if (!RgbToXyz(0.64, 0.33, 0.30, 0.60, 0.15, 0.06, kD65x, kD65y, camera)) return Status::BadMonitor;
  double wx, wy;
  DaylightWhite(m.whiteTemp, wx, wy);
  if (!RgbToXyz(m.redX, m.redY, m.greenX, m.greenY, m.blueX, m.blueY, wx, wy, monitor) ||
      !Invert(monitor, monitorInv))
    return Status::BadMonitor;
  Mat3 c = Multiply(monitorInv, camera);
  double peak = 0.0;
  for (int i = 0; i < 3; ++i) peak = std::max(peak, c[i * 3] + c[i * 3 + 1] + c[i * 3 + 2]);
  if (!std::isfinite(peak) || peak <= 1e-6) return Status::BadMonitor;
  for (double& v : c) v /= peak;
  out = c;
  return Status::Ok;
}

const float* CameraLinear() {
  static const std::array<float, 256> table = [] {
    std::array<float, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = static_cast<float>(std::pow(i / 255.0, kCameraGamma));
    return t;
  }();
  return table.data();
}

Status BuildPipeline(const Processing& p, const Factors& gains, Pipeline& out) {
  Mat3 c;
  Status status = CorrectionMatrix(p.monitor, c);
  if (status != Status::Ok) return status;
  const double g[3] = {gains.red, gains.green, gains.blue};
  Mat3 m;
  double largest = 0.0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      m[i * 3 + j] = c[i * 3 + j] * g[j];
      largest = std::max(largest, std::fabs(m[i * 3 + j]));
    }
  const float* lin = CameraLinear();
  const double inv = 1.0 / p.monitor.gamma;
  out.diagonal = true;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (i != j && std::fabs(m[i * 3 + j]) > 1e-9 * largest) out.diagonal = false;
  if (out.diagonal) {
    for (int ch = 0; ch < 3; ++ch)
      for (int v = 0; v < 256; ++v) {
        const double x = std::clamp(m[ch * 4] * lin[v], 0.0, 1.0);
        out.direct[ch][v] = static_cast<uint8_t>(std::lround(255.0 * std::pow(x, inv)));
      }
    return Status::Ok;
  }
  const double top = kEncodeSize - 1;
  for (int j = 0; j < 3; ++j)
    for (int v = 0; v < 256; ++v) {
      Lanes t = {0, 0, 0, 0};
      for (int i = 0; i < 3; ++i)
        t[i] = static_cast<int32_t>(std::lround(m[i * 3 + j] * lin[v] * top * (1 << kTableShift)));
      out.terms[j][v] = t;
    }
  // encode[i] = round(255 * (i / top)^(1 / gamma)), filled level by level:
  // level k starts where (i / top) reaches ((k - 0.5) / 255)^gamma.
  out.encode.resize(kEncodeSize);
  int from = 0;
  for (int k = 0; k < 256; ++k) {
    int to = kEncodeSize;  // first index of level k + 1
    if (k < 255) {
      const double edge = std::pow((k + 0.5) / 255.0, p.monitor.gamma) * top;
      to = std::clamp(static_cast<int>(std::ceil(edge)), from, kEncodeSize);
    }
    std::memset(out.encode.data() + from, k, static_cast<size_t>(to - from));
    from = to;
  }
  return Status::Ok;
}

using RenderFn = void (*)(const uint8_t*, int, int, int, int, const Pipeline&, int, uint8_t*, size_t);

// The render loop for this pipeline: colour or grey, matrix or per-channel
// tables.
RenderFn ChooseRender(const Pipeline& pipe, int bpp) {
  return detail::Loops().render[bpp == 3 ? 1 : 0][pipe.diagonal ? 1 : 0];
}

// ---- Scaling ----

// Source taps of each output coordinate along one axis, with weights in
// 1/65536 that sum to exactly 65536. Integer arithmetic only, so that every
// compiler and floating-point unit makes the same pixels.
struct Axis {
  std::vector<int> first;
  std::vector<int> count;
  std::vector<uint32_t> weights;  // count[i] weights per output i, concatenated
  std::vector<size_t> start;      // index into weights
};

constexpr uint32_t kOne = 1u << 16;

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

// A picture's pixels without their owner: rows of width * 3 bytes, red,
// green, blue.
struct View {
  const uint8_t* rgb;
  int width, height;
};

View Of(const Image& image) { return {image.rgb.data(), image.width, image.height}; }

// The whole factor k when shrinking w x h to width x height is a k x k box
// mean, else 0.
int BoxFactor(int w, int h, int width, int height) {
  if (width < w && w % width == 0 && h % height == 0 && w / width == h / height && w / width <= 64)
    return w / width;
  return 0;
}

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

// Resampling in two passes, row by row as the source rows come: each
// source row is filtered along x into a ring of rows in 1/256 units (16 bits
// hold 255 * 256), and each output row is the weighted sum of its source
// rows along y, made once its last source row is in. The sums are exactly
// those of the two passes over whole pictures.
class Resampler {
 public:
  Resampler(int srcW, int srcH, int dstW, int dstH) : dstW_(dstW), dstH_(dstH) {
    BuildAxis(srcW, dstW, ax_);
    BuildAxis(srcH, dstH, ay_);
    // The weights of the outputs of at most two taps along x, in the form
    // of the vector loop (a single tap has 65536 and 0).
    pairs_.assign(static_cast<size_t>(dstW) * 16, 0);
    for (int x = 0; x < dstW; ++x) {
      if (ax_.count[x] > 2) continue;
      const uint32_t w0 = ax_.weights[ax_.start[x]], w1 = ax_.count[x] == 2 ? ax_.weights[ax_.start[x] + 1] : 0;
      int16_t* p = pairs_.data() + static_cast<size_t>(x) * 16;
      for (int c = 0; c < 3; ++c) {
        p[2 * c] = static_cast<int16_t>(w0 & 255);
        p[2 * c + 1] = static_cast<int16_t>(w1 & 255);
        p[8 + 2 * c] = static_cast<int16_t>(w0 >> 8);
        p[8 + 2 * c + 1] = static_cast<int16_t>(w1 >> 8);
      }
    }
    int most = 1;
    for (int c : ay_.count) most = std::max(most, c);
    ringRows_ = most + 1;
    ring_.resize(static_cast<size_t>(ringRows_) * dstW * 3);
  }
  int made() const { return made_; }
  // Takes the next source row (rows come in order, each once); rowOut(y)
  // tells where output row y goes. Returns the output rows finished so far.
  template <typename RowOut>
  int AddRow(const uint8_t* row, RowOut&& rowOut) {
    const detail::PixelLoops& loops = detail::Loops();
    const int y = fed_++;
    loops.resampleRow(row, ax_.first.data(), ax_.count.data(), ax_.weights.data(), ax_.start.data(),
                      pairs_.data(), dstW_, Slot(y));
    const size_t n = static_cast<size_t>(dstW_) * 3;
    while (made_ < dstH_ && ay_.first[made_] + ay_.count[made_] <= fed_) {
      const uint16_t* rows[kMaxTaps];
      const int count = ay_.count[made_];
      const uint32_t* w = ay_.weights.data() + ay_.start[made_];
      if (count <= kMaxTaps) {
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
  uint16_t* Slot(int y) { return ring_.data() + static_cast<size_t>(y % ringRows_) * dstW_ * 3; }
  Axis ax_, ay_;
  int dstW_, dstH_;
  int ringRows_ = 2;
  std::vector<uint16_t> ring_;
  std::vector<int16_t> pairs_;
  int fed_ = 0, made_ = 0;
};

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

}  // namespace

Status Resize(const Image& src, int width, int height, Image& out) {
  if (!src.IsValid() || width <= 0 || height <= 0) return Status::InvalidArgument;
  if (width > kMaxDimension || height > kMaxDimension) return Status::TooLarge;
  try {
    if (width == src.width && height == src.height) {
      out = src;
      return Status::Ok;
    }
    return ResizeImpl(Of(src), width, height, out);
  } catch (const std::bad_alloc&) {
    return Status::OutOfMemory;
  }
}

namespace {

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
  void AddRow(const uint8_t* line) {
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
  Factors Result() const {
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

 private:
  struct Bin {
    uint32_t count = 0;
    double sum[3] = {};
  };
  int width_, r_, g_, b_, step_ = 1;
  std::array<Bin, 256> bins_{};
  size_t total_ = 0;
};

// Checks a request and works out the output layout and the fixed gains
// (mode 0 leaves them to the caller's estimate).
struct Request {
  int outW = 0, outH = 0, bpp = 3;
  size_t rowBytes = 0, minRow = 0;
  Factors gains;
};

Status Check(const WhiteBalanceSets& sets, const Processing& p, int windowWidth, int windowHeight,
             size_t outSize, size_t rowBytes, Request& q) {
  if (windowWidth <= 0 || windowHeight <= 0 || p.rotation < 0 || p.rotation > 3 ||
      p.whiteBalanceMode < kWhiteBalanceAuto || p.whiteBalanceMode > kWhiteBalanceCustom)
    return Status::InvalidArgument;
  if (windowWidth > kMaxDimension || windowHeight > kMaxDimension) return Status::TooLarge;
  OutputSize(windowWidth, windowHeight, p.rotation, q.outW, q.outH);
  q.bpp = p.colour ? 3 : 1;
  q.minRow = static_cast<size_t>(q.outW) * q.bpp;
  q.rowBytes = rowBytes ? rowBytes : BitmapRowBytes(q.outW, q.bpp * 8);
  if (q.rowBytes < q.minRow) return Status::InvalidArgument;
  if (outSize / q.rowBytes < static_cast<size_t>(q.outH)) return Status::BufferTooSmall;
  switch (p.whiteBalanceMode) {
    case kWhiteBalanceDaylight: q.gains = sets.daylight; break;
    case kWhiteBalanceTungsten: q.gains = sets.tungsten; break;
    case kWhiteBalanceFluorescent: q.gains = sets.fluorescent; break;
    case kWhiteBalanceCustom: q.gains = p.custom; break;
    default: break;  // none: (1, 1, 1); auto: estimated by the caller
  }
  if (!ValidFactors(q.gains)) return Status::InvalidArgument;
  return Status::Ok;
}

void ClearPadding(const Request& q, uint8_t* out) {
  if (q.rowBytes > q.minRow)
    for (int y = 0; y < q.outH; ++y) std::memset(out + q.rowBytes * y + q.minRow, 0, q.rowBytes - q.minRow);
}

using MapFn = void (*)(const Pipeline&, uint8_t*, size_t);

bool SameTable(const uint8_t* t) {
  for (int v = 0; v < 256; ++v)
    if (t[v] != v) return false;
  return true;
}

// The loop for this pipeline's identity channels; null when all three are.
MapFn ChooseDiagonal(const detail::PixelLoops& loops, const Pipeline& pipe) {
  const int mask = (SameTable(pipe.direct[2]) ? 4 : 0) | (SameTable(pipe.direct[1]) ? 2 : 0) |
                   (SameTable(pipe.direct[0]) ? 1 : 0);
  return loops.mapDiagonal[mask];
}

// A per-channel table in a form for 16-bit vector lanes: when the monitor's
// gamma is the camera's, the table is nearly v * gain^(1 / gamma), and often
// exactly t[v] == min(255, min(65535, ((v * 256 * k) >> 16) + b) >> shift)
// for every v with some 16-bit k and b (shift 5 to 8: the larger, the finer
// the slope, up to 256 / 2^shift). Fit searches k near the table's slope and
// takes b from the intersection of the ranges each of the 256 values allows,
// then checks all 256 values against the formula; a table that no k fits
// keeps its table loop. The formula is what the vector loop computes
// (multiply-high, saturating add, shift, saturating pack), so an accepted
// form gives the table's bytes exactly.
// (Without SSE2 the tables serve alone.)
inline int LinearValue(int v, uint32_t k, uint32_t b, int shift) {
  const uint32_t high = (static_cast<uint32_t>(v) * 256 * k) >> 16;
  return static_cast<int>(std::min<uint32_t>(255, std::min<uint32_t>(65535, high + b) >> shift));
}

bool FitLinear(const uint8_t* t, int shift, LinearForm& form) {
  int top = 255;  // the largest v whose value is below 255
  while (top > 0 && t[top] == 255) --top;
  const double slope = top > 0 ? t[top] / static_cast<double>(top) : 1.0;
  const long unit = 1L << shift, centre = std::lround(slope * 256.0 * static_cast<double>(unit));
  for (int d = 0; d <= 256; ++d) {
    const long k = centre + ((d & 1) ? -(d + 1) / 2 : d / 2);
    if (k <= 0 || k > 65535) continue;
    long lo = 0, hi = 65535;
    for (int v = 0; v < 256 && lo <= hi; ++v) {
      const long high = (static_cast<long>(v) * 256 * k) >> 16;
      lo = std::max(lo, t[v] * unit - high);
      if (t[v] < 255) hi = std::min(hi, t[v] * unit + unit - 1 - high);
    }
    if (lo > hi) continue;
    bool exact = true;
    for (int v = 0; v < 256 && exact; ++v) exact = LinearValue(v, k, lo, shift) == t[v];
    if (!exact) continue;
    form.k = static_cast<uint16_t>(k);
    form.b = static_cast<uint16_t>(lo);
    return true;
  }
  return false;
}

// The finest shift at which all three tables (blue, green, red) fit, or 0.
int FitLinear3(const Pipeline& pipe, LinearForm (&form)[3]) {
  for (int shift = 8; shift >= 5; --shift)
    if (FitLinear(pipe.direct[2], shift, form[0]) && FitLinear(pipe.direct[1], shift, form[1]) &&
        FitLinear(pipe.direct[0], shift, form[2]))
      return shift;
  return 0;
}

// The pipeline applied in place to picture rows that already hold blue,
// green, red pixels; with reverse set, each row's pixels also change ends
// (a half turn, with rows stored top-down).
struct InPlace {
  const Pipeline* pipe;
  uint8_t* const* rows;
  int width;
  bool reverse;
  const detail::PixelLoops* loops = &detail::Loops();
  MapFn diagonal = nullptr;  // the diagonal loop; null: nothing to map
  int shift = 0;             // the vector loop serves all three channels (0: no)
  LinearForm form[3] = {};   // blue, green, red

  void Prepare() {
    diagonal = pipe->diagonal ? ChooseDiagonal(*loops, *pipe) : nullptr;
    shift = diagonal && loops->mapLinear ? FitLinear3(*pipe, form) : 0;
  }

  static void MapRows(void* context, int first, int count) {
    const InPlace& m = *static_cast<const InPlace*>(context);
    const int w = m.width;
    for (int y = first; y < first + count; ++y) {
      uint8_t* row = m.rows[y];
      if (m.reverse) m.loops->reversePixels(row, w);
      if (!m.pipe->diagonal)
        m.loops->mapMatrix(*m.pipe, row, static_cast<size_t>(w));
      else if (m.diagonal) {
        size_t done = 0;
        if (m.shift) done = m.loops->mapLinear(m.form, m.shift, row, static_cast<size_t>(w));
        m.diagonal(*m.pipe, row + done * 3, static_cast<size_t>(w) - done);
      }
      // else every table is the identity: the decoded rows are the answer
    }
  }
};

}  // namespace

Factors EstimateWhiteBalance(const Image& src) {
  if (!src.IsValid()) return Factors{};
  const size_t stride = static_cast<size_t>(src.width) * 3;
  WhiteEstimate estimate(src.width, src.height, 0, 1, 2);
  for (int y = 0; y < src.height; ++y)
    if (estimate.Wants(y)) estimate.AddRow(src.rgb.data() + stride * y);
  return estimate.Result();
}

Status Process(const Image& src, const WhiteBalanceSets& sets, const Processing& p,
               int windowWidth, int windowHeight, uint8_t* out, size_t outSize,
               size_t rowBytes, ProcessResult* result) {
  if (!src.IsValid() || out == nullptr) return Status::InvalidArgument;
  Request q;
  Status status = Check(sets, p, windowWidth, windowHeight, outSize, rowBytes, q);
  if (status != Status::Ok) return status;
  try {
    Image scaled;
    const Image* picture = &src;
    if (src.width != windowWidth || src.height != windowHeight) {
      status = ResizeImpl(Of(src), windowWidth, windowHeight, scaled);
      if (status != Status::Ok) return status;
      picture = &scaled;
    }
    if (p.whiteBalanceMode == kWhiteBalanceAuto) q.gains = EstimateWhiteBalance(*picture);
    auto pipe = std::make_unique<Pipeline>();
    status = BuildPipeline(p, q.gains, *pipe);
    if (status != Status::Ok) return status;
    ChooseRender(*pipe, q.bpp)(picture->rgb.data(), picture->width, picture->height, 0, picture->height, *pipe,
                               p.rotation, out, q.rowBytes);
    ClearPadding(q, out);
    if (result) *result = {q.outW, q.outH, q.rowBytes, q.gains};
    return Status::Ok;
  } catch (const std::bad_alloc&) {
    return Status::OutOfMemory;
  }
}

bool CanDecodeInPlace(int width, int height, const Processing& p, int windowWidth, int windowHeight) {
  return width == windowWidth && height == windowHeight && p.colour && (p.rotation == 0 || p.rotation == 2);
}

namespace {

// Decodes blue, green, red rows of w x h pixels into rows[] and applies the
// pipeline to them there (with reverse, each row's pixels also change ends);
// q.gains is the estimate in mode 0.
Status DecodeMapped(const uint8_t* data, size_t size, const Processing& p, int w, int h, uint8_t* const* rows,
                    bool reverse, Request& q) {
  auto pipe = std::make_unique<Pipeline>();
  InPlace map{pipe.get(), rows, w, reverse};
  Status status;
  if (p.whiteBalanceMode == kWhiteBalanceAuto) {
    // The gains depend on the whole picture: decode while sampling the
    // rows as they come, estimate, then map.
    struct Sampler {
      WhiteEstimate estimate;
      uint8_t* const* rows;
      static void Take(void* context, int first, int count) {
        auto& self = *static_cast<Sampler*>(context);
        for (int y = first; y < first + count; ++y)
          if (self.estimate.Wants(y)) self.estimate.AddRow(self.rows[y]);
      }
    };
    auto sampler = std::make_unique<Sampler>(Sampler{WhiteEstimate(w, h, 2, 1, 0), rows});
    status = detail::DecodeJpegRows(data, size, true, rows, w, h, &Sampler::Take, sampler.get());
    if (status != Status::Ok) return status;
    q.gains = sampler->estimate.Result();
    status = BuildPipeline(p, q.gains, *pipe);
    if (status != Status::Ok) return status;
    map.Prepare();
    InPlace::MapRows(&map, 0, h);
    return Status::Ok;
  }
  // Gains known before: each batch of rows is mapped while libjpeg's output
  // is still in the cache.
  status = BuildPipeline(p, q.gains, *pipe);
  if (status != Status::Ok) return status;
  map.Prepare();
  return detail::DecodeJpegRows(data, size, true, rows, w, h, &InPlace::MapRows, &map);
}

}  // namespace

Status DecodeJpegInPlace(const uint8_t* data, size_t size, const WhiteBalanceSets& sets, const Processing& p,
                         int windowWidth, int windowHeight, uint8_t* out, size_t outSize, size_t rowBytes,
                         ProcessResult* result) {
  if (out == nullptr) return Status::InvalidArgument;
  Request q;
  Status status = Check(sets, p, windowWidth, windowHeight, outSize, rowBytes, q);
  if (status != Status::Ok) return status;
  int w = 0, h = 0;
  status = ReadJpegSize(data, size, w, h);
  if (status != Status::Ok) return status;
  if (!CanDecodeInPlace(w, h, p, windowWidth, windowHeight)) return Status::InvalidArgument;
  try {
    // Rotation 0: picture row y is bitmap row h - 1 - y. Rotation 2: bitmap
    // row y, with the pixels of each row reversed afterwards.
    std::vector<uint8_t*> rows(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
      rows[y] = out + q.rowBytes * static_cast<size_t>(p.rotation == 0 ? h - 1 - y : y);
    status = DecodeMapped(data, size, p, w, h, rows.data(), p.rotation == 2, q);
    if (status != Status::Ok) return status;
    ClearPadding(q, out);
    if (result) *result = {q.outW, q.outH, q.rowBytes, q.gains};
    return Status::Ok;
  } catch (const std::bad_alloc&) {
    return Status::OutOfMemory;
  }
}

namespace {

// Decoding for the requests the in-place path cannot serve (scaling, quarter
// turns, grey): libjpeg's rows go to a buffer of the picture (never cleared
// first) or, for a k x k box shrink, to a ring of 32 rows that is folded
// into the scaled picture as it comes. White balance samples the picture
// that Process would sample, top-down; with the gains known before, the
// rows are rendered batch by batch while they are still in the cache.
struct Streamed {
  const Request* q;
  const Processing* p;
  const Pipeline* pipe;
  RenderFn render = nullptr;     // null until the gains are known
  uint8_t* out = nullptr;
  int k = 0;                     // box factor, 0: rows kept whole
  uint8_t* picture = nullptr;    // the picture Process renders: w x h, or scaled
  int pw = 0, ph = 0;
  uint8_t* const* rows = nullptr;  // decoded rows (into picture, or the ring)
  std::vector<uint32_t> acc;     // box sums of the scaled row being made (k > 4)
  int made = 0;                  // scaled rows finished
  int rendered = 0;              // picture rows rendered
  WhiteEstimate* estimate = nullptr;  // sampling while decoding (auto)
  Resampler* resampler = nullptr;     // scaling by other than a whole factor

  // Scaled colour rows upright or turned a half are made straight in their
  // bitmap rows (no copy of the scaled picture is held): sampled there for
  // the estimate, turned to blue, green, red, and mapped by the in-place
  // loops (the tables that render uses, in vector lanes where they fit) as
  // they come when the gains are known, else all at the end. Other outputs
  // are rendered pixel by pixel from the picture.
  bool direct = false;
  std::unique_ptr<InPlace> rowMap;
  std::vector<uint8_t*> outRows;
  void MakeDirect() {
    direct = true;
    outRows.resize(static_cast<size_t>(ph));
    for (int y = 0; y < ph; ++y) outRows[y] = out + q->rowBytes * static_cast<size_t>(p->rotation == 0 ? ph - 1 - y : y);
    rowMap = std::make_unique<InPlace>(InPlace{pipe, outRows.data(), pw, p->rotation == 2});
  }
  uint8_t* Row(int row) { return direct ? outRows[row] : picture + static_cast<size_t>(row) * pw * 3; }

  void Finish(int row) {
    if (estimate && estimate->Wants(row)) estimate->AddRow(Row(row));
    if (direct) {
      rowMap->loops->swapRow(outRows[row], outRows[row], pw);
      if (render) InPlace::MapRows(rowMap.get(), row, 1);
    }
  }
  void Ready(RenderFn fn) {
    render = fn;
    if (direct) rowMap->Prepare();
  }
  void RenderUpTo(int end) {
    if (!render || end <= rendered || direct) return;
    render(picture, pw, ph, rendered, end, *pipe, p->rotation, out, q->rowBytes);
    rendered = end;
  }
  // A factor known when compiling (2 to 4): each K-th row finishes a scaled
  // row from the K rows still in the ring, and the division by the area
  // becomes a multiply.
  template <int K>
  void Fold(int first, int count) {
    const auto fold = detail::Loops().foldBox;
    for (int y = first; y < first + count; ++y) {
      if ((y + 1) % K != 0) continue;
      const uint8_t* src[K];
      for (int j = 0; j < K; ++j) src[j] = rows[y - K + 1 + j];
      fold(src, K, static_cast<size_t>(pw), Row(made));
      Finish(made++);
    }
  }

  // Any other factor: rows are added to the box sums as they come.
  void FoldAny(int first, int count) {
    const int kk = k, pixels = pw;
    const uint32_t area = static_cast<uint32_t>(kk * kk), half = area / 2;
    uint32_t* const sums = acc.data();
    for (int y = first; y < first + count; ++y) {
      const uint8_t* s = rows[y];
      uint32_t* a = sums;
      for (int x = 0; x < pixels; ++x, a += 3)
        for (int i = 0; i < kk; ++i, s += 3) {
          a[0] += s[0];
          a[1] += s[1];
          a[2] += s[2];
        }
      if ((y + 1) % kk == 0) {
        uint8_t* d = Row(made);
        const size_t n = static_cast<size_t>(pixels) * 3;
        for (size_t i = 0; i < n; ++i) {
          d[i] = static_cast<uint8_t>((sums[i] + half) / area);
          sums[i] = 0;
        }
        Finish(made++);
      }
    }
  }

  static void Rows(void* context, int first, int count) {
    auto& self = *static_cast<Streamed*>(context);
    if (self.resampler) {
      for (int y = first; y < first + count; ++y) {
        const int before = self.resampler->made();
        const int made = self.resampler->AddRow(self.rows[y], [&](int row) { return self.Row(row); });
        for (int row = before; row < made; ++row) self.Finish(row);
      }
      self.RenderUpTo(self.resampler->made());
      return;
    }
    if (self.k == 0) {
      for (int y = first; y < first + count; ++y) self.Finish(y);
      self.RenderUpTo(first + count);
      return;
    }
    switch (self.k) {
      case 2: self.Fold<2>(first, count); break;
      case 3: self.Fold<3>(first, count); break;
      case 4: self.Fold<4>(first, count); break;
      default: self.FoldAny(first, count); break;
    }
    self.RenderUpTo(self.made);
  }
};

// A quarter turn of a colour picture of the window's size: rows decoded as
// blue, green, red into a ring of 32 rows and turned batch by batch into
// their columns of out, so that no copy of the picture is held. With the
// gains known before, each batch is mapped in the ring first; in mode 0 the
// rows are sampled as they come and the turned picture is mapped in place
// afterwards (the mapping is per pixel: where a pixel stands changes nothing).
Status DecodeQuarter(const uint8_t* data, size_t size, const Processing& p, int w, int h, Request& q,
                     uint8_t* out) {
  const size_t rowLen = static_cast<size_t>(w) * 3;
  std::unique_ptr<uint8_t[]> ring(new uint8_t[rowLen * 32]);
  std::vector<uint8_t*> rows(static_cast<size_t>(h));
  for (int y = 0; y < h; ++y) rows[y] = ring.get() + rowLen * static_cast<size_t>(y % 32);
  auto pipe = std::make_unique<Pipeline>();
  const bool autoMode = p.whiteBalanceMode == kWhiteBalanceAuto;
  struct Band {
    InPlace* map;             // null in mode 0
    WhiteEstimate* estimate;  // mode 0 only
    uint8_t* const* rows;
    int w, h, rotation;
    uint8_t* out;
    size_t stride;
    int pending = 0;  // the first row not yet turned
    // libjpeg hands over a few rows a call: they are turned 16 or more at a
    // time (each bitmap row then gets 48 bytes or more at once), which the
    // ring's 32 rows hold with the next call's rows.
    static void Take(void* context, int first, int count) {
      Band& b = *static_cast<Band*>(context);
      if (b.estimate)
        for (int y = first; y < first + count; ++y)
          if (b.estimate->Wants(y)) b.estimate->AddRow(b.rows[y]);
      if (b.map) InPlace::MapRows(b.map, first, count);
      const int end = first + count;
      if (end - b.pending >= 16 || end == b.h) {
        detail::Loops().turnBand(b.rows, b.w, b.h, b.pending, end - b.pending, b.rotation, b.out, b.stride);
        b.pending = end;
      }
    }
  };
  InPlace map{pipe.get(), rows.data(), w, false};
  std::unique_ptr<WhiteEstimate> estimate;
  Status status;
  if (autoMode) {
    estimate = std::make_unique<WhiteEstimate>(w, h, 2, 1, 0);
  } else {
    status = BuildPipeline(p, q.gains, *pipe);
    if (status != Status::Ok) return status;
    map.Prepare();
  }
  Band band{autoMode ? nullptr : &map, estimate.get(), rows.data(), w, h, p.rotation, out, q.rowBytes};
  status = detail::DecodeJpegRows(data, size, true, rows.data(), w, h, &Band::Take, &band);
  if (status != Status::Ok || !autoMode) return status;
  q.gains = estimate->Result();
  status = BuildPipeline(p, q.gains, *pipe);
  if (status != Status::Ok) return status;
  // The turned picture: w rows of h pixels.
  std::vector<uint8_t*> outRows(static_cast<size_t>(w));
  for (int y = 0; y < w; ++y) outRows[y] = out + q.rowBytes * static_cast<size_t>(y);
  InPlace turned{pipe.get(), outRows.data(), h, false};
  turned.Prepare();
  InPlace::MapRows(&turned, 0, w);
  return Status::Ok;
}

Status DecodeStreamed(const uint8_t* data, size_t size, const Processing& p, int w, int h, Request& q,
                      uint8_t* out) {
  const bool autoMode = p.whiteBalanceMode == kWhiteBalanceAuto;
  const int winW = p.rotation % 2 ? q.outH : q.outW, winH = p.rotation % 2 ? q.outW : q.outH;
  const bool resized = w != winW || h != winH;
  if (!resized && q.bpp == 3 && p.rotation % 2 == 1) return DecodeQuarter(data, size, p, w, h, q, out);
  const int k = resized ? BoxFactor(w, h, winW, winH) : 0;
  auto pipe = std::make_unique<Pipeline>();
  Streamed st;
  st.q = &q;
  st.p = &p;
  st.pipe = pipe.get();
  st.out = out;
  st.k = k;
  if (!autoMode) {
    const Status status = BuildPipeline(p, q.gains, *pipe);
    if (status != Status::Ok) return status;
  }
  const size_t rowLen = static_cast<size_t>(w) * 3;
  std::unique_ptr<uint8_t[]> decoded, ring, small;
  std::unique_ptr<Resampler> resampler;
  std::vector<uint8_t*> rows(static_cast<size_t>(h));
  if (resized) {
    st.pw = k ? w / k : winW;
    st.ph = k ? h / k : winH;
    if (q.bpp == 3 && p.rotation % 2 == 0)
      st.MakeDirect();
    else
      small.reset(new uint8_t[static_cast<size_t>(st.pw) * st.ph * 3]);
    // libjpeg writes at most 16 rows a call; the 32 rows of the ring keep
    // the last k - 1 rows of the previous call too (k <= 4 folds from the
    // ring; larger factors add each row to sums as it comes, and so does
    // the resampler, into rows of its own).
    ring.reset(new uint8_t[rowLen * 32]);
    for (int y = 0; y < h; ++y) rows[y] = ring.get() + rowLen * static_cast<size_t>(y % 32);
    if (k > 4) st.acc.assign(static_cast<size_t>(st.pw) * 3, 0u);
    if (!k) {
      resampler = std::make_unique<Resampler>(w, h, winW, winH);
      st.resampler = resampler.get();
    }
    st.picture = small.get();
  } else {
    decoded.reset(new uint8_t[rowLen * static_cast<size_t>(h)]);
    for (int y = 0; y < h; ++y) rows[y] = decoded.get() + rowLen * static_cast<size_t>(y);
    st.pw = w;
    st.ph = h;
    st.picture = decoded.get();
  }
  st.rows = rows.data();
  // The picture to render comes out of the decoding row by row: sampled for
  // the estimate as it comes, or rendered as it comes when the gains are known.
  std::unique_ptr<WhiteEstimate> estimate;
  if (autoMode) {
    estimate = std::make_unique<WhiteEstimate>(st.pw, st.ph, 0, 1, 2);
    st.estimate = estimate.get();
  } else {
    st.Ready(ChooseRender(*pipe, q.bpp));
  }
  Status status = detail::DecodeJpegRows(data, size, false, rows.data(), w, h, &Streamed::Rows, &st);
  if (status != Status::Ok) return status;
  if (autoMode) {
    q.gains = estimate->Result();
    status = BuildPipeline(p, q.gains, *pipe);
    if (status != Status::Ok) return status;
    st.Ready(ChooseRender(*pipe, q.bpp));
    if (st.direct)
      InPlace::MapRows(st.rowMap.get(), 0, st.ph);
    else
      st.RenderUpTo(st.ph);
  }
  return Status::Ok;
}

}  // namespace

Status DecodeJpegAndProcess(const uint8_t* data, size_t size, const WhiteBalanceSets& sets, const Processing& p,
                            int windowWidth, int windowHeight, uint8_t* out, size_t outSize, size_t rowBytes,
                            ProcessResult* result) {
  if (out == nullptr) return Status::InvalidArgument;
  int w = 0, h = 0;
  Status status = ReadJpegSize(data, size, w, h);
  if (status != Status::Ok) return status;
  if (CanDecodeInPlace(w, h, p, windowWidth, windowHeight))
    return DecodeJpegInPlace(data, size, sets, p, windowWidth, windowHeight, out, outSize, rowBytes, result);
  Request q;
  status = Check(sets, p, windowWidth, windowHeight, outSize, rowBytes, q);
  if (status != Status::Ok) return status;
  try {
    status = DecodeStreamed(data, size, p, w, h, q, out);
    if (status != Status::Ok) return status;
    ClearPadding(q, out);
    if (result) *result = {q.outW, q.outH, q.rowBytes, q.gains};
    return Status::Ok;
  } catch (const std::bad_alloc&) {
    return Status::OutOfMemory;
  }
}

}  // namespace norrik::imaging
