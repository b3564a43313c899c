// Benchmark of Norrik's whole decode-and-process of a 1280 x 960 picture of
// quality 1 to 24-bit output rows, against libjpeg-turbo's own decode of the
// same stream in the same run, and the peak memory of that step.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <new>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "norrik/zpt/Zpt.h"
#include "norrik/zpt/bench/PhotoScene.h"
#include "norrik/zpt/bench/ReferenceDecode.h"

using namespace norrik;

// ---- Counting of every operator new of the process (for the peak) ----

namespace {
std::atomic<bool> gCounting{false};
std::atomic<long long> gLive{0}, gPeak{0};
}  // namespace

void* operator new(size_t n) {
  void* p = std::malloc(n + 16);
  if (p == nullptr) throw std::bad_alloc();
  *static_cast<size_t*>(p) = n;
  if (gCounting.load(std::memory_order_relaxed)) {
    const long long live = gLive += static_cast<long long>(n);
    long long peak = gPeak.load();
    while (live > peak && !gPeak.compare_exchange_weak(peak, live)) {}
  }
  return static_cast<char*>(p) + 16;
}
void operator delete(void* p) noexcept {
  if (p == nullptr) return;
  char* base = static_cast<char*>(p) - 16;
  if (gCounting.load(std::memory_order_relaxed)) gLive -= static_cast<long long>(*reinterpret_cast<size_t*>(base));
  std::free(base);
}
void operator delete(void* p, size_t) noexcept { operator delete(p); }

namespace {

struct Fixture {
  std::vector<uint8_t> file;
  const uint8_t* jpeg = nullptr;
  size_t jpegSize = 0;
  std::vector<uint8_t> out;      // the caller's output buffer (24-bit rows)
  std::vector<uint8_t> refOut;   // the reference decode's buffer
};


// Scene 0: the emulator's chart; scene 1: the photograph-like scene.
Fixture& Data(int which = 0) {
  static Fixture fixtures[2] = {Fixture{}, Fixture{}};
  static bool made[2] = {false, false};
  Fixture& f = fixtures[which];
  if (!made[which]) {
    made[which] = true;
    Fixture& x = f;
    imaging::Image scene;
    if (which == 0)
      imaging::MakeScene(2026, 1280, 960, scene);
    else
      MakePhotoScene(scene);
    zpt::WriteRequest q;
    q.cameraType = zpt::kCameraTamber;
    q.image = &scene;
    q.attributes.quality = 1;
    q.attributes.whiteBalance = zpt::DefaultWhiteBalanceSets();
    if (zpt::Write(q, x.file) != zpt::Status::Ok) std::abort();
    zpt::Picture p;
    if (zpt::Parse(x.file.data(), x.file.size(), p) != zpt::Status::Ok) std::abort();
    x.jpeg = p.imageData;
    x.jpegSize = p.imageSize;
    x.out.resize(1280 * 960 * 3);
    x.refOut.resize(1280 * 960 * 3);
  }
  return f;
}

// Processing variants (on the chart scene, and the photo scene where
// named): the factory monitor with automatic white balance
// (the driver's default), with no white balance (the identity: the decoded
// rows are the answer), and a monitor with other phosphors (the full 3 x 3
// matrix per pixel).
imaging::Processing Variant(int variant, int rotation) {
  imaging::Processing p;
  p.rotation = rotation;
  if (variant == 1) p.whiteBalanceMode = imaging::kWhiteBalanceNone;
  if (variant == 2) p.monitor.greenX = 0.28;
  if (variant == 3) {
    p.whiteBalanceMode = imaging::kWhiteBalanceCustom;
    p.custom = {1.2, 1.0, 1.4};
  }
  return p;
}

// The step Norrik runs for a ZPT picture: parse, then decode and process.
bool DecodeAndProcess(const Fixture& f, int window, int rotation, int variant, uint8_t* out, size_t outSize) {
  zpt::Picture p;
  if (zpt::Parse(f.file.data(), f.file.size(), p) != zpt::Status::Ok) return false;
  return zpt::Render(p, Variant(variant, rotation), window, window * 3 / 4, out, outSize, 0) == imaging::Status::Ok;
}

// The same in two separate steps, for comparison.
bool DecodeThenProcess(const Fixture& f, int window, int rotation, int variant, uint8_t* out, size_t outSize) {
  zpt::Picture p;
  if (zpt::Parse(f.file.data(), f.file.size(), p) != zpt::Status::Ok) return false;
  imaging::Image image;
  if (zpt::DecodeImage(p, image) != zpt::Status::Ok) return false;
  return imaging::Process(image, p.attributes.whiteBalance, Variant(variant, rotation), window, window * 3 / 4,
                          out, outSize, 0) == imaging::Status::Ok;
}

void BM_LibjpegDecode(benchmark::State& state) {
  Fixture& f = Data();
  for (auto _ : state) {
    ReferenceDecode(f.jpeg, f.jpegSize, f.refOut.data());
    benchmark::DoNotOptimize(f.refOut.data());
  }
}
BENCHMARK(BM_LibjpegDecode)->Unit(benchmark::kMillisecond);

// Arguments: window width, rotation, variant (0 auto, 1 none, 2 other phosphors,
// 3 custom).
void BM_DecodeAndProcess(benchmark::State& state) {
  Fixture& f = Data();
  const int window = static_cast<int>(state.range(0)), rotation = static_cast<int>(state.range(1));
  const int variant = static_cast<int>(state.range(2));
  for (auto _ : state) {
    if (!DecodeAndProcess(f, window, rotation, variant, f.out.data(), f.out.size())) state.SkipWithError("failed");
    benchmark::DoNotOptimize(f.out.data());
  }
}
BENCHMARK(BM_DecodeAndProcess)
    ->Args({1280, 0, 0})
    ->Args({1280, 0, 1})
    ->Args({1280, 0, 2})
    ->Args({1280, 2, 0})
    ->Args({1280, 1, 0})
    ->Args({640, 0, 0})
    ->Args({320, 0, 0})
    ->Unit(benchmark::kMillisecond);

void BM_DecodeThenProcess(benchmark::State& state) {
  Fixture& f = Data();
  const int window = static_cast<int>(state.range(0)), rotation = static_cast<int>(state.range(1));
  for (auto _ : state) {
    if (!DecodeThenProcess(f, window, rotation, 0, f.out.data(), f.out.size())) state.SkipWithError("failed");
    benchmark::DoNotOptimize(f.out.data());
  }
}
BENCHMARK(BM_DecodeThenProcess)->Args({1280, 0})->Unit(benchmark::kMillisecond);

// Records the mean real time of every run for the ratio printed at the end.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && r.iterations > 0)
        times[r.benchmark_name()] = r.real_accumulated_time / r.iterations;
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

long StatusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const size_t n = std::strlen(key);
  while (std::getline(in, line))
    if (line.compare(0, n, key) == 0) return std::atol(line.c_str() + n + 1);
  return -1;
}

// Peak memory of one decode-and-process, in a child process of its own with
// fixed malloc thresholds (so that large blocks are fresh mappings, seen by
// the resident set, and freed memory goes back): the highest sum of live
// operator new blocks, and the growth of the resident set's high-water mark,
// which also sees libjpeg's own mallocs.
void MeasurePeak(bool twoSteps) {
  std::fflush(stdout);
  const pid_t child = fork();
  if (child < 0) return;
  if (child > 0) {
    int status = 0;
    waitpid(child, &status, 0);
    return;
  }
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  mallopt(M_TRIM_THRESHOLD, 128 * 1024);
  Fixture& f = Data();
  std::memset(f.out.data(), 0, f.out.size());  // the caller's buffer is resident before
  malloc_trim(0);
  {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
  }
  const long rssBefore = StatusKb("VmRSS:");
  gLive = 0;
  gPeak = 0;
  gCounting = true;
  const bool ok = twoSteps ? DecodeThenProcess(f, 1280, 0, 0, f.out.data(), f.out.size())
                           : DecodeAndProcess(f, 1280, 0, 0, f.out.data(), f.out.size());
  gCounting = false;
  const long hwmAfter = StatusKb("VmHWM:");
  std::printf("peak memory, %s (1280 x 960, quality 1, 24-bit, auto white balance, %s):\n",
              twoSteps ? "decode then process" : "decode-and-process", ok ? "ok" : "FAILED");
  std::printf("  operator new peak: %lld bytes (%.2f MiB)\n", gPeak.load(), gPeak.load() / 1048576.0);
  std::printf("  resident set: %ld KiB before, high-water mark %ld KiB after: +%ld KiB\n", rssBefore, hwmAfter,
              hwmAfter - rssBefore);
  std::printf("  (the caller's output buffer, %zu bytes, and the ZPT file, %zu bytes, exist before)\n",
              f.out.size(), f.file.size());
  std::fflush(stdout);
  _exit(0);
}

// The ratio measured in pairs: each round times libjpeg-turbo's decode and
// then Norrik's step once, so that a change of the machine's load falls on
// both; the medians of many rounds give the ratio.
void PairedRatio(const char* what, int window, int rotation, int variant, int scene = 0) {
  Fixture& f = Data(scene);
  std::vector<double> ref, ours;
  for (int round = 0; round < 61; ++round) {
    const auto t0 = std::chrono::steady_clock::now();
    ReferenceDecode(f.jpeg, f.jpegSize, f.refOut.data());
    const auto t1 = std::chrono::steady_clock::now();
    DecodeAndProcess(f, window, rotation, variant, f.out.data(), f.out.size());
    const auto t2 = std::chrono::steady_clock::now();
    ref.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    ours.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
  }
  std::sort(ref.begin(), ref.end());
  std::sort(ours.begin(), ours.end());
  const double r = ref[ref.size() / 2], o = ours[ours.size() / 2];
  std::printf("  %-50s %.2f ms / %.2f ms = %.3f\n", what, o, r, o / r);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto ref = reporter.times.find("BM_LibjpegDecode");
  if (ref != reporter.times.end()) {
    std::printf("\nratios to libjpeg-turbo's own decode of the same stream (goal <= 1.5):\n");
    for (const auto& [name, time] : reporter.times)
      if (name != ref->first) std::printf("  %-36s %.3f\n", name.c_str(), time / ref->second);
  }
  std::printf("\nJPEG streams: chart scene %zu bytes, photo scene %zu bytes\n", Data(0).jpegSize, Data(1).jpegSize);
  std::printf("\npaired medians of 61 rounds, Norrik's step / libjpeg-turbo's decode (goal <= 1.5):\n");
  PairedRatio("1280 x 960, factory monitor, auto balance", 1280, 0, 0);
  PairedRatio("1280 x 960, factory monitor, no balance", 1280, 0, 1);
  PairedRatio("1280 x 960, factory monitor, custom balance", 1280, 0, 3);
  PairedRatio("1280 x 960, other phosphors, auto balance", 1280, 0, 2);
  PairedRatio("1280 x 960 turned a quarter, auto balance", 1280, 1, 0);
  PairedRatio("1280 x 960 turned a half, auto balance", 1280, 2, 0);
  PairedRatio("640 x 480, factory monitor, auto balance", 640, 0, 0);
  PairedRatio("photo 1280 x 960, factory monitor, auto balance", 1280, 0, 0, 1);
  PairedRatio("photo 1280 x 960, other phosphors, auto balance", 1280, 0, 2, 1);
  PairedRatio("photo 1280 x 960 turned a quarter, auto balance", 1280, 1, 0, 1);
  std::printf("\n");
  MeasurePeak(false);
  MeasurePeak(true);
  benchmark::Shutdown();
  return 0;
}
