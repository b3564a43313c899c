// What the capabilities agreed at hello save on the line, on the emulator's
// photographs (scripts/setup installs them; the colour chart where they are
// absent, which the run says), through the driver over the in-process line with
// its virtual clock: ten bit times a byte both ways and 1 ms of turnaround per
// request, at 115200 and 230400 bit/s.
// - ThumbnailGrid: 100 thumbnails as the acquire window reads them (picture
//   information with the thumbnail), today's raw pixels against JPEG.
// - UncompressedPicture: a quality-0 picture, raw against packed.
// - FirstFetch: the payload efficiency of a session's first picture at a
//   damage rate (per byte, both ways), with no memory of the port's line and
//   with its previous session's; failed fetches are counted.
// Every picture fetched is compared byte for byte with the camera's file.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "CameraModel.h"
#include "Loopback.h"
#include "Photographs.h"
#include "norrik/Norrik.h"
#include "norrik/driver/Driver.h"
#include "norrik/protocol/Packed.h"
#include "norrik/zpt/Zpt.h"

using namespace norrik::proto;

namespace {

using tamber::gLine;
using tamber::OpenLoopback;

// A camera with the photographs, its line and the driver opened over it.
class Bench {
 public:
  Bench(int speed, uint32_t offer, benchmark::State& state) {
    char tmpl[] = "/tmp/norrik-wirebench-XXXXXX";
    if (!mkdtemp(tmpl)) return;
    dir_ = tmpl;
    camera_ = std::make_unique<tamber::CameraModel>(dir_ + "/state");
    const auto photos = tamber::ListPhotographs("/usr/share/backgrounds");
    state.SetLabel(photos.empty() ? "chart (no photographs installed)" : std::to_string(photos.size()) + " photographs");
    camera_->SetPhotographs(photos);
    std::string error;
    if (!camera_->Load(error)) return;
    line_ = std::make_unique<tamber::LoopbackLine>(*camera_);
    line_->turnaroundUs = 1000;
    gLine = line_.get();
    norrik::SetChannelOpener(&OpenLoopback);
    norrik::SetOfferedCapabilities(offer);
    norrik::ForgetLines();
    int16_t version = NRK_VERSION;
    NrkOpenDriver(&version, &driver_);
    block_.driver = &driver_;
    block_.port = 1;
    block_.mode = NRK_MODE_CAMERA;
    block_.speed = speed / 100;
    ok_ = NrkOpenCamera(&block_) == NRK_OK;
  }
  ~Bench() {
    NrkCloseDriver(&driver_);
    norrik::SetChannelOpener(nullptr);
    norrik::SetOfferedCapabilities(kAllCapabilities);
    norrik::ForgetLines();
    camera_.reset();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  bool ok() const { return ok_; }
  NrkCameraBlock* block() { return &block_; }
  tamber::LoopbackLine& line() { return *line_; }
  tamber::CameraModel& camera() { return *camera_; }
  // Takes a picture at a quality; its number across the camera's memory.
  int Take(int quality) {
    NrkClockConfig clock{};
    NrkCameraConfig config{};
    NrkGetConfig(&block_, &clock, &config);
    config.quality = quality;
    NrkSetConfig(&block_, nullptr, &config);
    ThumbnailInfo ti{};
    if (NrkTakePicture(&block_, 0, 0, &ti, nullptr) != NRK_OK) return 0;
    return static_cast<int>(camera_->memory(0).pictures.size());
  }
  std::vector<uint8_t> File(int number) const {
    const auto& p = camera_->memory(0).pictures[static_cast<size_t>(number - 1)];
    std::ifstream in(dir_ + "/state/pictures/" + p.file, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

 private:
  std::string dir_;
  std::unique_ptr<tamber::CameraModel> camera_;
  std::unique_ptr<tamber::LoopbackLine> line_;
  NrkDriverBlock driver_{};
  NrkCameraBlock block_{};
  bool ok_ = false;
};

// range(0): bit/s; range(1): 1 JPEG thumbnails, 0 today's raw pixels.
void ThumbnailGrid(benchmark::State& state) {
  const int speed = static_cast<int>(state.range(0));
  Bench b(speed, state.range(1) ? kAllCapabilities : kAllCapabilities & ~kCapJpegThumbnails, state);
  if (!b.ok()) return state.SkipWithError("open");
  // Pictures of every photograph, so that the grid shows each of them.
  while (b.camera().memory(0).pictures.size() < 15) b.Take(1);
  const int pictures = static_cast<int>(b.camera().memory(0).pictures.size());
  std::vector<uint8_t> thumb(NRK_THUMB_WIDTH * NRK_THUMB_HEIGHT * 3);
  double seconds = 0, bytes = 0;
  int grids = 0;
  for (auto _ : state) {
    const uint64_t before = b.line().lineBytes;
    const double start = b.line().microseconds;
    for (int i = 0; i < 100; ++i) {
      ThumbnailInfo ti{};
      ti.thumbnail = thumb.data();
      if (NrkGetCameraPictInfo(b.block(), 0, -1, 1 + i % pictures, 1, &ti, nullptr) != NRK_OK)
        return state.SkipWithError("thumbnail");
    }
    seconds += (b.line().microseconds - start) / 1e6;
    bytes += static_cast<double>(b.line().lineBytes - before);
    ++grids;
  }
  state.counters["grid_s"] = seconds / grids;
  state.counters["line_bytes_per_thumbnail"] = bytes / grids / 100;
}

// range(0): bit/s; range(1): 1 packed, 0 today's raw ZPT data.
void UncompressedPicture(benchmark::State& state) {
  const int speed = static_cast<int>(state.range(0));
  Bench b(speed, state.range(1) ? kAllCapabilities : kAllCapabilities & ~kCapPackedPictures, state);
  if (!b.ok()) return state.SkipWithError("open");
  double seconds = 0, bytes = 0, size = 0;
  int fetches = 0, wrong = 0;
  for (auto _ : state) {
    // Each photograph in turn.
    const int n = b.Take(0);
    if (n == 0) return state.SkipWithError("take");
    const std::vector<uint8_t> truth = b.File(n);
    ThumbnailInfo ti{};
    if (NrkGetCameraPictInfo(b.block(), 0, -1, n, 0, &ti, nullptr) != NRK_OK) return state.SkipWithError("info");
    std::vector<uint8_t> data(static_cast<size_t>(ti.nativeSize));
    NrkBuffer nb{data.data(), ti.nativeSize, {0, 0}};
    const uint64_t before = b.line().lineBytes;
    const double start = b.line().microseconds;
    if (NrkGetNativePicture(b.block(), 0, -1, &ti, &nb, nullptr) != NRK_OK) return state.SkipWithError("fetch");
    seconds += (b.line().microseconds - start) / 1e6;
    bytes += static_cast<double>(b.line().lineBytes - before);
    size += static_cast<double>(truth.size());
    wrong += data != truth;
    ++fetches;
    // Room for the next: the camera's memory holds two such pictures.
    NrkDeletePicture(b.block(), 0, -1, n);
  }
  state.counters["picture_s"] = seconds / fetches;
  state.counters["line_bytes"] = bytes / fetches;
  state.counters["picture_bytes"] = size / fetches;
  state.counters["wrong"] = wrong;
}

// range(0): bit/s; range(1): damage per byte in millionths; range(2): 1 the
// port's previous session is remembered, 0 every session starts afresh.
void FirstFetch(benchmark::State& state) {
  const int speed = static_cast<int>(state.range(0));
  const double rate = static_cast<double>(state.range(1)) * 1e-6;
  const bool remember = state.range(2) != 0;
  Bench b(speed, kAllCapabilities, state);
  if (!b.ok()) return state.SkipWithError("open");
  const int n = b.Take(1);  // the camera's default quality, of a photograph
  const std::vector<uint8_t> truth = b.File(n);
  tamber::LineFaults faults;
  faults.damageRate = rate;
  faults.seed = 77;
  b.line().SetFaults(faults);
  double seconds = 0, payload = 0;
  int fetches = 0, failed = 0, wrong = 0;
  std::vector<uint8_t> data(truth.size());
  for (auto _ : state) {
    if (!remember) norrik::ForgetLines();
    // A new session: the picture is its first.
    if (NrkOpenCamera(b.block()) != NRK_OK) {
      ++failed;
      continue;
    }
    ThumbnailInfo ti{};
    if (NrkGetCameraPictInfo(b.block(), 0, -1, n, 0, &ti, nullptr) != NRK_OK) {
      ++failed;
      continue;
    }
    NrkBuffer nb{data.data(), ti.nativeSize, {0, 0}};
    std::fill(data.begin(), data.end(), 0);
    const double start = b.line().microseconds;
    ++fetches;
    if (NrkGetNativePicture(b.block(), 0, -1, &ti, &nb, nullptr) != NRK_OK) {
      ++failed;
      continue;
    }
    seconds += (b.line().microseconds - start) / 1e6;
    payload += static_cast<double>(data.size());
    wrong += data != truth;
    NrkCloseCamera(b.block());
  }
  state.counters["picture_bytes"] = static_cast<double>(truth.size());
  state.counters["efficiency"] = seconds > 0 ? payload / seconds / (speed / 10.0) : 0;
  state.counters["fetches"] = fetches;
  state.counters["failed"] = failed;
  state.counters["wrong"] = wrong;
}

// The camera's own work for a packed picture, in real time: packing a
// photograph's quality-0 data at a deflate level (range(0)), and the driver's
// unpacking of it.
void PackTime(benchmark::State& state) {
  const auto photos = tamber::ListPhotographs("/usr/share/backgrounds");
  norrik::imaging::Image image;
  std::string error;
  if (photos.empty() || !tamber::LoadPhotograph(photos[0], 1280, 960, image, error)) {
    state.SetLabel("chart (no photographs installed)");
    norrik::imaging::MakeScene(1, 1280, 960, image);
  }
  norrik::zpt::WriteRequest q;
  q.image = &image;
  q.attributes.quality = 0;
  std::vector<uint8_t> data, packed;
  norrik::zpt::Write(q, data);
  norrik::zpt::Picture pic;
  norrik::zpt::Parse(data.data(), data.size(), pic);
  const PackedRows rows{static_cast<uint32_t>(pic.imageData - data.data()), 1280 * 3, 960};
  for (auto _ : state) PackPicture(data.data(), data.size(), rows, packed, static_cast<int>(state.range(0)));
  std::vector<uint8_t> back(data.size());
  const auto start = std::chrono::steady_clock::now();
  UnpackPicture(packed.data(), packed.size(), back.data(), back.size());
  state.counters["unpack_ms"] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  state.counters["ratio"] = static_cast<double>(data.size()) / packed.size();
  state.counters["exact"] = back == data;
}

}  // namespace

BENCHMARK(PackTime)->Arg(6)->Arg(9)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(ThumbnailGrid)
    ->ArgNames({"bps", "jpeg"})
    ->ArgsProduct({{115200, 230400}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(UncompressedPicture)
    ->ArgNames({"bps", "packed"})
    ->ArgsProduct({{115200, 230400}, {0, 1}})
    ->Iterations(6)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(FirstFetch)
    ->ArgNames({"bps", "damage_ppm", "remember"})
    ->ArgsProduct({{115200, 230400}, {0, 80, 100}, {0, 1}})
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
