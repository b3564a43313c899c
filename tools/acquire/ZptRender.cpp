// zpt-render: the camera driver's decoding of a ZPT file, built natively from
// the driver's pure ZPT and imaging code, as a BMP file: the factory monitor
// colour values, automatic white balance, no rotation, the given output width.
// A second reference beside nrkrender (the Windows driver itself), made by
// another compiler for another processor.
// usage: zpt-render ZPT-FILE WIDTH BMP-FILE
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "common/ByteOrder.h"
#include "norrik/zpt/Zpt.h"

namespace img = norrik::imaging;
namespace zpt = norrik::zpt;

namespace {

int Fail(const char* what) {
  std::fprintf(stderr, "zpt-render: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return Fail("usage: zpt-render ZPT-FILE WIDTH BMP-FILE");
  const int width = std::atoi(argv[2]);
  if (width != 1280 && width != 960 && width != 640 && width != 320) return Fail("width: 1280, 960, 640 or 320");
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  zpt::Picture picture;
  if (data.empty() || zpt::Parse(data.data(), data.size(), picture) != zpt::Status::Ok)
    return Fail("not a readable ZPT file");
  img::Processing processing;
  processing.rotation = 0;
  processing.colour = true;
  processing.whiteBalanceMode = img::kWhiteBalanceAuto;
  processing.monitor = {0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 2.3, 6500.0};
  const int height = img::WindowHeightForWidth(width);
  const size_t rowBytes = img::BitmapRowBytes(width, 24);
  std::vector<uint8_t> file(54 + rowBytes * static_cast<size_t>(height));
  if (zpt::Render(picture, processing, width, height, file.data() + 54, file.size() - 54, 0) != img::Status::Ok)
    return Fail("the picture cannot be decoded");
  // BITMAPFILEHEADER and BITMAPINFOHEADER, little-endian.
  file[0] = 'B', file[1] = 'M';
  byteorder::StoreLe32(&file[2], static_cast<uint32_t>(file.size()));
  byteorder::StoreLe32(&file[10], 54);
  byteorder::StoreLe32(&file[14], 40);
  byteorder::StoreLe32(&file[18], static_cast<uint32_t>(width));
  byteorder::StoreLe32(&file[22], static_cast<uint32_t>(height));
  byteorder::StoreLe16(&file[26], 1);
  byteorder::StoreLe16(&file[28], 24);
  byteorder::StoreLe32(&file[34], static_cast<uint32_t>(file.size() - 54));
  std::ofstream out(argv[3], std::ios::binary);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  if (!out) return Fail("cannot write the BMP file");
  return 0;
}
