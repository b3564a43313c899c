// TIFF, PNG and JPEG files of a delivered bitmap.
#include "ImageFiles.h"

#include <csetjmp>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>

#include <jpeglib.h>
#include <zlib.h>

#include "common/ByteOrder.h"

namespace glimmet {

namespace {

using byteorder::LoadLe16;
using byteorder::LoadLe32;

// Appends integers to a file image.
struct Writer {
  std::vector<uint8_t>& b;
  void U8(uint32_t v) { b.push_back(uint8_t(v)); }
  void Le16(uint32_t v) { U8(v), U8(v >> 8); }
  void Le32(uint32_t v) { Le16(v), Le16(v >> 16); }
  void Be32(uint32_t v) { U8(v >> 24), U8(v >> 16), U8(v >> 8), U8(v); }
  void Bytes(const void* p, size_t n) { b.insert(b.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n); }
};

// Top-down rows of R, G, B into `rgb` (width * 3 bytes each).
void RgbRow(const DibPicture& p, uint32_t y, uint8_t* rgb) {
  const uint8_t* bgr = p.Row(y);
  for (uint32_t x = 0; x < p.width; ++x, bgr += 3, rgb += 3) {
    rgb[0] = bgr[2];
    rgb[1] = bgr[1];
    rgb[2] = bgr[0];
  }
}

}  // namespace

bool ParseDib(const uint8_t* dib, size_t size, DibPicture* out) {
  if (!dib || size < 40 || LoadLe32(dib) < 40 || LoadLe32(dib) > size) return false;
  const int32_t width = int32_t(LoadLe32(dib + 4)), height = int32_t(LoadLe32(dib + 8));
  if (LoadLe16(dib + 12) != 1 || LoadLe16(dib + 14) != 24 || LoadLe32(dib + 16) != 0) return false;
  if (width <= 0 || height == 0 || height == INT32_MIN || width > 65535) return false;
  const uint32_t rows = uint32_t(height < 0 ? -height : height);
  const uint64_t rowBytes = (uint64_t(width) * 24 + 31) / 32 * 4;
  const uint64_t offset = LoadLe32(dib) + uint64_t(LoadLe32(dib + 32)) * 4;  // header and any colour table
  if (offset > size || rowBytes * rows > size - offset) return false;
  out->width = uint32_t(width);
  out->height = rows;
  out->rowBytes = uint32_t(rowBytes);
  out->bottomUp = height > 0;
  out->pixels = dib + offset;
  return true;
}

// Baseline TIFF, little-endian: the header, the pixels as one strip of
// R, G, B bytes, the resolution and sample sizes, then the one directory.
bool EncodeTiff(const DibPicture& p, uint32_t dpi, std::vector<uint8_t>* out) {
  out->clear();
  const uint64_t strip = uint64_t(p.width) * 3 * p.height;
  if (p.width == 0 || p.height == 0 || strip > 0xF0000000u) return false;
  try {
    std::vector<uint8_t> b;
    b.reserve(size_t(strip) + 512);
    Writer w{b};
    w.U8('I'), w.U8('I'), w.Le16(42);
    const uint32_t stripAt = 8, extraAt = uint32_t(stripAt + strip + (strip & 1));
    const uint32_t ifdAt = extraAt + 8 + 8 + 6 + 2;  // two rationals, three shorts, word alignment
    w.Le32(ifdAt);
    b.resize(stripAt + size_t(strip));
    for (uint32_t y = 0; y < p.height; ++y) RgbRow(p, y, b.data() + stripAt + size_t(y) * p.width * 3);
    if (strip & 1) w.U8(0);
    w.Le32(dpi), w.Le32(1);  // XResolution
    w.Le32(dpi), w.Le32(1);  // YResolution
    w.Le16(8), w.Le16(8), w.Le16(8);  // BitsPerSample
    w.Le16(0);
    struct Entry { uint16_t tag, type; uint32_t count, value; };
    enum : uint16_t { kShort = 3, kLong = 4, kRational = 5 };
    const Entry entries[] = {
        {254, kLong, 1, 0},                                  // NewSubfileType: a full picture
        {256, kLong, 1, p.width},                            // ImageWidth
        {257, kLong, 1, p.height},                           // ImageLength
        {258, kShort, 3, extraAt + 16},                      // BitsPerSample 8, 8, 8
        {259, kShort, 1, 1},                                 // Compression: none
        {262, kShort, 1, 2},                                 // PhotometricInterpretation: RGB
        {273, kLong, 1, stripAt},                            // StripOffsets
        {277, kShort, 1, 3},                                 // SamplesPerPixel
        {278, kLong, 1, p.height},                           // RowsPerStrip
        {279, kLong, 1, uint32_t(strip)},                    // StripByteCounts
        {282, kRational, 1, extraAt},                        // XResolution
        {283, kRational, 1, extraAt + 8},                    // YResolution
        {284, kShort, 1, 1},                                 // PlanarConfiguration: chunky
        {296, kShort, 1, 2},                                 // ResolutionUnit: inch
    };
    w.Le16(uint16_t(std::size(entries)));
    for (const Entry& e : entries) {
      w.Le16(e.tag), w.Le16(e.type), w.Le32(e.count);
      if (e.type == kShort && e.count == 1)
        w.Le16(e.value), w.Le16(0);  // a short sits left-justified in the value field
      else
        w.Le32(e.value);
    }
    w.Le32(0);  // no further directory
    out->swap(b);
    return true;
  } catch (const std::bad_alloc&) {
    out->clear();
    return false;
  }
}

// PNG: 8-bit truecolour, rows unfiltered, one deflate stream over them.
bool EncodePng(const DibPicture& p, uint32_t dpi, std::vector<uint8_t>* out) {
  out->clear();
  const uint64_t raw = (uint64_t(p.width) * 3 + 1) * p.height;
  if (p.width == 0 || p.height == 0 || raw > 0x7FFFFFFFu) return false;
  try {
    std::vector<uint8_t> rows(static_cast<size_t>(raw));
    const size_t stride = size_t(p.width) * 3 + 1;
    for (uint32_t y = 0; y < p.height; ++y) {
      rows[y * stride] = 0;  // filter: none
      RgbRow(p, y, rows.data() + y * stride + 1);
    }
    uLongf packedSize = compressBound(uLong(raw));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, rows.data(), uLong(raw), 6) != Z_OK) return false;
    packed.resize(packedSize);
    rows = std::vector<uint8_t>();

    std::vector<uint8_t> b;
    b.reserve(packed.size() + 128);
    Writer w{b};
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    w.Bytes(kSignature, sizeof kSignature);
    const auto chunk = [&](const char* type, const std::vector<uint8_t>& data) {
      w.Be32(uint32_t(data.size()));
      const size_t at = b.size();
      w.Bytes(type, 4);
      w.Bytes(data.data(), data.size());
      w.Be32(uint32_t(crc32(0, b.data() + at, uInt(b.size() - at))));
    };
    std::vector<uint8_t> header;
    Writer h{header};
    h.Be32(p.width), h.Be32(p.height), h.U8(8), h.U8(2), h.U8(0), h.U8(0), h.U8(0);
    chunk("IHDR", header);
    std::vector<uint8_t> phys;
    Writer ph{phys};
    const uint32_t perMetre = uint32_t((uint64_t(dpi) * 10000 + 127) / 254);
    ph.Be32(perMetre), ph.Be32(perMetre), ph.U8(1);
    chunk("pHYs", phys);
    chunk("IDAT", packed);
    chunk("IEND", {});
    out->swap(b);
    return true;
  } catch (const std::bad_alloc&) {
    out->clear();
    return false;
  }
}

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return.
struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf back;
};

void JpegErrorExit(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->back, 1); }
void JpegQuiet(j_common_ptr, int) {}

}  // namespace

bool EncodeJpeg(const DibPicture& p, uint32_t dpi, int quality, std::vector<uint8_t>* out) {
  out->clear();
  if (p.width == 0 || p.height == 0 || p.width > JPEG_MAX_DIMENSION || p.height > JPEG_MAX_DIMENSION) return false;
  if (quality < 1) quality = 1;
  if (quality > 100) quality = 100;
  std::vector<uint8_t> row;
  try {
    row.resize(size_t(p.width) * 3);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Everything libjpeg may leave behind at a longjmp lives out here.
  jpeg_compress_struct info{};
  JpegError error{};
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = JpegErrorExit;
  error.manager.emit_message = JpegQuiet;
  if (setjmp(error.back)) {
    jpeg_destroy_compress(&info);
    std::free(buffer);
    out->clear();
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = p.width;
  info.image_height = p.height;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  // Full-resolution colour from quality 90 up: the chroma of the camera's
  // small details is kept where the application asked for a fine picture.
  if (quality >= 90)
    for (int c = 0; c < info.num_components; ++c) info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
  info.dct_method = JDCT_ISLOW;
  info.write_JFIF_header = TRUE;
  info.density_unit = 1;  // dots per inch
  info.X_density = info.Y_density = uint16_t(dpi > 65535 ? 65535 : dpi);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    RgbRow(p, info.next_scanline, row.data());
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  bool ok = true;
  try {
    out->assign(buffer, buffer + size);
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  std::free(buffer);
  return ok;
}

int JpegQualityFromCapability(int32_t value) {
  if (value >= 0 && value <= 100) return value == 0 ? 1 : int(value);
  switch (value) {
    case -3: return 50;   // TWJQ_LOW
    case -2: return 75;   // TWJQ_MEDIUM
    case -1: return 95;   // TWJQ_HIGH
  }
  return 0;
}

}  // namespace glimmet
