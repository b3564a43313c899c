// The two helpers of the farlow benchmarks that time a piece of work against
// a reference in the same run: the wall time of one call in milliseconds, and
// the median of a series of such times.
#pragma once
#include <algorithm>
#include <chrono>
#include <vector>

namespace bench {

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

template <typename F>
double Millis(F&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace bench
