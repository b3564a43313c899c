// The photograph-like 1280 x 960 scene of the processing and decoding
// benchmarks: smooth warm gradients in every channel, fine texture and a few
// saturated and clipped areas, so that automatic white balance and the colour
// tables change every channel (the chart scene's estimate changes one channel
// only).
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "norrik/imaging/Imaging.h"

inline void MakePhotoScene(norrik::imaging::Image& img) {
  const int w = 1280, h = 960;
  norrik::imaging::MakeImage(w, h, img);
  uint32_t seed = 2026;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const int noise = static_cast<int>(seed >> 30) - 2;  // a little sensor noise
      const int wave = ((x * 7 + y * 3) % 97) - 48;  // a coarse texture
      int r = 60 + 170 * x / w + noise + wave / 2;
      int g = 30 + 140 * y / h + noise / 2 + wave / 3;
      int b = 20 + 100 * (x + 2 * y) / (w + 2 * h) - noise / 2 + wave / 4;
      if (x > 900 && x < 1000 && y > 100 && y < 220) r = g = b = 255;
      if (x < 200 && y > 600) { r = 200; g = 40; b = 150; }
      uint8_t* p = &img.rgb[(static_cast<size_t>(y) * w + x) * 3];
      p[0] = static_cast<uint8_t>(std::clamp(r, 0, 255));
      p[1] = static_cast<uint8_t>(std::clamp(g, 0, 255));
      p[2] = static_cast<uint8_t>(std::clamp(b, 0, 255));
    }
}
