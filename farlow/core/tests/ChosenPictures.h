// A user interface of windows whose Get Camera Pictures choice is a list
// chosen beforehand: for the tests, viewers and benchmarks that fetch camera
// pictures through the acquire window. The application object asks it while
// it is its m_user.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "farlow/window/WindowUserInterface.h"

class ChosenPictures : public CWindowUserInterface {
 public:
  INT_PTR ChooseCameraPictures(CWnd*, bool, const NrkCameraBlock&, const NrkStatus60&, CameraDialogChoices&,
                               std::vector<CameraPictureEntry>& chosen) override {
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
