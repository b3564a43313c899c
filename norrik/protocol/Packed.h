// Packed pictures: how an uncompressed picture's ZPT data travels. Its raw
// pixel rows go through a per-row predictor (none, left, up, average or
// Paeth, whichever leaves the smallest residuals) and everything through
// deflate; the receiver gets back exactly the camera's bytes, checked by
// their size and CRC-32.
//
// Layout, little-endian:
//   0  "TPK1"
//   4  u32 size of the unpacked data
//   8  u32 CRC-32 of the unpacked data (IEEE, as zlib)
//   12 u32 offset of the first pixel row in the data
//   16 u32 bytes per row (3 per pixel), u32 rows
//   24 a zlib stream of: the bytes before the rows, each row as a predictor
//      byte (0-4) and its residuals, the bytes after the rows
// Pure C++ over zlib, no Win32.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace norrik::proto {

constexpr size_t kPackedHeaderSize = 24;

// Where the pixel rows lie in the data to pack; rows 0 packs it all as bytes.
struct PackedRows {
  uint32_t offset = 0, rowBytes = 0, rows = 0;
};

// Packs size bytes of data; false when the rows do not lie inside it.
bool PackPicture(const uint8_t* data, size_t size, const PackedRows& rows, std::vector<uint8_t>& out,
                 int level = 9);

enum class UnpackStatus { kOk, kDamaged, kWrongSize, kNoMemory };

// Unpacks into out, which must be exactly the unpacked size the caller
// expects (the picture's size as its information gave it). Anything but a
// sound packed stream of that size whose CRC-32 matches gives kDamaged or
// kWrongSize, and out is then cleared to zeros: never more than outSize
// bytes are written, and never a picture that differs from the camera's.
UnpackStatus UnpackPicture(const uint8_t* packed, size_t size, uint8_t* out, size_t outSize);

// The largest packed size a picture of unpacked bytes can honestly have.
size_t PackedBound(size_t unpacked);

}  // namespace norrik::proto
