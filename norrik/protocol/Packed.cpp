// Row prediction and deflate for uncompressed pictures on the line.
#include "Packed.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "common/ByteOrder.h"

namespace norrik::proto {
namespace {

constexpr uint8_t kMagic[4] = {'T', 'P', 'K', '1'};
constexpr int kPixelBytes = 3;
enum Predictor : uint8_t { kNone = 0, kLeft = 1, kUp = 2, kAverage = 3, kPaeth = 4 };

uint8_t PaethOf(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
  return static_cast<uint8_t>(pb <= pc ? b : c);
}

// The prediction of byte i of a row from its left neighbour (a), the byte above
// (b) and the one above-left (c); up is null for the first row.
inline uint8_t Predict(uint8_t kind, const uint8_t* row, const uint8_t* up, size_t i) {
  const int a = i >= kPixelBytes ? row[i - kPixelBytes] : 0;
  const int b = up ? up[i] : 0;
  const int c = up && i >= kPixelBytes ? up[i - kPixelBytes] : 0;
  switch (kind) {
    case kLeft: return static_cast<uint8_t>(a);
    case kUp: return static_cast<uint8_t>(b);
    case kAverage: return static_cast<uint8_t>((a + b) / 2);
    case kPaeth: return PaethOf(a, b, c);
    default: return 0;
  }
}

uint32_t Crc(const uint8_t* p, size_t n) {
  uLong crc = crc32(0L, Z_NULL, 0);
  while (n > 0) {
    const uInt piece = n > (1u << 30) ? (1u << 30) : static_cast<uInt>(n);
    crc = crc32(crc, p, piece);
    p += piece;
    n -= piece;
  }
  return static_cast<uint32_t>(crc);
}

bool RowsInside(const PackedRows& r, size_t size) {
  if (r.offset > size) return false;
  if (r.rows == 0) return true;
  if (r.rowBytes == 0 || r.rowBytes % kPixelBytes != 0) return false;
  const uint64_t end = static_cast<uint64_t>(r.offset) + static_cast<uint64_t>(r.rowBytes) * r.rows;
  return r.offset <= size && end <= size;
}

}  // namespace

size_t PackedBound(size_t unpacked) {
  // Every row grows by its predictor byte (at most one per three bytes), and
  // deflate's stored blocks add five bytes per 16 KB plus its own framing.
  const size_t filtered = unpacked + unpacked / kPixelBytes + 1;
  return kPackedHeaderSize + filtered + filtered / 16000 * 5 + 64;
}

bool PackPicture(const uint8_t* data, size_t size, const PackedRows& rows, std::vector<uint8_t>& out, int level) {
  if (!RowsInside(rows, size) || size > 0xFFFFFFFFu) return false;
  const size_t rowsBytes = static_cast<size_t>(rows.rowBytes) * rows.rows;
  std::vector<uint8_t> filtered;
  filtered.reserve(size + rows.rows);
  filtered.insert(filtered.end(), data, data + rows.offset);
  std::vector<uint8_t> trial(rows.rowBytes);
  for (uint32_t y = 0; y < rows.rows; ++y) {
    const uint8_t* row = data + rows.offset + static_cast<size_t>(y) * rows.rowBytes;
    const uint8_t* up = y > 0 ? row - rows.rowBytes : nullptr;
    // The predictor that leaves the smallest residuals, read as signed bytes.
    uint8_t best = kNone;
    uint64_t bestCost = UINT64_MAX;
    for (uint8_t kind = kNone; kind <= kPaeth; ++kind) {
      uint64_t cost = 0;
      for (size_t i = 0; i < rows.rowBytes; ++i) {
        const int8_t r = static_cast<int8_t>(row[i] - Predict(kind, row, up, i));
        cost += static_cast<uint64_t>(r < 0 ? -r : r);
      }
      if (cost < bestCost) {
        bestCost = cost;
        best = kind;
      }
    }
    filtered.push_back(best);
    for (size_t i = 0; i < rows.rowBytes; ++i) trial[i] = static_cast<uint8_t>(row[i] - Predict(best, row, up, i));
    filtered.insert(filtered.end(), trial.begin(), trial.end());
  }
  filtered.insert(filtered.end(), data + rows.offset + rowsBytes, data + size);

  uLongf packedSize = compressBound(static_cast<uLong>(filtered.size()));
  out.assign(kPackedHeaderSize + packedSize, 0);
  if (compress2(out.data() + kPackedHeaderSize, &packedSize, filtered.data(), static_cast<uLong>(filtered.size()),
                level) != Z_OK)
    return false;
  out.resize(kPackedHeaderSize + packedSize);
  std::memcpy(out.data(), kMagic, 4);
  byteorder::StoreLe32(out.data() + 4, static_cast<uint32_t>(size));
  byteorder::StoreLe32(out.data() + 8, Crc(data, size));
  byteorder::StoreLe32(out.data() + 12, rows.offset);
  byteorder::StoreLe32(out.data() + 16, rows.rowBytes);
  byteorder::StoreLe32(out.data() + 20, rows.rows);
  return true;
}

namespace {

UnpackStatus Unpack(const uint8_t* packed, size_t size, uint8_t* out, size_t outSize) {
  if (outSize == 0) return UnpackStatus::kWrongSize;
  if (size < kPackedHeaderSize || std::memcmp(packed, kMagic, 4) != 0) return UnpackStatus::kDamaged;
  if (byteorder::LoadLe32(packed + 4) != outSize) return UnpackStatus::kWrongSize;
  const uint32_t crc = byteorder::LoadLe32(packed + 8);
  PackedRows rows;
  rows.offset = byteorder::LoadLe32(packed + 12);
  rows.rowBytes = byteorder::LoadLe32(packed + 16);
  rows.rows = byteorder::LoadLe32(packed + 20);
  if (!RowsInside(rows, outSize)) return UnpackStatus::kDamaged;
  const size_t filteredSize = outSize + rows.rows;
  std::vector<uint8_t> filtered;
  try {
    filtered.resize(filteredSize);
  } catch (const std::bad_alloc&) {
    return UnpackStatus::kNoMemory;
  }
  // Exactly filteredSize bytes, the stream's end and no byte after it.
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return UnpackStatus::kNoMemory;
  const uint8_t* in = packed + kPackedHeaderSize;
  size_t inLeft = size - kPackedHeaderSize;
  uint8_t* to = filtered.data();
  size_t outLeft = filteredSize;
  int zr = Z_OK;
  while (zr == Z_OK) {
    // zlib counts in uInt: hand it at most 1 GB at a time either way.
    const uInt inPiece = inLeft > (1u << 30) ? (1u << 30) : static_cast<uInt>(inLeft);
    const uInt outPiece = outLeft > (1u << 30) ? (1u << 30) : static_cast<uInt>(outLeft);
    z.next_in = const_cast<Bytef*>(in);
    z.avail_in = inPiece;
    z.next_out = to;
    z.avail_out = outPiece;
    zr = inflate(&z, Z_NO_FLUSH);
    const size_t used = inPiece - z.avail_in, made = outPiece - z.avail_out;
    in += used;
    inLeft -= used;
    to += made;
    outLeft -= made;
    if (zr == Z_OK && used == 0 && made == 0) break;  // no progress: more input or room wanted
  }
  inflateEnd(&z);
  if (zr != Z_STREAM_END || outLeft != 0 || inLeft != 0) return UnpackStatus::kDamaged;

  const uint8_t* f = filtered.data();
  std::memcpy(out, f, rows.offset);
  f += rows.offset;
  for (uint32_t y = 0; y < rows.rows; ++y) {
    const uint8_t kind = *f++;
    if (kind > kPaeth) return UnpackStatus::kDamaged;
    uint8_t* row = out + rows.offset + static_cast<size_t>(y) * rows.rowBytes;
    const uint8_t* up = y > 0 ? row - rows.rowBytes : nullptr;
    for (size_t i = 0; i < rows.rowBytes; ++i) row[i] = static_cast<uint8_t>(f[i] + Predict(kind, row, up, i));
    f += rows.rowBytes;
  }
  const size_t tail = outSize - rows.offset - static_cast<size_t>(rows.rowBytes) * rows.rows;
  std::memcpy(out + outSize - tail, f, tail);
  return Crc(out, outSize) == crc ? UnpackStatus::kOk : UnpackStatus::kDamaged;
}

}  // namespace

UnpackStatus UnpackPicture(const uint8_t* packed, size_t size, uint8_t* out, size_t outSize) {
  const UnpackStatus st = Unpack(packed, size, out, outSize);
  if (st != UnpackStatus::kOk && outSize > 0) std::memset(out, 0, outSize);
  return st;
}

}  // namespace norrik::proto
