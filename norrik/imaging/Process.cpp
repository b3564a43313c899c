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

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>

namespace norrik::imaging {
namespace {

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

constexpr int kEncodeSize = 65536;

// Per-call tables of the colour pipeline.
struct Pipeline {
  float m[9];                      // camera linear -> monitor linear * (kEncodeSize - 1)
  std::vector<uint8_t> encode;     // monitor linear index -> monitor value
};

Status BuildPipeline(const Processing& p, const Factors& gains, Pipeline& out) {
  Mat3 c;
  Status status = CorrectionMatrix(p.monitor, c);
  if (status != Status::Ok) return status;
  const double g[3] = {gains.red, gains.green, gains.blue};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      out.m[i * 3 + j] = static_cast<float>(c[i * 3 + j] * g[j] * (kEncodeSize - 1));
  // encode[i] = round(255 * (i / top)^(1 / gamma)), filled level by level:
  // level k starts where (i / top) reaches ((k - 0.5) / 255)^gamma.
  out.encode.resize(kEncodeSize);
  const double top = kEncodeSize - 1;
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

// ---- Scaling ----

// Source taps of each output coordinate along one axis.
struct Axis {
  std::vector<int> first;
  std::vector<int> count;
  std::vector<float> weights;  // count[i] weights per output i, concatenated
  std::vector<size_t> start;   // index into weights
};

void BuildAxis(int srcN, int dstN, Axis& axis) {
  axis.first.resize(dstN);
  axis.count.resize(dstN);
  axis.start.resize(dstN);
  axis.weights.clear();
  const double scale = static_cast<double>(srcN) / dstN;
  for (int i = 0; i < dstN; ++i) {
    axis.start[i] = axis.weights.size();
    if (dstN < srcN) {
      // Area average over [i * scale, (i + 1) * scale).
      const double lo = i * scale, hi = (i + 1) * scale;
      const int a = static_cast<int>(std::floor(lo));
      const int b = std::min(srcN, static_cast<int>(std::ceil(hi)));
      axis.first[i] = a;
      axis.count[i] = b - a;
      for (int s = a; s < b; ++s) {
        const double cover = std::min<double>(hi, s + 1) - std::max<double>(lo, s);
        axis.weights.push_back(static_cast<float>(cover / scale));
      }
    } else {
      // Bilinear between the two nearest source centres.
      double pos = (i + 0.5) * scale - 0.5;
      pos = std::clamp(pos, 0.0, static_cast<double>(srcN - 1));
      const int a = std::min(static_cast<int>(pos), srcN - 1);
      const int b = std::min(a + 1, srcN - 1);
      const float t = static_cast<float>(pos - a);
      axis.first[i] = a;
      if (b == a) {
        axis.count[i] = 1;
        axis.weights.push_back(1.0f);
      } else {
        axis.count[i] = 2;
        axis.weights.push_back(1.0f - t);
        axis.weights.push_back(t);
      }
    }
  }
}

Status ResizeImpl(const Image& src, int width, int height, Image& out) {
  Axis ax, ay;
  BuildAxis(src.width, width, ax);
  BuildAxis(src.height, height, ay);
  // Horizontal pass into float rows, then the vertical pass.
  std::vector<float> h(static_cast<size_t>(src.height) * width * 3);
  for (int y = 0; y < src.height; ++y) {
    const uint8_t* row = src.rgb.data() + static_cast<size_t>(y) * src.width * 3;
    float* d = h.data() + static_cast<size_t>(y) * width * 3;
    for (int x = 0; x < width; ++x) {
      float r = 0, g = 0, b = 0;
      const float* w = ax.weights.data() + ax.start[x];
      const uint8_t* s = row + static_cast<size_t>(ax.first[x]) * 3;
      for (int k = 0; k < ax.count[x]; ++k, s += 3) {
        r += w[k] * s[0];
        g += w[k] * s[1];
        b += w[k] * s[2];
      }
      d[x * 3] = r;
      d[x * 3 + 1] = g;
      d[x * 3 + 2] = b;
    }
  }
  Image result;
  result.width = width;
  result.height = height;
  result.rgb.resize(static_cast<size_t>(width) * height * 3);
  std::vector<float> acc(static_cast<size_t>(width) * 3);
  for (int y = 0; y < height; ++y) {
    std::fill(acc.begin(), acc.end(), 0.0f);
    const float* w = ay.weights.data() + ay.start[y];
    for (int k = 0; k < ay.count[y]; ++k) {
      const float* s = h.data() + static_cast<size_t>(ay.first[y] + k) * width * 3;
      for (size_t i = 0; i < acc.size(); ++i) acc[i] += w[k] * s[i];
    }
    uint8_t* d = result.rgb.data() + static_cast<size_t>(y) * width * 3;
    for (size_t i = 0; i < acc.size(); ++i)
      d[i] = static_cast<uint8_t>(std::clamp(acc[i] + 0.5f, 0.0f, 255.0f));
  }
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
    return ResizeImpl(src, width, height, out);
  } catch (const std::bad_alloc&) {
    return Status::OutOfMemory;
  }
}

Factors EstimateWhiteBalance(const Image& src) {
  Factors none;
  if (!src.IsValid()) return none;
  // Look at about 64k samples; the scene's white is the mean of the brightest
  // twentieth of them that are not clipped, or of all of them (grey world)
  // when the picture has too few such samples.
  const size_t pixels = static_cast<size_t>(src.width) * src.height;
  const int step = std::max(1, static_cast<int>(std::sqrt(pixels / 65536.0)));
  const float* lin = CameraLinear();
  uint32_t histogram[256] = {};
  size_t total = 0;
  for (int y = 0; y < src.height; y += step) {
    const uint8_t* row = src.rgb.data() + static_cast<size_t>(y) * src.width * 3;
    for (int x = 0; x < src.width; x += step) {
      const uint8_t* s = row + static_cast<size_t>(x) * 3;
      if (s[0] >= 250 || s[1] >= 250 || s[2] >= 250) continue;
      ++histogram[(77 * s[0] + 150 * s[1] + 29 * s[2] + 128) >> 8];
      ++total;
    }
  }
  if (total == 0) return none;
  int threshold = 255;
  size_t above = 0;
  while (threshold > 0 && above + histogram[threshold] < total / 20 + 1) above += histogram[threshold--];
  double sum[3] = {}, sumAll[3] = {};
  size_t n = 0;
  for (int y = 0; y < src.height; y += step) {
    const uint8_t* row = src.rgb.data() + static_cast<size_t>(y) * src.width * 3;
    for (int x = 0; x < src.width; x += step) {
      const uint8_t* s = row + static_cast<size_t>(x) * 3;
      if (s[0] >= 250 || s[1] >= 250 || s[2] >= 250) continue;
      for (int c = 0; c < 3; ++c) sumAll[c] += lin[s[c]];
      if (((77 * s[0] + 150 * s[1] + 29 * s[2] + 128) >> 8) >= threshold) {
        for (int c = 0; c < 3; ++c) sum[c] += lin[s[c]];
        ++n;
      }
    }
  }
  const double* use = (n >= 16) ? sum : sumAll;
  if (use[0] <= 1e-9 || use[1] <= 1e-9 || use[2] <= 1e-9) return none;
  Factors f;
  f.red = std::clamp(use[1] / use[0], 0.25, 4.0);
  f.green = 1.0;
  f.blue = std::clamp(use[1] / use[2], 0.25, 4.0);
  return f;
}

Status Process(const Image& src, const WhiteBalanceSets& sets, const Processing& p,
               int windowWidth, int windowHeight, uint8_t* out, size_t outSize,
               size_t rowBytes, ProcessResult* result) {
  if (!src.IsValid() || out == nullptr) return Status::InvalidArgument;
  if (windowWidth <= 0 || windowHeight <= 0 || p.rotation < 0 || p.rotation > 3 ||
      p.whiteBalanceMode < kWhiteBalanceAuto || p.whiteBalanceMode > kWhiteBalanceCustom)
    return Status::InvalidArgument;
  if (windowWidth > kMaxDimension || windowHeight > kMaxDimension) return Status::TooLarge;
  int outW = 0, outH = 0;
  OutputSize(windowWidth, windowHeight, p.rotation, outW, outH);
  const int bpp = p.colour ? 3 : 1;
  const size_t minRow = static_cast<size_t>(outW) * bpp;
  if (rowBytes == 0) rowBytes = BitmapRowBytes(outW, bpp * 8);
  if (rowBytes < minRow) return Status::InvalidArgument;
  if (outSize / rowBytes < static_cast<size_t>(outH)) return Status::BufferTooSmall;

  Factors gains;
  switch (p.whiteBalanceMode) {
    case kWhiteBalanceDaylight: gains = sets.daylight; break;
    case kWhiteBalanceTungsten: gains = sets.tungsten; break;
    case kWhiteBalanceFluorescent: gains = sets.fluorescent; break;
    case kWhiteBalanceNone: break;
    case kWhiteBalanceCustom: gains = p.custom; break;
    default: break;  // auto: estimated below, from the scaled picture
  }
  if (!ValidFactors(gains)) return Status::InvalidArgument;

  try {
    Image scaled;
    const Image* picture = &src;
    if (src.width != windowWidth || src.height != windowHeight) {
      Status status = ResizeImpl(src, windowWidth, windowHeight, scaled);
      if (status != Status::Ok) return status;
      picture = &scaled;
    }
    if (p.whiteBalanceMode == kWhiteBalanceAuto) gains = EstimateWhiteBalance(*picture);

    Pipeline pipe;
    Status status = BuildPipeline(p, gains, pipe);
    if (status != Status::Ok) return status;

    const float* lin = CameraLinear();
    const uint8_t* enc = pipe.encode.data();
    const float* m = pipe.m;
    const int w = picture->width, h = picture->height;
    const ptrdiff_t stride = static_cast<ptrdiff_t>(rowBytes);
    constexpr float kTop = static_cast<float>(kEncodeSize - 1);
    for (int y = 0; y < h; ++y) {
      // Where source pixel (0, y) lands and how the destination moves with x
      // (rows in out are bottom-up).
      uint8_t* d;
      ptrdiff_t step;
      switch (p.rotation) {
        case 0: d = out + stride * (h - 1 - y); step = bpp; break;
        case 1: d = out + static_cast<ptrdiff_t>(y) * bpp; step = stride; break;
        case 2: d = out + stride * y + static_cast<ptrdiff_t>(w - 1) * bpp; step = -bpp; break;
        default: d = out + stride * (w - 1) + static_cast<ptrdiff_t>(h - 1 - y) * bpp; step = -stride; break;
      }
      const uint8_t* s = picture->rgb.data() + static_cast<size_t>(y) * w * 3;
      for (int x = 0; x < w; ++x, s += 3, d += step) {
        const float r = lin[s[0]], g = lin[s[1]], b = lin[s[2]];
        const float R = std::clamp(m[0] * r + m[1] * g + m[2] * b, 0.0f, kTop);
        const float G = std::clamp(m[3] * r + m[4] * g + m[5] * b, 0.0f, kTop);
        const float B = std::clamp(m[6] * r + m[7] * g + m[8] * b, 0.0f, kTop);
        const uint8_t er = enc[static_cast<int>(R + 0.5f)];
        const uint8_t eg = enc[static_cast<int>(G + 0.5f)];
        const uint8_t eb = enc[static_cast<int>(B + 0.5f)];
        if (bpp == 3) {
          d[0] = eb;
          d[1] = eg;
          d[2] = er;
        } else {
          d[0] = static_cast<uint8_t>((77 * er + 150 * eg + 29 * eb + 128) >> 8);
        }
      }
    }
    if (rowBytes > minRow)
      for (int y = 0; y < outH; ++y) std::memset(out + rowBytes * y + minRow, 0, rowBytes - minRow);
    if (result) {
      result->width = outW;
      result->height = outH;
      result->rowBytes = rowBytes;
      result->factors = gains;
    }
    return Status::Ok;
  } catch (const std::bad_alloc&) {
    return Status::OutOfMemory;
  }
}

}  // namespace norrik::imaging
