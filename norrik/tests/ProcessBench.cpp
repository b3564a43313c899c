// Timing of the driver's NrkProcNativePicture on a 1280 x 960 ZPT picture
// (quality 1), against libjpeg-turbo's own decode of the same stream, in
// pairs: each round decodes once with libjpeg-turbo and processes once
// through the driver, and the medians of the rounds give the ratio. The same
// source builds natively (the driver's sources linked in) and as a 32-bit
// Windows program that calls the real Norrik.dll under wine.
// usage: norrik_process_bench [ROUNDS [PHOTO.jpg [ONLY]]]
// (ONLY: run just the cases whose scene or processing contains this text,
// for a profiler). NORRIK_BENCH_OUTPUT_AT=N places the output buffer N
// bytes past a 64-byte boundary (by default it lies where the heap put it):
// libjpeg-turbo writes rows that start on a boundary of its vectors past
// the cache, and the timings of the paths that read rows back depend on it.
// Scenes: the emulator's chart, and a photograph (a JPEG file that libjpeg
// reads, scaled to 1280 x 960) or, without one, a synthetic photograph-like scene.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "norrik/Norrik.h"
#include "norrik/imaging/Imaging.h"
#include "norrik/zpt/Zpt.h"
#include "norrik/zpt/bench/PhotoScene.h"
#include "norrik/zpt/bench/ReferenceDecode.h"

using namespace norrik;

namespace {


bool ReadFile(const char* path, std::vector<uint8_t>& out) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  uint8_t chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) out.insert(out.end(), chunk, chunk + n);
  std::fclose(f);
  return !out.empty();
}

struct Scene {
  std::string name;
  std::vector<uint8_t> zpt;
  const uint8_t* jpeg = nullptr;
  size_t jpegSize = 0;
};

bool MakeZpt(const imaging::Image& image, Scene& s) {
  zpt::WriteRequest q;
  q.cameraType = zpt::kCameraTamber;
  q.image = &image;
  q.attributes.quality = 1;
  q.attributes.whiteBalance = zpt::DefaultWhiteBalanceSets();
  if (zpt::Write(q, s.zpt) != zpt::Status::Ok) return false;
  zpt::Picture p;
  if (zpt::Parse(s.zpt.data(), s.zpt.size(), p) != zpt::Status::Ok) return false;
  s.jpeg = p.imageData;
  s.jpegSize = p.imageSize;
  return true;
}

// Any JPEG file libjpeg-turbo reads (progressive too), to RGB.
bool DecodeAny(const std::vector<uint8_t>& file, imaging::Image& out) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, const_cast<uint8_t*>(file.data()), static_cast<unsigned long>(file.size()));
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK || cinfo.image_width > 8192 || cinfo.image_height > 8192) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  out.width = static_cast<int>(cinfo.output_width);
  out.height = static_cast<int>(cinfo.output_height);
  out.rgb.resize(size_t(out.width) * out.height * 3);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = out.rgb.data() + size_t(cinfo.output_scanline) * out.width * 3;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

struct Case {
  const char* what;
  int width, rotation, whiteBalance;
  bool otherPhosphors;
};

const Case kCases[] = {
    {"1280, auto balance", 1280, 0, 0, false},
    {"1280, daylight", 1280, 0, 1, false},
    {"1280, tungsten", 1280, 0, 2, false},
    {"1280, fluorescent", 1280, 0, 3, false},
    {"1280, no balance", 1280, 0, 4, false},
    {"1280, custom", 1280, 0, 5, false},
    {"1280, other phosphors (matrix)", 1280, 0, 0, true},
    {"1280, quarter turn", 1280, 1, 0, false},
    {"1280, half turn", 1280, 2, 0, false},
    {"1280, three quarters", 1280, 3, 0, false},
    {"960 x 720", 960, 0, 0, false},
    {"640 x 480", 640, 0, 0, false},
    {"320 x 240", 320, 0, 0, false},
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
#if defined(__GLIBC__)
  // glibc raises its mmap threshold when a large block is freed (the
  // photograph's decoding frees several): the chart's timings then depended
  // on whether a photograph was loaded first (a third slower with one, from
  // the heap's trimming and page faults). A fixed threshold keeps every run
  // in the same state.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
  const int rounds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 41;
  std::vector<Scene> scenes(2);
  imaging::Image chart, photo;
  imaging::MakeScene(2026, 1280, 960, chart);
  scenes[0].name = "chart";
  if (!MakeZpt(chart, scenes[0])) return 1;
  std::vector<uint8_t> file;
  imaging::Image decoded;
  if (argc > 2 && ReadFile(argv[2], file) &&
      DecodeAny(file, decoded) &&
      imaging::Resize(decoded, 1280, 960, photo) == imaging::Status::Ok) {
    scenes[1].name = "photograph";
  } else {
    if (argc > 2) std::printf("cannot use %s: the synthetic photograph-like scene instead\n", argv[2]);
    MakePhotoScene(photo);
    scenes[1].name = "photo-like";
  }
  if (!MakeZpt(photo, scenes[1])) return 1;

  NrkDriverBlock driver{};
  driver.model = NRK_MODEL_TAMBER;
  int16_t version = NRK_VERSION;
  if (NrkOpenDriver(&version, &driver)) return 1;
  char identity[NRK_ID_BUFFER_SIZE] = {};
  NrkCameraBlock camera{};
  camera.driver = &driver;
  camera.mode = NRK_MODE_NO_CAMERA;
  camera.identity = identity;
  if (NrkOpenCamera(&camera)) return 1;

  std::vector<uint8_t> ref(1280 * 960 * 3), buffer(1280 * 960 * 3 + 4096);
  uint8_t* out = buffer.data();
  size_t outSize = buffer.size();
  if (const char* at = std::getenv("NORRIK_BENCH_OUTPUT_AT")) {
    const size_t want = static_cast<size_t>(std::atoi(at)) % 64;
    const size_t skip = (want + 64 - reinterpret_cast<uintptr_t>(out) % 64) % 64;
    out += skip;
    outSize -= skip;
  }
  std::printf("%s build, per-pixel loops %s; %d rounds; JPEG streams: %s %zu bytes, %s %zu bytes; "
              "output at %u mod 64\n",
              sizeof(void*) == 4 ? "32-bit" : "64-bit", imaging::PixelPathName(imaging::ActivePixelPath()), rounds,
              scenes[0].name.c_str(), scenes[0].jpegSize, scenes[1].name.c_str(), scenes[1].jpegSize,
              static_cast<unsigned>(reinterpret_cast<uintptr_t>(out) % 64));
  std::printf("%-11s %-32s %9s %9s %7s\n", "scene", "processing", "ours ms", "jpeg ms", "ratio");
  // (The case's name is made on the stack: a heap block made and freed
  // per case moved the driver's own blocks and changed the 32-bit timings
  // of the in-place paths by a fifth.)
  const char* only = argc > 3 ? argv[3] : nullptr;
  for (const Scene& s : scenes)
    for (const Case& c : kCases) {
      char name[96];
      std::snprintf(name, sizeof name, "%s %s", s.name.c_str(), c.what);
      if (only && !std::strstr(name, only)) continue;
      ImageProcessingRecord p{};
      p.one = 1;
      p.colour = 1;
      p.rotation = c.rotation;
      p.whiteBalance = c.whiteBalance;
      p.factors[0] = 1.2, p.factors[1] = 1.0, p.factors[2] = 1.4;
      p.redX = 0.64, p.redY = 0.33, p.grnX = c.otherPhosphors ? 0.28 : 0.30, p.grnY = 0.60;
      p.bluX = 0.15, p.bluY = 0.06, p.gamma = 2.3, p.whiteTemp = 6500.0;
      NrkOutputWindow window{};
      window.width = int16_t(c.width);
      window.height = int16_t(c.width * 3 / 4);
      NrkBuffer native{const_cast<uint8_t*>(s.zpt.data()), int32_t(s.zpt.size()), {0, 0}};
      NrkBuffer output{out, int32_t(outSize), {0, 0}};
      ThumbnailInfo info{};
      if (NrkSetImageProcessing(&camera, &p) || NrkSetOutputWindow(&camera, &window) ||
          NrkGetNativePictInfo(&camera, &native, 0, &info, nullptr)) {
        std::printf("%-11s %-32s FAILED to set up\n", s.name.c_str(), c.what);
        continue;
      }
      std::vector<double> theirs, ours;
      bool ok = true;
      for (int round = 0; round < rounds && ok; ++round) {
        const auto t0 = std::chrono::steady_clock::now();
        ReferenceDecode(s.jpeg, s.jpegSize, ref.data());
        const auto t1 = std::chrono::steady_clock::now();
        ok = NrkProcNativePicture(&camera, &info, &native, &output, nullptr) == NRK_OK;
        const auto t2 = std::chrono::steady_clock::now();
        theirs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        ours.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
      }
      if (!ok) {
        std::printf("%-11s %-32s FAILED\n", s.name.c_str(), c.what);
        continue;
      }
      const double o = Median(ours), r = Median(theirs);
      std::printf("%-11s %-32s %9.2f %9.2f %7.3f\n", s.name.c_str(), c.what, o, r, o / r);
    }
  NrkCloseCamera(&camera);
  NrkCloseDriver(&driver);
  return 0;
}
