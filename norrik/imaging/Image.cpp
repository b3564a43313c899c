// Small helpers of the imaging library: status names, image allocation,
// bitmap row layout and plain copies into bitmap rows.
#include "norrik/imaging/Imaging.h"

#include <cstring>
#include <new>

namespace norrik::imaging {

// Turns status values into fixed text, and creates and converts images behind checks that report a
// Status. MakeImage sizes a packed RGB buffer; ToBitmapRows flips such an image into blue, green,
// red rows, with BitmapRowBytes supplying the default stride. OutputSize is independent arithmetic
// on window sizes.
const char* StatusName(Status status) {
  switch (status) {
    case Status::Ok: return "ok";
    case Status::InvalidArgument: return "invalid argument";
    case Status::BadMonitor: return "monitor colour values describe no monitor";
    case Status::BufferTooSmall: return "output buffer too small";
    case Status::BadJpeg: return "damaged or unsupported JPEG data";
    case Status::TooLarge: return "picture too large";
    case Status::OutOfMemory: return "out of memory";
  }
  return "unknown status";
}

Status MakeImage(int width, int height, Image& out) {
  if (width <= 0 || height <= 0) return Status::InvalidArgument;
  if (width > kMaxDimension || height > kMaxDimension) return Status::TooLarge;
  try {
    out.width = width;
    out.height = height;
    out.rgb.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 3, 0);
  } catch (const std::bad_alloc&) {
    // Width and height are already set, so the reset stops a failed image from claiming pixels it
    // lacks.
    out = Image{};
    return Status::OutOfMemory;
  }
  return Status::Ok;
}

size_t BitmapRowBytes(int width, int bitsPerPixel) {
  if (width <= 0 || bitsPerPixel <= 0) return 0;
  // Rounds up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 words,
  // 16 bytes.
  return (static_cast<size_t>(width) * static_cast<size_t>(bitsPerPixel) + 31) / 32 * 4;
}

void OutputSize(int windowWidth, int windowHeight, int rotation, int& width, int& height) {
  const bool turned = (rotation & 1) != 0;
  width = turned ? windowHeight : windowWidth;
  height = turned ? windowWidth : windowHeight;
}

Status ToBitmapRows(const Image& src, uint8_t* out, size_t outSize, size_t rowBytes) {
  if (!src.IsValid() || out == nullptr) return Status::InvalidArgument;
  const size_t minRow = static_cast<size_t>(src.width) * 3;
  if (rowBytes == 0) rowBytes = BitmapRowBytes(src.width, 24);
  if (rowBytes < minRow) return Status::InvalidArgument;
  // Dividing avoids overflow in rowBytes * height; rowBytes is at least minRow here, so never
  // zero.
  if (outSize / rowBytes < static_cast<size_t>(src.height)) return Status::BufferTooSmall;
  for (int y = 0; y < src.height; ++y) {
    const uint8_t* s = src.rgb.data() + minRow * static_cast<size_t>(y);
    uint8_t* d = out + rowBytes * static_cast<size_t>(src.height - 1 - y);
    for (int x = 0; x < src.width; ++x, s += 3, d += 3) {
      d[0] = s[2];
      d[1] = s[1];
      d[2] = s[0];
    }
    // d now stands just past the last pixel, so only the padding is cleared.
    std::memset(d, 0, rowBytes - minRow);
  }
  return Status::Ok;
}

}  // namespace norrik::imaging
