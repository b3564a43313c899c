// The camera's thumbnails as they travel when the driver can take them
// compressed: baseline JPEG with optimised Huffman tables, the smallest among
// the standard quantisation tables at a range of qualities and flat tables of
// any step, with halved or whole chroma, whose decoded thumbnail keeps
// kThumbMinPsnr against the raw one.
#pragma once
#include <cstdint>
#include <vector>

#include "norrik/imaging/Imaging.h"

namespace tamber {

constexpr double kThumbMinPsnr = 32.0;
// What the camera aims at: a little above, so that a decoder whose rounding
// differs in a few pixels still keeps kThumbMinPsnr.
constexpr double kThumbTargetPsnr = 32.25;

// Peak signal-to-noise ratio of b against a, in dB (RGB, 8 bits); 99 for equal images.
double Psnr(const norrik::imaging::Image& a, const norrik::imaging::Image& b);

// Encodes thumb; false when libjpeg fails. psnr, when given, receives the
// decoded stream's PSNR against thumb.
bool EncodeThumbnailJpeg(const norrik::imaging::Image& thumb, std::vector<uint8_t>& out, double* psnr = nullptr);

}  // namespace tamber
