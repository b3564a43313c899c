// Fuzz target: the classification of older ZPT files and the directory walk
// behind it, compared with the camera driver's reading of the same rule.
#include <cstddef>
#include <cstdint>

#include "farlow/core/imaging/OlderFiles.h"
#include "norrik/zpt/Zpt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int cls = imaging::ClassifyOlderFile(data, size);
  if (cls != 0 && cls != 1) __builtin_trap();
  if (cls != norrik::zpt::ClassifyOlder(data, size)) __builtin_trap();

  // Every directory offset the file itself could name, in both byte orders.
  for (bool little : {false, true}) {
    const uint32_t directory = imaging::ReadInt32(data, size, 4, little);
    const uint32_t strip = imaging::FindStripOffset(data, directory, little, size);
    // Either the default or an offset with two bytes of the file behind it.
    if (strip != imaging::kDefaultStripOffset && (strip > size || size - strip < 2)) __builtin_trap();
  }
  return 0;
}
