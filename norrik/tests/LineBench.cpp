// Line efficiency of whole-picture fetches through the driver, over the
// in-process line with a virtual clock: every byte is charged ten bit times both
// ways at 115200 bit/s, plus 1 ms of turnaround per request for UART and OS
// latency, with the emulator's damage (per byte, in both directions). Reports
// payload rate over the line's rate and how many fetches failed; every fetched
// picture is compared byte for byte with the camera's file.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "CameraModel.h"
#include "Loopback.h"
#include "norrik/Norrik.h"
#include "norrik/driver/Driver.h"

using namespace norrik::proto;

namespace {

using tamber::gLine;
using tamber::OpenLoopback;

// range(0): damage per byte in millionths; range(1): the camera's quality setting.
void WholePictureFetches(benchmark::State& state) {
  const double rate = static_cast<double>(state.range(0)) * 1e-6;
  const int quality = static_cast<int>(state.range(1));
  char tmpl[] = "/tmp/norrik-bench-XXXXXX";
  if (!mkdtemp(tmpl)) {
    state.SkipWithError("mkdtemp");
    return;
  }
  const std::string dir = tmpl;
  {
    tamber::CameraModel camera(dir + "/state");
    std::string error;
    if (!camera.Load(error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    tamber::LoopbackLine line(camera);
    line.turnaroundUs = 1000;
    gLine = &line;
    norrik::SetChannelOpener(&OpenLoopback);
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
    // Take the picture to fetch at the asked quality.
    NrkClockConfig clock{};
    NrkCameraConfig config{};
    NrkGetConfig(&block, &clock, &config);
    config.quality = quality;
    NrkSetConfig(&block, nullptr, &config);
    ThumbnailInfo ti{};
    if (NrkTakePicture(&block, 0, 0, &ti, nullptr) != NRK_OK) {
      state.SkipWithError("take");
      return;
    }
    const auto& pic = camera.memory(0).pictures.back();
    std::ifstream in(dir + "/state/pictures/" + pic.file, std::ios::binary);
    const std::vector<uint8_t> truth((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    tamber::LineFaults faults;
    faults.damageRate = rate;
    faults.seed = 12345;
    line.SetFaults(faults);
    double micros = 0;
    uint64_t payload = 0, fetches = 0, failures = 0, wrong = 0;
    std::vector<uint8_t> data(static_cast<size_t>(ti.nativeSize));
    for (auto _ : state) {
      std::fill(data.begin(), data.end(), 0);
      NrkBuffer nb{data.data(), static_cast<int32_t>(data.size()), {0, 0}};
      const double start = line.microseconds;
      const NrkStatus rc = NrkGetNativePicture(&block, 0, ti.album, &ti, &nb, nullptr);
      ++fetches;
      if (rc != NRK_OK) {
        ++failures;
        continue;
      }
      if (data != truth) ++wrong;
      payload += data.size();
      micros += line.microseconds - start;
    }
    state.counters["picture_bytes"] = static_cast<double>(truth.size());
    state.counters["efficiency"] = micros ? (payload / (micros / 1e6)) / (115200 / 10.0) : 0;
    state.counters["fetches"] = static_cast<double>(fetches);
    state.counters["failed"] = static_cast<double>(failures);
    state.counters["wrong"] = static_cast<double>(wrong);
    state.counters["line_s"] = fetches ? micros / 1e6 / static_cast<double>(fetches - failures) : 0;
    NrkCloseDriver(&driver);
    norrik::SetChannelOpener(nullptr);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace

BENCHMARK(WholePictureFetches)
    ->ArgNames({"damage_ppm", "quality"})
    ->Args({0, 1})->Args({10, 1})->Args({80, 1})->Args({100, 1})
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
