// Turns canvases into the exact Windows bitmap formats of the resource
// library: 4-bit and 8-bit palette BMPs, 24-bit BMPs, and 16-colour icons.
#pragma once

#include "Raster.h"

#include <string>
#include <vector>

namespace art {

// The 16 colours of the standard Windows VGA palette, in their usual order.
const std::vector<Rgb>& vgaPalette();

struct Indexed {
    int w = 0, h = 0;
    std::vector<Rgb> palette;
    std::vector<uint8_t> index;  // top-down rows
};

// Nearest colour of the VGA palette for every pixel (alpha ignored).
Indexed toVga16(const Canvas& c);
// An adaptive palette of at most `colours` entries (median cut when the
// picture holds more distinct colours than that). The `fixed` colours are
// always in the palette, exactly, ahead of the others.
Indexed toAdaptive(const Canvas& c, int colours, const std::vector<Rgb>& fixed = {});

// Writes a BMP file (file header included); bits 4 or 8 for Indexed.
bool writeBmp(const std::string& path, const Indexed& img, int bits);
bool writeBmp24(const std::string& path, const Canvas& c);
// Writes an icon file holding the given 16-colour images; pixels whose
// alpha is below one half are transparent.
bool writeIcon16(const std::string& path, const std::vector<Canvas>& images);
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace art
