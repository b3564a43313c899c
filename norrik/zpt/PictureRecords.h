// The driver's picture records filled from a parsed ZPT picture: the date
// words of a ThumbnailInfo and the ExtendedInfo of a type 104 (or 101)
// picture. The camera and the driver both fill them, so they agree.
#pragma once
#include <cstdint>
#include <cstdio>

#include "norrik/Norrik.h"
#include "norrik/zpt/Zpt.h"

namespace norrik::zpt {

// second, minute, hour, day, month, year as the ThumbnailInfo keeps them.
inline void TakenWords(const Attributes& a, int16_t (&words)[6]) {
  words[0] = static_cast<int16_t>(a.taken.second);
  words[1] = static_cast<int16_t>(a.taken.minute);
  words[2] = static_cast<int16_t>(a.taken.hour);
  words[3] = static_cast<int16_t>(a.taken.day);
  words[4] = static_cast<int16_t>(a.taken.month);
  words[5] = static_cast<int16_t>(a.taken.year);
}

// Fills the ExtendedInfo layout: camera type, flash, quality, exposure,
// aperture, size, the four white-balance sets and the picture's name.
inline void FillExtendedInfo(const Picture& pic, const char* name, ExtendedInfo& e) {
  const Attributes& a = pic.attributes;
  e.cameraType = pic.cameraType;
  e.flash = a.flash ? 1 : 0;
  e.quality = a.quality;
  e.exposureUs = static_cast<int32_t>(a.exposureMicroseconds);
  e.aperture = static_cast<int16_t>(a.apertureTenths);
  e.width = pic.width;
  e.height = pic.height;
  const imaging::Factors* sets[4] = {&a.whiteBalance.asShot, &a.whiteBalance.daylight,
                                     &a.whiteBalance.tungsten, &a.whiteBalance.fluorescent};
  double* dst[4] = {e.asShot, e.daylight, e.tungsten, e.fluorescent};
  for (int i = 0; i < 4; ++i) {
    dst[i][0] = sets[i]->red;
    dst[i][1] = sets[i]->green;
    dst[i][2] = sets[i]->blue;
  }
  std::snprintf(e.name, sizeof e.name, "%s", name ? name : "");
}

}  // namespace norrik::zpt
