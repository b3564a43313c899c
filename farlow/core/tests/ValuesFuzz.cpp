// Fuzz target: settings value texts and picture identity strings.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "farlow/core/PictureIdentity.h"
#include "farlow/core/SettingsValues.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  const double v = settings::ColourValueFromText(text, 2.3);
  if (!(v >= 0.0)) __builtin_trap();  // corrections leave no negative or NaN value
  (void)settings::FormatColourValue(v);

  PictureIdentity id;
  if (ParseIdentityString(text, static_cast<int>(size), "No Album", id) == 0) {
    if (std::memchr(id.albumName, 0, sizeof id.albumName) == nullptr) __builtin_trap();
    if (std::memchr(id.pictureName, 0, sizeof id.pictureName) == nullptr) __builtin_trap();
    if (std::strlen(id.albumName) > 14) __builtin_trap();
  }
  return 0;
}
