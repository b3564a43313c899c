// Benchmark of Norrik's whole decode-and-process of a 1280 x 960 picture of
// quality 1 to 24-bit output rows, against libjpeg-turbo's own decode of the
// same stream in the same run, and the peak memory of that step.
#include <benchmark/benchmark.h>

#include <atomic>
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

Fixture& Data() {
  static Fixture f = [] {
    Fixture x;
    imaging::Image scene;
    imaging::MakeScene(2026, 1280, 960, scene);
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
    return x;
  }();
  return f;
}

// libjpeg-turbo's own decode: the same stream to RGB rows in a buffer that
// already exists, with libjpeg's default settings (as our codec uses).
void ReferenceDecode(const uint8_t* jpeg, size_t size, uint8_t* out) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, const_cast<uint8_t*>(jpeg), size);
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  const size_t row = size_t(cinfo.output_width) * 3;
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW r = out + row * cinfo.output_scanline;
    jpeg_read_scanlines(&cinfo, &r, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
}

// The step Norrik runs for a ZPT picture: parse, decode, process.
bool DecodeAndProcess(const Fixture& f, int window, int rotation, uint8_t* out, size_t outSize) {
  zpt::Picture p;
  if (zpt::Parse(f.file.data(), f.file.size(), p) != zpt::Status::Ok) return false;
  imaging::Image image;
  if (zpt::DecodeImage(p, image) != zpt::Status::Ok) return false;
  imaging::Processing proc;  // factory monitor values, automatic white balance
  proc.rotation = rotation;
  return imaging::Process(image, p.attributes.whiteBalance, proc, window, window * 3 / 4, out, outSize, 0) ==
         imaging::Status::Ok;
}

void BM_LibjpegDecode(benchmark::State& state) {
  Fixture& f = Data();
  for (auto _ : state) {
    ReferenceDecode(f.jpeg, f.jpegSize, f.refOut.data());
    benchmark::DoNotOptimize(f.refOut.data());
  }
}
BENCHMARK(BM_LibjpegDecode)->Unit(benchmark::kMillisecond);

void BM_DecodeAndProcess(benchmark::State& state) {
  Fixture& f = Data();
  const int window = static_cast<int>(state.range(0)), rotation = static_cast<int>(state.range(1));
  for (auto _ : state) {
    if (!DecodeAndProcess(f, window, rotation, f.out.data(), f.out.size())) state.SkipWithError("failed");
    benchmark::DoNotOptimize(f.out.data());
  }
}
BENCHMARK(BM_DecodeAndProcess)
    ->Args({1280, 0})
    ->Args({1280, 1})
    ->Args({640, 0})
    ->Args({320, 0})
    ->Unit(benchmark::kMillisecond);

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

// Peak memory of one decode-and-process, in a run of its own: bytes from
// operator new (ours and the vectors') at their highest, and the growth of
// the resident set's high-water mark (which also sees libjpeg's own mallocs).
void MeasurePeak() {
  Fixture& f = Data();
  DecodeAndProcess(f, 1280, 0, f.out.data(), f.out.size());  // warm: tables, pages of out
  {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
  }
  const long rssBefore = StatusKb("VmRSS:");
  const long hwmReset = StatusKb("VmHWM:");
  gLive = 0;
  gPeak = 0;
  gCounting = true;
  const bool ok = DecodeAndProcess(f, 1280, 0, f.out.data(), f.out.size());
  gCounting = false;
  const long hwmAfter = StatusKb("VmHWM:");
  std::printf("\npeak memory of one decode-and-process (1280 x 960, quality 1, 24-bit, %s):\n",
              ok ? "ok" : "FAILED");
  std::printf("  operator new peak: %lld bytes (%.2f MiB); output buffer of %zu bytes is the caller's\n",
              gPeak.load(), gPeak.load() / 1048576.0, f.out.size());
  std::printf("  resident high-water mark: %ld KiB before (after reset %ld KiB), %ld KiB after: +%ld KiB\n",
              rssBefore, hwmReset, hwmAfter, hwmAfter - rssBefore);
  std::printf("  ZPT file %zu bytes, JPEG stream %zu bytes\n", f.file.size(), f.jpegSize);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto ref = reporter.times.find("BM_LibjpegDecode");
  const auto ours = reporter.times.find("BM_DecodeAndProcess/1280/0");
  if (ref != reporter.times.end() && ours != reporter.times.end())
    std::printf("\ndecode-and-process / libjpeg-turbo decode = %.3f (goal <= 1.5)\n", ours->second / ref->second);
  MeasurePeak();
  benchmark::Shutdown();
  return 0;
}
