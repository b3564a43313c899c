// Caption to bitmap resource names for image buttons.
#include "framework/BitmapButtonNames.h"

namespace fw {

BitmapButtonNames BitmapNamesFromCaption(std::string_view caption) {
  if (caption.empty()) return {};
  std::string base(caption);
  return {base + "U", base + "D", base + "F", base + "X"};
}

}  // namespace fw
