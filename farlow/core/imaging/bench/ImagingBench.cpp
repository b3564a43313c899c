// Benchmark of the palette-display conversions: error diffusion of a
// 1280 x 960 picture and the quarter turns of an 80 x 60 thumbnail, each
// against a memcpy of the same bytes in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "farlow/core/imaging/Imaging.h"

namespace {

constexpr int kWidth = 1280, kHeight = 960;
constexpr int kThumbWidth = 80, kThumbHeight = 60;

// A smooth colour ramp with noise, in padded bottom-up rows.
std::vector<uint8_t> MakePicture(int width, int height) {
  const size_t stride = imaging::PaddedRowBytes(size_t(width) * 3);
  std::vector<uint8_t> p(stride * height);
  std::mt19937 random(1280);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* px = &p[y * stride + size_t(x) * 3];
      const int noise = int(random() % 17) - 8;
      px[0] = uint8_t(std::clamp(x * 255 / width + noise, 0, 255));
      px[1] = uint8_t(std::clamp(y * 255 / height + noise, 0, 255));
      px[2] = uint8_t(std::clamp((x + y) * 255 / (width + height) + noise, 0, 255));
    }
  return p;
}

const std::vector<uint8_t>& Picture() {
  static const std::vector<uint8_t> p = MakePicture(kWidth, kHeight);
  return p;
}
const std::vector<uint8_t>& Thumbnail() {
  static const std::vector<uint8_t> p = MakePicture(kThumbWidth, kThumbHeight);
  return p;
}

void BM_MemcpyPicture(benchmark::State& state) {
  const std::vector<uint8_t>& in = Picture();
  std::vector<uint8_t> out(in.size());
  for (auto _ : state) {
    std::memcpy(out.data(), in.data(), in.size());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.size()));
}
BENCHMARK(BM_MemcpyPicture)->Unit(benchmark::kMicrosecond);

void BM_DitherRgb(benchmark::State& state) {
  const std::vector<uint8_t>& in = Picture();
  std::vector<uint8_t> out(imaging::PaddedRowBytes(kWidth) * kHeight);
  for (auto _ : state) {
    if (!imaging::DitherRgb(in.data(), out.data(), kWidth, kHeight)) state.SkipWithError("DitherRgb failed");
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.size()));
}
BENCHMARK(BM_DitherRgb)->Unit(benchmark::kMicrosecond);

void BM_MemcpyThumbnail(benchmark::State& state) {
  const std::vector<uint8_t>& in = Thumbnail();
  std::vector<uint8_t> out(in.size());
  for (auto _ : state) {
    std::memcpy(out.data(), in.data(), in.size());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MemcpyThumbnail);

void BM_RotateThumbnail(benchmark::State& state) {
  const std::vector<uint8_t>& in = Thumbnail();
  std::vector<uint8_t> out(in.size());
  const int rotation = int(state.range(0));
  for (auto _ : state) {
    if (!imaging::RotateThumbnail(kThumbWidth, kThumbHeight, false, rotation, in.data(), out.data()))
      state.SkipWithError("RotateThumbnail failed");
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RotateThumbnail)->DenseRange(0, 3);

// Records the mean real time of every run (the median of the repetitions when
// run with --benchmark_repetitions) for the ratios printed at the end.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type == Run::RT_Iteration && r.iterations > 0 && !medians.count(r.run_name.str()))
        times[r.run_name.str()] = r.real_accumulated_time / double(r.iterations);
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
        times[r.run_name.str()] = r.GetAdjustedRealTime();
        medians.insert(r.run_name.str());
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::set<std::string> medians;
  std::map<std::string, double> times;
};

void PrintRatio(const RecordingReporter& reporter, const std::string& name, const std::string& reference) {
  const auto t = reporter.times.find(name), r = reporter.times.find(reference);
  if (t == reporter.times.end() || r == reporter.times.end()) return;
  std::printf("  %-24s / %-20s %8.1f\n", name.c_str(), reference.c_str(), t->second / r->second);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nratios to a memcpy of the same bytes, same run:\n");
  PrintRatio(reporter, "BM_DitherRgb", "BM_MemcpyPicture");
  for (int rotation = 0; rotation < 4; ++rotation)
    PrintRatio(reporter, "BM_RotateThumbnail/" + std::to_string(rotation), "BM_MemcpyThumbnail");
  benchmark::Shutdown();
  return 0;
}
