// Names of the four bitmaps of an image button, derived from its caption.
#pragma once
#include <string>
#include <string_view>

namespace fw {

struct BitmapButtonNames {
  std::string up, down, focused, disabled;  // caption + "U", "D", "F", "X"
};

// The caption names the bitmap resources of the button's states. An empty
// caption names nothing (all four empty).
BitmapButtonNames BitmapNamesFromCaption(std::string_view caption);

}  // namespace fw
