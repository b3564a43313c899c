// The colour pipeline: the camera records for the monitor of the factory
// settings: sRGB primaries, the D65 white and a pure power law of gamma 2.3.
// Processing takes each value to linear light, applies the white-balance
// gains, maps camera RGB to the monitor's RGB through CIE XYZ so that colours
// keep their chromaticity on a monitor with other phosphors or another white
// (the picture's white is shown as D65 white, scaled so that no channel of
// white exceeds full scale), and encodes for the monitor's gamma. This file
// builds the matrices and the tables the per-pixel loops read.
#include "norrik/imaging/ColourPipeline.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace norrik::imaging::detail {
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

}  // namespace

bool ValidFactors(const Factors& f) {
  return ValidFactor(f.red) && ValidFactor(f.green) && ValidFactor(f.blue);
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

}  // namespace norrik::imaging::detail
