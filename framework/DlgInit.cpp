// Parser of dialog initialisation data; bounds are checked on every field.
#include "framework/DlgInit.h"

#include <cstring>

#include "common/ByteOrder.h"

namespace fw {

std::vector<DlgInitEntry> ParseDlgInit(const uint8_t* data, size_t size, bool* complete) {
  std::vector<DlgInitEntry> entries;
  bool ok = true;
  size_t pos = 0;
  while (data && pos + 2 <= size) {
    const uint16_t control = byteorder::LoadLe16(data + pos);
    if (control == 0) break;
    if (pos + 8 > size) { ok = false; break; }
    const uint16_t message = byteorder::LoadLe16(data + pos + 2);
    const uint32_t length = byteorder::LoadLe32(data + pos + 4);
    pos += 8;
    if (length > size - pos) { ok = false; break; }
    const char* text = reinterpret_cast<const char*>(data + pos);
    const void* nul = std::memchr(text, 0, length);
    const size_t textLength = nul ? static_cast<const char*>(nul) - text : length;
    entries.push_back({control, message, std::string(text, textLength)});
    pos += length;
  }
  if (complete) *complete = ok;
  return entries;
}

uint32_t DlgInitMessageToWin32(uint16_t message) {
  switch (message) {
    case kDlgInitComboAddString:
    case kWin32ComboAddString: return kWin32ComboAddString;
    case kDlgInitListAddString:
    case kWin32ListAddString: return kWin32ListAddString;
    default: return 0;
  }
}

}  // namespace fw
