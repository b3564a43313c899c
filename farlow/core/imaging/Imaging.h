// The display palette of 256-colour screens, the quarter turns of thumbnails
// and the error diffusion of 24-bit and grey pictures onto that palette.
// Pure C++, no Win32: the palette and bitmap classes fill their headers and
// call these functions for the pixels. Nothing here throws.
#pragma once

#include <cstddef>
#include <cstdint>

namespace imaging {

// The display palette: a cube of 7 red x 7 green x 4 blue levels (entries
// 0-195, entry = 49 x blue level + 7 x green level + red level) followed by
// 16 greys (entries 196-211).
constexpr int kPaletteSize = 212;
constexpr int kCubeSize = 196;
constexpr int kFirstGrey = 196;
constexpr int kGreyCount = 16;
constexpr int kColorTableEntries = 256;
constexpr size_t kColorTableBytes = kColorTableEntries * 4;  // blue, green, red, 0 per entry

struct PaletteEntry {
  uint8_t red, green, blue;
};

// Entry 0-211 of the display palette; any other index gives black.
PaletteEntry DisplayPaletteEntry(int index);

// Writes a bitmap's 256-entry colour table (1024 bytes): the 212 palette
// entries as blue, green, red, 0, then zeroes for entries 212-255.
void FillColorTable(uint8_t* table);
// Writes the grey ramp colour table: entry i = (i, i, i, 0).
void FillGreyRamp(uint8_t* table);

// Thumbnail sizes accepted by RotateThumbnail: 80 or 60 wide with at most
// 4800 pixels, any other width with at most 6144 (96 x 64 thumbnails).
constexpr int kMaxThumbPixels = 4800;
constexpr int kMaxOlderThumbPixels = 6144;

// Turns a thumbnail of width x height pixels (3 bytes each, blue, green, red,
// rows unpadded) by rotation quarter turns (0-3) into destination: rows of
// height pixels for rotations 1 and 3, of width pixels for 0 and 2. The output
// has 3 bytes a pixel, or 1 (the source's green byte) when grey. False for an
// unaccepted size (or one not positive), another rotation or a null buffer;
// destination is then not written.
bool RotateThumbnail(int width, int height, bool grey, int rotation, const uint8_t* source, uint8_t* destination);

// Row lengths of bottom-up bitmap rows, padded to a multiple of 4 bytes.
size_t PaddedRowBytes(size_t pixelBytes);

// Error diffusion onto the display palette. Source rows of 24-bit pixels
// (blue, green, red) and output rows of 8-bit palette indices are each
// padded to a multiple of 4 bytes; padding bytes of the output are left as
// they were. Every output index names a cube entry (0-195). False for a size
// not positive, a null buffer, or when the error rows cannot be allocated.
bool DitherRgb(const uint8_t* source, uint8_t* output, int width, int height);
// The same for 8-bit grey rows onto the 16 greys (indices 196-211). output
// may be the same buffer as source.
bool DitherGrey(const uint8_t* source, uint8_t* output, int width, int height);

}  // namespace imaging
