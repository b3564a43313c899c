// The pictures of the resource library, drawn from code, and the dialog
// initialisation data; ArtGen writes them as the files the resource script
// includes.
#pragma once

#include "Raster.h"

#include <cstdint>
#include <string>
#include <vector>

namespace art {

struct ButtonBitmap {
    std::string name;  // caption + state letter, e.g. "CAMERAU"
    Canvas image;
    int bits;          // 8, or 4 for the one 16-colour state
};

struct NumberedBitmap {
    int id;
    Canvas image;
};

struct DialogInit {
    int dialogId;
    std::vector<uint8_t> data;
};

std::vector<ButtonBitmap> buttonBitmaps();
// Colours kept exactly in every button palette (the face and bevel greys).
std::vector<Rgb> buttonFixedColours();
void drawCameraPictogram(Canvas& c, double ox, double oy, double scale);
void drawPhotoPictogram(Canvas& c, double ox, double oy, double scale, double w, double h);

std::vector<NumberedBitmap> lcdBitmaps();      // 110-115, 16 colours
std::vector<NumberedBitmap> listBitmaps();     // 116-126, 16 x 16, 16 colours
std::vector<Canvas> iconImages();              // 32 x 32 and 16 x 16
Canvas logoImage();                            // 340 x 255, 24 bits
std::vector<DialogInit> dialogInits();

}  // namespace art
