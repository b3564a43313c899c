// Internal to norrik_imaging: JPEG decoding into rows the caller places.
#pragma once

#include <cstddef>
#include <cstdint>

#include "norrik/imaging/Imaging.h"

namespace norrik::imaging::detail {

// Told after each batch of rows [first, first + count) has been written.
// It must not throw.
using RowsDone = void (*)(void* context, int first, int count);

// Decodes a stream of exactly width x height pixels into rows[0..height-1],
// each width * 3 bytes of red, green, blue (or blue, green, red with bgr).
// Damage, truncation, another size or an unsupported stream give BadJpeg /
// TooLarge; the rows may then hold part of the picture.
Status DecodeJpegRows(const uint8_t* data, size_t size, bool bgr, uint8_t* const* rows, int width, int height,
                      RowsDone onRows = nullptr, void* context = nullptr);

}  // namespace norrik::imaging::detail
