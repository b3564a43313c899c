// PictureInfo: what the acquire library keeps of every picture (sizes,
// attributes, rotation, white balance, names, album, memory), and how it is
// filled from the camera driver's records and a picture identity.
#pragma once
#include <cstdint>

#include "farlow/core/PictureIdentity.h"
#include "norrik/Norrik.h"

struct PictureInfo {
  int16_t pictureNumber;  // camera: from the driver; disk: index of the path in the identities
  int32_t thumbWidth;
  int32_t thumbHeight;
  int32_t width;          // picture size at the current output window
  int32_t height;
  int32_t nativeSize;     // bytes of the ZPT data
  int32_t rawSize;        // bytes of the raw camera data
  int32_t attribute28;    // ThumbnailInfo byte 28
  uint8_t attributes[18]; // ThumbnailInfo bytes 32-49, in the same order
  int32_t flash;
  int16_t quality;
  int32_t exposureUs;
  int16_t aperture;       // tenths of an f-number
  int16_t rotation;       // quarter turns 0-3
  int16_t whiteBalanceMode;
  double factors[3];      // white-balance factors in force
  char pictureName[32];   // upper case, at most 31 characters
  char albumName[15];     // at most 14 characters
  int16_t albumNumber;
  int32_t memoryType;     // 0 camera memory, 1 card, 2 file on disk
};

// The moment of taking, kept in the attribute bytes as 16-bit values.
struct TakenAt {
  int minute, hour, day, month, year;  // month 0-11, year from 1900
};
TakenAt PictureTakenAt(const PictureInfo& info);

// Fills info from an identity and, when given, the driver's picture records:
// memory type, rotation and white balance from the identity; sizes and
// attributes from ti; flash, quality, exposure, aperture and the factors in
// force (chosen by the white-balance mode) from ext; the names as the
// identity's kind asks (camera: album and the camera's picture name; disk:
// the file name after the last backslash), upper case and bounded.
void FillPictureInfo(PictureInfo& info, const PictureIdentity& identity, const ThumbnailInfo* ti,
                     const ExtendedInfo* ext);

// Bounded, terminated copy of at most max characters of text into a field.
void CopyBounded(char* field, size_t fieldSize, const char* text, size_t max);
