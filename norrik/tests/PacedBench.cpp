// Timed whole-picture fetches through the driver and the real emulator on a
// pty, paced at 115200 bit/s both ways, at the emulator's damage rates (per
// byte, both directions). Reports payload rate over the line's rate, failures,
// and fetches that did not match the camera's file byte for byte. Real time:
// about eight seconds a fetch; run by hand or under the "long" label.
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

}  // namespace

BENCHMARK(PacedFetches)
    ->ArgName("damage_ppm")
    ->Arg(0)->Arg(10)->Arg(80)->Arg(100)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_MAIN();
