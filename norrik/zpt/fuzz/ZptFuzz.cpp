// libFuzzer target for the ZPT readers (types 104, 101 and 100), the older
// files' classification and the decode-and-process paths behind them
// (Render, and DecodeImage with Process).
// The first byte chooses between the input as a whole file and small valid
// files of each type patched by the input, so that the fuzzer reaches the
// deep parts of every layout quickly.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/ByteOrder.h"
#include "norrik/zpt/Zpt.h"

using namespace norrik;

namespace {

std::vector<uint8_t> Base(int type, int quality) {
  imaging::Image scene;
  imaging::MakeScene(static_cast<uint32_t>(type), 32, 24, scene);
  zpt::WriteRequest q;
  q.cameraType = type;
  q.image = &scene;
  q.attributes.quality = quality;
  q.attributes.name = "FUZZ";
  q.attributes.whiteBalance = zpt::DefaultWhiteBalanceSets();
  std::vector<uint8_t> out;
  zpt::Write(q, out);
  return out;
}

const std::vector<std::vector<uint8_t>>& Bases() {
  static const std::vector<std::vector<uint8_t>> bases = {
      Base(zpt::kCameraTamber, 0), Base(zpt::kCameraTamber, 1), Base(zpt::kCameraWendle, 1),
      Base(zpt::kCameraBrask, 0)};
  return bases;
}

void Exercise(const uint8_t* data, size_t size, uint8_t knobs) {
  int type = 0;
  zpt::ReadCameraType(data, size, type);
  zpt::ClassifyOlder(data, size);
  zpt::Picture picture;
  if (zpt::Parse(data, size, picture) != zpt::Status::Ok) return;
  if (picture.imageData < data || picture.imageData + picture.imageSize > data + size)
    __builtin_trap();  // an accepted picture must lie inside the buffer
  if (static_cast<size_t>(picture.width) * picture.height > (1u << 20)) return;
  imaging::Processing p;
  p.rotation = knobs & 3;
  p.colour = (knobs & 4) != 0;
  p.whiteBalanceMode = (knobs >> 3) % 6;
  {
    // The picture at its own size: JPEG data is decoded straight into these
    // rows, exactly as large as the layout needs.
    int w = 0, h = 0;
    imaging::OutputSize(picture.width, picture.height, p.rotation, w, h);
    std::vector<uint8_t> rows(imaging::BitmapRowBytes(w, p.colour ? 24 : 8) * static_cast<size_t>(h));
    zpt::Render(picture, p, picture.width, picture.height, rows.data(), rows.size(), 0);
  }
  imaging::Image image;
  if (zpt::DecodeImage(picture, image) != zpt::Status::Ok) return;
  if (!image.IsValid()) __builtin_trap();
  std::vector<uint8_t> out(40 * 30 * 3);
  imaging::Process(image, picture.attributes.whiteBalance, p, 40, 30, out.data(), out.size(), 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t selector = data[0];
  const auto& bases = Bases();
  if (selector % 5 == 0) {
    // The input itself, copied so that reads past its end are caught.
    std::vector<uint8_t> file(data + 1, data + size);
    Exercise(file.data(), file.size(), selector);
    return 0;
  }
  std::vector<uint8_t> file = bases[selector % 5 - 1];
  if (file.empty()) return 0;
  // Then: patches of three bytes each (offset low, offset high, new value);
  // a patch with offset 0xFFFF cuts the file at the value's share of it.
  for (size_t i = 1; i + 3 <= size; i += 3) {
    const size_t offset = byteorder::LoadLe16(data + i);
    if (offset == 0xFFFF) {
      file.resize(file.size() * data[i + 2] / 256);
      if (file.empty()) break;
      continue;
    }
    file[offset % file.size()] = data[i + 2];
  }
  Exercise(file.data(), file.size(), selector);
  return 0;
}
