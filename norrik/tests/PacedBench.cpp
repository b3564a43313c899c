// Timed whole-picture fetches through the driver and the real emulator on a
// pty, paced at 115200 bit/s both ways, at the emulator's damage rates (per
// byte, both directions). Reports payload rate over the line's rate, failures,
// and fetches that did not match the camera's file byte for byte. Real time:
// about eight seconds a fetch; run by hand or under the "long" label. PacedWire
// below measures what the capabilities agreed at hello save, on photographs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>

#include "PtyLine.h"
#include "norrik/Norrik.h"
#include "norrik/driver/Driver.h"

namespace {

tamber::EmulatorProcess* gCamera = nullptr;

std::unique_ptr<norrik::proto::ByteChannel> OpenPty(int, int16_t& status) {
  auto channel = gCamera->Open();
  status = channel ? 0 : NRK_ERR_PORT;
  return channel;
}

// range(0): damage per byte in millionths.
void PacedFetches(benchmark::State& state) {
  tamber::EmulatorProcess camera(TAMBER_CAMERA_BINARY, true);
  if (!camera.running()) {
    state.SkipWithError("the emulator did not start");
    return;
  }
  gCamera = &camera;
  norrik::SetChannelOpener(&OpenPty);
  int16_t version = NRK_VERSION;
  NrkDriverBlock driver{};
  NrkCameraBlock block{};
  NrkOpenDriver(&version, &driver);
  block.driver = &driver;
  block.port = 1;
  block.mode = NRK_MODE_CAMERA;
  block.speed = 1152;
  if (NrkOpenCamera(&block) != NRK_OK) {
    state.SkipWithError("open");
    return;
  }
  ThumbnailInfo ti{};
  NrkGetCameraPictInfo(&block, 0, 0, 1, 0, &ti, nullptr);  // quality 1, the camera's default
  std::ifstream in(camera.dir() + "/state/pictures/0-TMB00001_ZPT.zpt", std::ios::binary);
  const std::vector<uint8_t> truth((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::ostringstream faults;
  faults << "damage_rate=" << static_cast<double>(state.range(0)) * 1e-6 << "\nseed=" << 7 + state.range(0) << "\n";
  camera.SetFaults(faults.str());
  std::vector<uint8_t> data(truth.size());
  double seconds = 0;
  uint64_t payload = 0, failures = 0, wrong = 0;
  for (auto _ : state) {
    std::fill(data.begin(), data.end(), 0);
    NrkBuffer nb{data.data(), static_cast<int32_t>(data.size()), {0, 0}};
    const auto start = std::chrono::steady_clock::now();
    const NrkStatus rc = NrkGetNativePicture(&block, 0, 0, &ti, &nb, nullptr);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(s);
    if (rc != NRK_OK) {
      ++failures;
      continue;
    }
    if (data != truth) ++wrong;
    seconds += s;
    payload += data.size();
  }
  state.counters["picture_bytes"] = static_cast<double>(truth.size());
  state.counters["efficiency"] = seconds > 0 ? payload / seconds / (115200 / 10.0) : 0;
  state.counters["failed"] = static_cast<double>(failures);
  state.counters["wrong"] = static_cast<double>(wrong);
  NrkCloseDriver(&driver);
  norrik::SetChannelOpener(nullptr);
  gCamera = nullptr;
}

// The same through the real emulator, paced, on its photographs: a grid of
// 100 thumbnails (range(1): 1 JPEG, 0 the raw pixels) and an uncompressed
// picture (range(2): 1 packed, 0 raw), at range(0) bit/s. The packed
// picture's time holds the camera's packing, while it sends keep-alives.
void PacedWire(benchmark::State& state) {
  const int speed = static_cast<int>(state.range(0));
  const bool jpeg = state.range(1) != 0, packed = state.range(2) != 0;
  tamber::EmulatorProcess camera(TAMBER_CAMERA_BINARY, true, {}, {"--photos", "/usr/share/backgrounds"});
  if (!camera.running()) {
    state.SkipWithError("the emulator did not start (are the photographs installed?)");
    return;
  }
  gCamera = &camera;
  norrik::SetChannelOpener(&OpenPty);
  uint32_t offer = norrik::proto::kAllCapabilities;
  if (!jpeg) offer &= ~norrik::proto::kCapJpegThumbnails;
  if (!packed) offer &= ~norrik::proto::kCapPackedPictures;
  norrik::SetOfferedCapabilities(offer);
  int16_t version = NRK_VERSION;
  NrkDriverBlock driver{};
  NrkCameraBlock block{};
  NrkOpenDriver(&version, &driver);
  block.driver = &driver;
  block.port = 1;
  block.mode = NRK_MODE_CAMERA;
  block.speed = speed / 100;
  if (NrkOpenCamera(&block) != NRK_OK) {
    state.SkipWithError("open");
    return;
  }
  NrkClockConfig clock{};
  NrkCameraConfig config{};
  NrkGetConfig(&block, &clock, &config);
  config.quality = 0;
  NrkSetConfig(&block, nullptr, &config);
  ThumbnailInfo taken{};
  NrkTakePicture(&block, 0, 0, &taken, nullptr);
  NrkStatus48 s48{};
  NrkStatus60 s60{};
  NrkGetStatus(&block, &s48, &s60);
  const int pictures = s48.picturesInMemory;
  std::vector<uint8_t> thumb(NRK_THUMB_WIDTH * NRK_THUMB_HEIGHT * 3);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (state.range(3) == 0) {
      for (int i = 0; i < 100; ++i) {
        ThumbnailInfo ti{};
        ti.thumbnail = thumb.data();
        if (NrkGetCameraPictInfo(&block, 0, -1, 1 + i % pictures, 1, &ti, nullptr) != NRK_OK)
          return state.SkipWithError("thumbnail");
      }
    } else {
      ThumbnailInfo ti{};
      NrkGetCameraPictInfo(&block, 0, -1, pictures, 0, &ti, nullptr);
      std::vector<uint8_t> data(static_cast<size_t>(ti.nativeSize));
      NrkBuffer nb{data.data(), ti.nativeSize, {0, 0}};
      if (NrkGetNativePicture(&block, 0, -1, &ti, &nb, nullptr) != NRK_OK) return state.SkipWithError("fetch");
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  NrkCloseDriver(&driver);
  norrik::SetChannelOpener(nullptr);
  norrik::SetOfferedCapabilities(norrik::proto::kAllCapabilities);
  gCamera = nullptr;
}

}  // namespace

BENCHMARK(PacedWire)
    ->ArgNames({"bps", "jpeg", "packed", "picture"})
    ->Args({115200, 0, 1, 0})->Args({115200, 1, 1, 0})->Args({230400, 0, 1, 0})->Args({230400, 1, 1, 0})
    ->Args({230400, 1, 0, 1})->Args({230400, 1, 1, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(PacedFetches)
    ->ArgName("damage_ppm")
    ->Arg(0)->Arg(10)->Arg(80)->Arg(100)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_MAIN();
