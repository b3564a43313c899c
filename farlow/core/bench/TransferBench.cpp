// Benchmark of the two transfers that copy a delivered 1280 x 960 24-bit
// bitmap once more: the memory transfer in 40000-byte strips (the data
// source's strip copy, top-down R, G, B rows) and the BMP file write (the
// 14-byte file header, then header and rows in chunks of 64512 bytes, as the
// file transfer writes them), each against a memcpy of the image in the same
// run. Goal: at most 2.
//
// usage: farlow_transfer_bench [benchmark flags] [--rounds=N] [--dir=DIR]
//   --rounds  paired rounds for the medians (default 101)
//   --dir     folder for the BMP file (default $TMPDIR or /tmp)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "PairedTiming.h"
#include "transfer/Strips.h"

namespace {

constexpr uint32_t kWidth = 1280, kHeight = 960;
constexpr uint32_t kRowBytes = glimmet::RowBytes(kWidth, 24);
constexpr uint32_t kImageBytes = kRowBytes * kHeight;
constexpr uint32_t kHeaderBytes = 40;
constexpr uint32_t kStripBuffer = 40000;  // the application's buffer
constexpr uint32_t kFileChunk = 64512;    // the file transfer's largest write

std::string gDir = "/tmp";

// The packed bitmap as the acquire library delivers it: a 40-byte header,
// then bottom-up rows of B, G, R. Each pixel's bytes say where it is.
const std::vector<uint8_t>& Bitmap() {
  static const std::vector<uint8_t> dib = [] {
    std::vector<uint8_t> d(kHeaderBytes + kImageBytes);
    auto put32 = [&](size_t at, uint32_t v) {
      for (int i = 0; i < 4; ++i) d[at + i] = uint8_t(v >> (8 * i));
    };
    put32(0, 40), put32(4, kWidth), put32(8, kHeight);
    d[12] = 1, d[14] = 24;
    put32(20, kImageBytes);
    for (uint32_t y = 0; y < kHeight; ++y)
      for (uint32_t x = 0; x < kWidth; ++x) {
        uint8_t* p = &d[kHeaderBytes + size_t(y) * kRowBytes + 3 * x];
        p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = uint8_t(x ^ (y >> 2));
      }
    return d;
  }();
  return dib;
}
const uint8_t* Pixels() { return Bitmap().data() + kHeaderBytes; }

// One whole memory transfer: the strips of the data source, each copied into
// the application's buffer. With advance set, each strip goes to the next
// part of an image-sized buffer instead (an application that hands its own
// image as the strip buffer).
void MemoryTransfer(uint8_t* dst, bool advance) {
  const uint32_t rowsPerStrip = kStripBuffer / kRowBytes;
  uint32_t bytesLeft = kImageBytes;
  for (uint32_t rowsDone = 0; bytesLeft > 0;) {
    const uint32_t written = std::min(rowsPerStrip * kRowBytes, bytesLeft);
    const uint32_t rows = written / kRowBytes;
    glimmet::CopyStripRows(Pixels(), kRowBytes, kWidth, kHeight, rowsDone, rows,
                           advance ? dst + size_t(rowsDone) * kRowBytes : dst);
    rowsDone += rows;
    bytesLeft -= written;
  }
}

// The file transfer's write: created or truncated, the file header, then the
// packed bitmap in chunks.
bool WriteBmp(const std::string& path) {
  const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
  if (fd < 0) return false;
  const glimmet::BmpFileHeader h = glimmet::MakeBmpFileHeader(kImageBytes, 0);
  bool ok = ::write(fd, h.bytes, sizeof h.bytes) == ssize_t(sizeof h.bytes);
  const uint8_t* bitmap = Bitmap().data();
  const uint64_t body = uint64_t(h.fileSize) - sizeof h.bytes;
  for (uint64_t at = 0; ok && at < body;) {
    const size_t chunk = size_t(std::min<uint64_t>(kFileChunk, body - at));
    ok = ::write(fd, bitmap + at, chunk) == ssize_t(chunk);
    at += chunk;
  }
  return ::close(fd) == 0 && ok;
}

std::string BmpPath() { return gDir + "/farlow-transfer-bench-" + std::to_string(::getpid()) + ".bmp"; }

void CopyImage(uint8_t* dst) { std::memcpy(dst, Pixels(), kImageBytes); }

// The strips must hold the picture top-down in R, G, B, and the file must be
// the header and the bitmap: a benchmark of wrong output measures nothing.
bool OutputIsRight() {
  std::vector<uint8_t> image(kImageBytes, 0);
  MemoryTransfer(image.data(), true);
  for (uint32_t y : {0u, 1u, 479u, 959u})
    for (uint32_t x : {0u, 1u, 700u, 1279u}) {
      const uint32_t bottomUp = kHeight - 1 - y;
      const uint8_t* p = &image[size_t(y) * kRowBytes + 3 * x];
      if (p[0] != uint8_t(x ^ (bottomUp >> 2)) || p[1] != uint8_t(bottomUp) || p[2] != uint8_t(x)) return false;
    }
  const std::string path = BmpPath();
  if (!WriteBmp(path)) return false;
  std::vector<uint8_t> file(54 + kImageBytes + 1);
  FILE* f = std::fopen(path.c_str(), "rb");
  const size_t n = f ? std::fread(file.data(), 1, file.size(), f) : 0;
  if (f) std::fclose(f);
  ::unlink(path.c_str());
  return n == 54 + kImageBytes && file[0] == 'B' && file[1] == 'M' && file[10] == 54 &&
         std::memcmp(file.data() + 14, Bitmap().data(), kHeaderBytes + kImageBytes) == 0;
}

void BM_MemcpyImage(benchmark::State& state) {
  std::vector<uint8_t> out(kImageBytes, 1);
  for (auto _ : state) {
    CopyImage(out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kImageBytes);
}
BENCHMARK(BM_MemcpyImage)->Unit(benchmark::kMicrosecond);

// Argument 0: the application's 40000-byte buffer; 1: strips into its image.
void BM_MemoryTransfer(benchmark::State& state) {
  const bool advance = state.range(0) != 0;
  std::vector<uint8_t> out(advance ? kImageBytes : kStripBuffer, 1);
  for (auto _ : state) {
    MemoryTransfer(out.data(), advance);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kImageBytes);
}
BENCHMARK(BM_MemoryTransfer)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_BmpFileWrite(benchmark::State& state) {
  const std::string path = BmpPath();
  for (auto _ : state)
    if (!WriteBmp(path)) state.SkipWithError(("cannot write " + path).c_str());
  ::unlink(path.c_str());
  state.SetBytesProcessed(int64_t(state.iterations()) * (54 + kImageBytes));
}
BENCHMARK(BM_BmpFileWrite)->Unit(benchmark::kMicrosecond);

// Records the mean real time of every run for the ratios printed at the end.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && r.iterations > 0)
        times[r.benchmark_name()] = r.real_accumulated_time / double(r.iterations);
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

using bench::Median;
using bench::Millis;

// Each round times the memcpy and then the transfer once, so that a change
// of the machine's load falls on both; the medians of the rounds give the ratio.
void PairedRatios(int rounds) {
  std::vector<uint8_t> image(kImageBytes, 1), strip(kStripBuffer, 1);
  const std::string path = BmpPath();
  std::vector<double> copy, strips, stripsInto, file;
  for (int round = 0; round < rounds; ++round) {
    copy.push_back(Millis([&] { CopyImage(image.data()); }));
    strips.push_back(Millis([&] { MemoryTransfer(strip.data(), false); }));
    stripsInto.push_back(Millis([&] { MemoryTransfer(image.data(), true); }));
    file.push_back(Millis([&] { WriteBmp(path); }));
    benchmark::DoNotOptimize(image.data());
    benchmark::DoNotOptimize(strip.data());
  }
  ::unlink(path.c_str());
  const double ref = Median(copy);
  std::printf("\npaired medians of %d rounds, against a memcpy of the image (%.3f ms) (goal <= 2):\n", rounds, ref);
  auto line = [&](const char* what, double t) {
    std::printf("  %-52s %8.3f ms  ratio %.2f  %s\n", what, t, t / ref, t / ref <= 2.0 ? "met" : "MISSED");
  };
  line("memory transfer, 40000-byte strips", Median(strips));
  line("memory transfer, strips into the application's image", Median(stripsInto));
  line("BMP file write", Median(file));
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  int rounds = 101;
  if (const char* t = std::getenv("TMPDIR")) gDir = t;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--rounds=", 0) == 0) rounds = std::max(1, std::atoi(a.c_str() + 9));
    else if (a.rfind("--dir=", 0) == 0) gDir = a.substr(6);
    else {
      std::fprintf(stderr, "farlow_transfer_bench: unknown argument %s\n", a.c_str());
      return 2;
    }
  }
  if (!OutputIsRight()) {
    std::fprintf(stderr, "farlow_transfer_bench: the strips or the BMP file are wrong (folder %s)\n", gDir.c_str());
    return 1;
  }
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto ref = reporter.times.find("BM_MemcpyImage");
  if (ref != reporter.times.end()) {
    std::printf("\nratios to BM_MemcpyImage, same run (goal <= 2):\n");
    for (const auto& [name, time] : reporter.times)
      if (name != ref->first) std::printf("  %-28s %.2f\n", name.c_str(), time / ref->second);
  }
  PairedRatios(rounds);
  benchmark::Shutdown();
  return 0;
}
