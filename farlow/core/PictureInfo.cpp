// Filling a picture's information from its identity and the driver's records.
#include "farlow/core/PictureInfo.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>

void CopyBounded(char* field, size_t fieldSize, const char* text, size_t max) {
  if (fieldSize == 0) return;
  size_t n = 0;
  const size_t limit = std::min(max, fieldSize - 1);
  while (n < limit && text[n]) ++n;
  std::memcpy(field, text, n);
  field[n] = '\0';
}

TakenAt PictureTakenAt(const PictureInfo& info) {
  auto word = [&](size_t offset) {
    int16_t v;
    std::memcpy(&v, info.attributes + offset, sizeof v);
    return int{v};
  };
  // The attribute bytes start at the driver record's byte 32: minute at 34,
  // hour 36, day 38, month 40, year 42.
  return {word(2), word(4), word(6), word(8), word(10)};
}

void FillPictureInfo(PictureInfo& info, const PictureIdentity& identity, const ThumbnailInfo* ti,
                     const ExtendedInfo* ext) {
  info.memoryType = identity.memoryType;
  info.rotation = identity.rotation;
  info.whiteBalanceMode = identity.whiteBalanceMode;
  if (identity.whiteBalanceMode == 5) std::copy_n(identity.whiteBalanceFactors, 3, info.factors);
  if (ti) {
    info.pictureNumber = ti->number;
    info.thumbWidth = ti->thumbWidth;
    info.thumbHeight = ti->thumbHeight;
    info.width = ti->width;
    info.height = ti->height;
    info.nativeSize = ti->nativeSize;
    info.rawSize = ti->rawSize;
    info.attribute28 = ti->cameraType;
    // From the moment of taking on; the same bytes as the driver's 32-49.
    std::memcpy(info.attributes, reinterpret_cast<const uint8_t*>(ti) + offsetof(ThumbnailInfo, second),
                sizeof info.attributes);
  }
  if (ext) {
    info.flash = ext->flash;
    info.quality = static_cast<int16_t>(ext->quality);
    info.exposureUs = ext->exposureUs;
    info.aperture = ext->aperture;
    const double* set = ext->asShot;
    switch (identity.whiteBalanceMode) {
      case 1: set = ext->daylight; break;
      case 2: set = ext->tungsten; break;
      case 3: set = ext->fluorescent; break;
      case 5: set = nullptr; break;  // the identity's own factors, copied above
      default: break;
    }
    if (set) std::copy_n(set, 3, info.factors);
  }
  info.albumName[0] = '\0';
  const char* name = "";
  size_t nameMax = 0;
  if (identity.memoryType != kMemoryDiskFile) {
    info.albumNumber = identity.albumNumber;
    CopyBounded(info.albumName, sizeof info.albumName, identity.albumName, 14);
    if (ext) {
      name = ext->name;
      nameMax = sizeof ext->name;  // the camera's name may fill its field unterminated
    }
  } else {
    info.pictureNumber = identity.pictureNumber;
    const char* slash = std::strrchr(identity.pictureName, '\\');
    name = slash ? slash + 1 : identity.pictureName;
    nameMax = sizeof identity.pictureName;
  }
  CopyBounded(info.pictureName, sizeof info.pictureName, name, std::min<size_t>(nameMax, 31));
  for (char* c = info.pictureName; *c; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
}
