// libFuzzer target for the ZPT readers (types 104, 101 and 100), the older
// files' classification and the decode-and-process paths behind them
// (Render, and DecodeImage with Process).
// The first byte chooses between the input as a whole file and small valid
// files of each type patched by the input, so that the fuzzer reaches the
// deep parts of every layout quickly.
// The file and the output rows live in buffers kept from input to input
// (each input in a fresh buffer cost an allocation, its page faults and the
// sanitizer's quarantine); the bytes past each one's size are poisoned, so
// AddressSanitizer stops a read or write past the end as it would at the end
// of a buffer of exactly that size.
#include <sanitizer/asan_interface.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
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

// A byte buffer kept from call to call whose bytes [size, capacity) are
// poisoned: to the sanitizer it ends exactly where a fresh one of that size
// would (the heap's redzone guards its start).
class KeptBuffer {
 public:
  ~KeptBuffer() { ASAN_UNPOISON_MEMORY_REGION(bytes_.get(), capacity_); }
  // Room for size bytes, all zero (as a fresh vector's).
  uint8_t* Zeroed(size_t size) {
    uint8_t* b = Room(size);
    std::memset(b, 0, size);
    return b;
  }
  // Room for size bytes of unspecified value, to be written by the caller;
  // Limit then cuts it to what was written.
  uint8_t* Room(size_t size) {
    if (size > capacity_) {
      ASAN_UNPOISON_MEMORY_REGION(bytes_.get(), capacity_);
      bytes_.reset(new uint8_t[size]);
      capacity_ = size;
    }
    Limit(size);
    return bytes_.get();
  }
  void Limit(size_t size) {
    ASAN_UNPOISON_MEMORY_REGION(bytes_.get(), size);
    ASAN_POISON_MEMORY_REGION(bytes_.get() + size, capacity_ - size);
  }

 private:
  std::unique_ptr<uint8_t[]> bytes_;
  size_t capacity_ = 0;
};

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
    static KeptBuffer rows;
    const size_t rowsSize = imaging::BitmapRowBytes(w, p.colour ? 24 : 8) * static_cast<size_t>(h);
    zpt::Render(picture, p, picture.width, picture.height, rows.Zeroed(rowsSize), rowsSize, 0);
  }
  imaging::Image image;
  if (zpt::DecodeImage(picture, image) != zpt::Status::Ok) return;
  if (!image.IsValid()) __builtin_trap();
  static KeptBuffer out;
  const size_t outSize = 40 * 30 * 3;
  imaging::Process(image, picture.attributes.whiteBalance, p, 40, 30, out.Zeroed(outSize), outSize, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t selector = data[0];
  const auto& bases = Bases();
  static KeptBuffer file;
  if (selector % 5 == 0) {
    // The input itself, copied so that reads past its end are caught.
    uint8_t* f = file.Room(size - 1);
    if (size > 1) std::memcpy(f, data + 1, size - 1);
    Exercise(size > 1 ? f : nullptr, size - 1, selector);  // empty as an empty vector's: no bytes at all
    return 0;
  }
  const std::vector<uint8_t>& base = bases[selector % 5 - 1];
  if (base.empty()) return 0;
  uint8_t* f = file.Room(base.size());
  std::memcpy(f, base.data(), base.size());
  size_t length = base.size();
  // Then: patches of three bytes each (offset low, offset high, new value);
  // a patch with offset 0xFFFF cuts the file at the value's share of it.
  for (size_t i = 1; i + 3 <= size; i += 3) {
    const size_t offset = byteorder::LoadLe16(data + i);
    if (offset == 0xFFFF) {
      length = length * data[i + 2] / 256;
      if (length == 0) break;
      continue;
    }
    f[offset % length] = data[i + 2];
  }
  file.Limit(length);
  Exercise(f, length, selector);
  return 0;
}
