// Parsing and formatting of picture identity strings; bounded copies into
// the fixed fields of the decoded form.
#include "farlow/core/PictureIdentity.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "framework/TextNumbers.h"

namespace {

// Copies at most size - 1 characters and terminates.
template <size_t N>
void CopyField(char (&field)[N], std::string_view text) {
  const size_t n = std::min(text.size(), N - 1);
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

int16_t ToInt16(std::string_view text) {
  const int32_t v = fw::ParseDecimalInt(text);
  return static_cast<int16_t>(std::clamp<int32_t>(v, std::numeric_limits<int16_t>::min(),
                                                  std::numeric_limits<int16_t>::max()));
}

}  // namespace

int16_t ParseIdentityString(std::string_view text, int index, std::string_view noAlbumText, PictureIdentity& identity) {
  if (text.empty()) return kIdentityMissing;
  std::memset(&identity, 0, sizeof identity);
  if (text.front() == '0') {
    // Each "=" has its key just before it and its value after it, up to the
    // next "," or the end.
    for (size_t eq = text.find('='); eq != std::string_view::npos; eq = text.find('=', eq + 1)) {
      if (eq == 0) continue;
      const char key = text[eq - 1];
      const size_t end = std::min(text.find(',', eq + 1), text.size());
      const std::string_view value = text.substr(eq + 1, end - eq - 1);
      switch (key) {
        case 'm': identity.memoryType = fw::ParseDecimalInt(value); break;
        case 'p': identity.pictureNumber = ToInt16(value); break;
        case 'a': identity.albumNumber = ToInt16(value); break;
        case 'n': CopyField(identity.albumName, value.size() <= 1 ? noAlbumText : value.substr(0, 14)); break;
        case 'f':
          if (!value.empty()) CopyField(identity.pictureName, value);
          break;
        default: break;
      }
    }
  } else {
    identity.memoryType = kMemoryDiskFile;
    identity.pictureNumber = static_cast<int16_t>(std::clamp(index, 0, int{std::numeric_limits<int16_t>::max()}));
    CopyField(identity.pictureName, text);  // a path longer than 260 is cut to 260
  }
  identity.rotation = 0;
  identity.whiteBalanceMode = 0;
  identity.whiteBalanceFactors[0] = identity.whiteBalanceFactors[1] = identity.whiteBalanceFactors[2] = 1.0;
  return 0;
}

int16_t ParseIdentity(const std::vector<std::string>& list, int index, std::string_view noAlbumText,
                      PictureIdentity& identity) {
  if (index < 0 || static_cast<size_t>(index) >= list.size()) return kIdentityMissing;
  return ParseIdentityString(list[static_cast<size_t>(index)], index, noAlbumText, identity);
}

std::string FormatCameraIdentity(int memoryType, int album, int picture, std::string_view albumName) {
  return "0m=" + std::to_string(memoryType) + ",a=" + std::to_string(album) + ",p=" + std::to_string(picture) +
         ",n=" + std::string(albumName);
}

std::string FormatEraseIdentity(int memoryType, int album, int picture, std::string_view albumName,
                                std::string_view pictureName) {
  return FormatCameraIdentity(memoryType, album, picture, albumName) + ",f=" + std::string(pictureName);
}
