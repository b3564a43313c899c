// Picture identity strings: how the camera connection names the pictures the
// user chose, and their decoded form.
//   "0m=%d,a=%d,p=%d,n=%s"       a camera picture to fetch (or just taken)
//   "0m=%d,a=%d,p=%d,n=%s,f=%s"  a camera picture to erase, f its name in the camera
//   any text not beginning with "0"  the full path of a ZPT file on disk
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr int32_t kMemoryCamera = 0;
constexpr int32_t kMemoryCard = 1;
constexpr int32_t kMemoryDiskFile = 2;

struct PictureIdentity {
  int32_t memoryType;     // 0 camera memory, 1 card, 2 disk file
  int16_t pictureNumber;  // within the album, from 1; a disk file's list index
  int16_t albumNumber;    // 0 no album
  char albumName[15];
  char pictureName[261];  // picture name in the camera, or the file's path
  int16_t rotation;       // quarter turns 0-3
  int16_t whiteBalanceMode;  // 0-5
  double whiteBalanceFactors[3];  // red, green, blue
};

constexpr int16_t kIdentityMissing = -1000;

// Decodes one identity string found at list position index. noAlbumText is
// the name given to a camera picture whose album name has at most one
// character. Returns 0, or -1000 for an empty string.
int16_t ParseIdentityString(std::string_view text, int index, std::string_view noAlbumText, PictureIdentity& identity);
// The string at index (0-based) of a list; a missing one gives -1000.
int16_t ParseIdentity(const std::vector<std::string>& list, int index, std::string_view noAlbumText,
                      PictureIdentity& identity);

std::string FormatCameraIdentity(int memoryType, int album, int picture, std::string_view albumName);
std::string FormatEraseIdentity(int memoryType, int album, int picture, std::string_view albumName,
                                std::string_view pictureName);
