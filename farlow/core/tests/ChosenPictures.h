// A camera connection whose Get Camera Pictures dialog answers a list chosen
// beforehand: for the tests, viewers and benchmarks that fetch camera
// pictures through the acquire window.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "farlow/core/CameraConnection.h"

class ChosenPictures : public CCameraConnection {
 public:
  using CCameraConnection::CCameraConnection;
  INT_PTR RunCameraPicturesDialog(CWnd*, bool, CameraDialogChoices&, std::vector<CameraPictureEntry>& chosen) override {
    chosen = choice;
    return IDOK;
  }
  std::vector<CameraPictureEntry> choice;
};

// One chosen camera picture, zero-filled as the dialog makes it.
inline CameraPictureEntry Entry(int memory, int album, int picture, const char* albumName = "") {
  CameraPictureEntry e{};
  e.model = 104;
  e.memoryType = memory;
  e.album = album;
  e.picture = picture;
  std::strncpy(e.albumName, albumName, 14);
  return e;
}
