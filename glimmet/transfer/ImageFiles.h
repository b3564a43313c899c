// The picture files a file transfer writes besides BMP: baseline TIFF
// (uncompressed RGB), PNG (deflate through zlib) and JPEG in a JFIF file
// (libjpeg-turbo). Each encoder reads the packed 24-bit bitmap the acquire
// library delivers and returns the whole file, so that nothing is written
// until the picture is encoded.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace glimmet {

// A packed 24-bit BI_RGB bitmap: its header and its rows (bottom-up when the
// height is positive, BGR, each row filled up to a multiple of 4 bytes).
struct DibPicture {
  uint32_t width = 0, height = 0;
  uint32_t rowBytes = 0;
  bool bottomUp = true;
  const uint8_t* pixels = nullptr;  // the first stored row

  // The pixels of top-down row y, in B, G, R order from the left.
  const uint8_t* Row(uint32_t y) const { return pixels + size_t(bottomUp ? height - 1 - y : y) * rowBytes; }
};

// Reads the header of a packed bitmap of `size` bytes; false unless it is a
// 24-bit BI_RGB bitmap whose rows all lie within the block.
bool ParseDib(const uint8_t* dib, size_t size, DibPicture* out);

// The encoders. `dpi` is the picture's resolution in dots per inch, recorded
// in the file. Each returns false, leaving `out` empty, when it cannot encode
// (no memory, a picture too large for the format).
bool EncodeTiff(const DibPicture& picture, uint32_t dpi, std::vector<uint8_t>* out);
bool EncodePng(const DibPicture& picture, uint32_t dpi, std::vector<uint8_t>* out);
// `quality` 1 to 100, as libjpeg's quality scale.
bool EncodeJpeg(const DibPicture& picture, uint32_t dpi, int quality, std::vector<uint8_t>* out);

// ICAP_JPEGQUALITY's value as a libjpeg quality: 0 to 100 as they are (0 as 1),
// TWJQ_LOW, TWJQ_MEDIUM and TWJQ_HIGH as 50, 75 and 95; anything else 0.
int JpegQualityFromCapability(int32_t value);

}  // namespace glimmet
