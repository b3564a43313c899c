// nrkrender: the camera driver's own decoding of a ZPT file, as a BMP file.
// It opens Norrik without a camera and processes the file with the factory
// monitor colour values and the given output width, by default with
// automatic white balance and no rotation: what an acquisition without the
// window at that transfer width must deliver for the same picture. A picture
// turned (quarter turns to the left, 0-3) or given another white-balance mode
// (0-4) in the acquire window is decoded with those settings instead.
// usage: nrkrender ZPT-FILE WIDTH BMP-FILE [ROTATION [WHITE-BALANCE]]
// With TAMBER_RENDER_TIMES=N in the environment it also times the decoding
// and processing (NrkProcNativePicture) N times and prints the median, for
// tools/bench/decode-timing.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <vector>

#include "norrik/Norrik.h"

namespace {

bool ReadWhole(const char* path, std::vector<uint8_t>& out) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  uint8_t chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) out.insert(out.end(), chunk, chunk + n);
  std::fclose(f);
  return !out.empty();
}

int Fail(const char* what, int status) {
  std::printf("FAIL %s: %d\n", what, status);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc > 6) {
    std::printf("usage: nrkrender ZPT-FILE WIDTH BMP-FILE [ROTATION [WHITE-BALANCE]]\n");
    return 2;
  }
  const int width = std::atoi(argv[2]);
  if (width != 1280 && width != 960 && width != 640 && width != 320) return Fail("width", width);
  const int rotation = argc > 4 ? std::atoi(argv[4]) : 0;
  if (rotation < 0 || rotation > 3) return Fail("rotation", rotation);
  const int whiteBalance = argc > 5 ? std::atoi(argv[5]) : 0;
  if (whiteBalance < 0 || whiteBalance > 4) return Fail("white balance", whiteBalance);
  std::vector<uint8_t> zpt;
  if (!ReadWhole(argv[1], zpt)) return Fail("cannot read the ZPT file", 0);

  NrkDriverBlock driver{};
  driver.model = NRK_MODEL_TAMBER;
  int16_t version = NRK_VERSION;
  NrkStatus rc = NrkOpenDriver(&version, &driver);
  if (rc) return Fail("NrkOpenDriver", rc);
  char identity[NRK_ID_BUFFER_SIZE] = {};
  NrkCameraBlock camera{};
  camera.driver = &driver;
  camera.mode = NRK_MODE_NO_CAMERA;
  camera.identity = identity;
  if ((rc = NrkOpenCamera(&camera))) return Fail("NrkOpenCamera", rc);

  ImageProcessingRecord p{};
  p.one = 1;
  p.colour = 1;
  p.rotation = rotation;
  p.whiteBalance = whiteBalance;
  p.factors[0] = p.factors[1] = p.factors[2] = 1.0;
  p.redX = 0.64, p.redY = 0.33, p.grnX = 0.30, p.grnY = 0.60, p.bluX = 0.15, p.bluY = 0.06;
  p.gamma = 2.3, p.whiteTemp = 6500.0;
  if ((rc = NrkSetImageProcessing(&camera, &p))) return Fail("NrkSetImageProcessing", rc);
  NrkOutputWindow window{};
  window.width = int16_t(width);
  window.height = int16_t(width * 3 / 4);
  if ((rc = NrkSetOutputWindow(&camera, &window))) return Fail("NrkSetOutputWindow", rc);

  NrkBuffer native{zpt.data(), int32_t(zpt.size()), {0, 0}};
  ThumbnailInfo info{};
  if ((rc = NrkGetNativePictInfo(&camera, &native, 0, &info, nullptr))) return Fail("NrkGetNativePictInfo", rc);
  const size_t rowBytes = (size_t(info.width) * 3 + 3) & ~size_t(3);
  const size_t rowBytesTurned = (size_t(info.height) * 3 + 3) & ~size_t(3);
  std::vector<uint8_t> rows(std::max(rowBytes * size_t(info.height), rowBytesTurned * size_t(info.width)));
  NrkBuffer output{rows.data(), int32_t(rows.size()), {0, 0}};
  if ((rc = NrkProcNativePicture(&camera, &info, &native, &output, nullptr))) return Fail("NrkProcNativePicture", rc);
  char times[16] = {};
  if (GetEnvironmentVariableA("TAMBER_RENDER_TIMES", times, sizeof times) > 0 && std::atoi(times) > 0) {
    LARGE_INTEGER frequency, t0, t1;
    QueryPerformanceFrequency(&frequency);
    std::vector<double> ms;
    for (int i = std::atoi(times); i > 0; --i) {
      QueryPerformanceCounter(&t0);
      rc = NrkProcNativePicture(&camera, &info, &native, &output, nullptr);
      QueryPerformanceCounter(&t1);
      if (rc) return Fail("NrkProcNativePicture", rc);
      ms.push_back(double(t1.QuadPart - t0.QuadPart) * 1000.0 / double(frequency.QuadPart));
    }
    std::sort(ms.begin(), ms.end());
    std::printf("decode and process: median %.2f ms, fastest %.2f ms over %zu runs (%d-bit)\n", ms[ms.size() / 2],
                ms.front(), ms.size(), int(sizeof(void*) * 8));
  }
  NrkCloseCamera(&camera);
  NrkCloseDriver(&driver);

  // The picture information is the upright picture's; a quarter turn swaps
  // the output's sides.
  const bool turned = rotation == 1 || rotation == 3;
  const long outWidth = turned ? info.height : info.width, outHeight = turned ? info.width : info.height;
  BITMAPINFOHEADER bih{};
  bih.biSize = sizeof bih;
  bih.biWidth = outWidth;
  bih.biHeight = outHeight;
  bih.biPlanes = 1;
  bih.biBitCount = 24;
  bih.biCompression = BI_RGB;
  bih.biSizeImage = DWORD(rows.size());
  BITMAPFILEHEADER bfh{};
  bfh.bfType = 0x4D42;
  bfh.bfOffBits = sizeof bfh + sizeof bih;
  bfh.bfSize = bfh.bfOffBits + bih.biSizeImage;
  FILE* f = std::fopen(argv[3], "wb");
  if (!f) return Fail("cannot create the BMP file", 0);
  bool ok = std::fwrite(&bfh, sizeof bfh, 1, f) == 1 && std::fwrite(&bih, sizeof bih, 1, f) == 1 &&
            std::fwrite(rows.data(), 1, rows.size(), f) == rows.size();
  if (std::fclose(f) != 0 || !ok) return Fail("cannot write the BMP file", 0);
  std::printf("rendered: %ldx%ld %s\n", outWidth, outHeight, argv[3]);
  return 0;
}
