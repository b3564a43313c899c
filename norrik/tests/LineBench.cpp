// Line efficiency of a picture transfer: a 1280 x 960 picture fetched in chunks
// over a line paced at 115200 and 230400 bit/s (virtual clock: ten bit times per
// byte both ways, plus a fixed turnaround per exchange for UART and OS latency).
// Reports payload bytes over line bytes, and payload rate over the line's rate.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "CameraModel.h"
#include "Loopback.h"
#include "norrik/protocol/Link.h"

using namespace norrik::proto;

namespace {

constexpr uint64_t kTurnaroundUs = 1000;

void LineEfficiency(benchmark::State& state) {
  const uint32_t bps = static_cast<uint32_t>(state.range(0));
  const int quality = static_cast<int>(state.range(1));
  char tmpl[] = "/tmp/norrik-bench-XXXXXX";
  if (!mkdtemp(tmpl)) {
    state.SkipWithError("mkdtemp");
    return;
  }
  const std::string dir = tmpl;
  tamber::CameraModel camera(dir + "/state");
  std::string error;
  if (!camera.Load(error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  tamber::LoopbackLine line(camera);
  Link link(line);
  HelloReply hello;
  link.Open(bps, hello);
  // Set the quality and take the 1280 x 960 picture to fetch.
  std::vector<uint8_t> reply;
  link.Exchange(kGetConfig, {}, reply, 120);
  ConfigPayload c;
  DecodeConfig(reply, c);
  c.parts = ConfigPayload::kSettings;
  std::memcpy(c.settings + 12, &quality, 4);
  link.Exchange(kSetConfig, EncodeConfig(c), reply);
  ByteWriter take;
  take.U8(0);
  link.Exchange(kTake, take.bytes, reply, 300, 5000);
  PictureRecord pic;
  DecodePictureRecord(reply, pic);
  uint64_t payload = 0, lineBytes = 0, micros = 0, exchanges = 0;
  for (auto _ : state) {
    const uint64_t startBytes = line.lineBytes, startUs = line.microseconds;
    uint32_t offset = 0;
    while (offset < pic.nativeSize) {
      const uint32_t length = std::min<uint32_t>(kChunkSize, pic.nativeSize - offset);
      ByteWriter w;
      EncodeAddress(w, {pic.memory, pic.album, pic.number});
      w.U32(pic.nativeSize);
      w.U32(offset);
      w.U16(static_cast<uint16_t>(length));
      if (link.Exchange(kReadData, w.bytes, reply, length) != kLinkOk) {
        state.SkipWithError("transfer failed");
        return;
      }
      line.microseconds += kTurnaroundUs;
      ++exchanges;
      offset += length;
    }
    payload += pic.nativeSize;
    lineBytes += line.lineBytes - startBytes;
    micros += line.microseconds - startUs;
  }
  state.counters["picture_bytes"] = static_cast<double>(pic.nativeSize);
  state.counters["byte_efficiency"] = static_cast<double>(payload) / static_cast<double>(lineBytes);
  const double lineRate = bps / 10.0;  // bytes per second the line can carry
  state.counters["rate_efficiency"] = (static_cast<double>(payload) / (micros / 1e6)) / lineRate;
  state.counters["line_seconds"] = micros / 1e6 / static_cast<double>(state.iterations());
  std::filesystem::remove_all(dir);
}

}  // namespace

BENCHMARK(LineEfficiency)->Args({115200, 1})->Args({230400, 1})->Args({115200, 0})->Args({230400, 0})->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
