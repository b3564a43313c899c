// The camera connection's rules that need no window: transfer sizes and
// output widths, the label font's spec text, the order in which chosen camera
// pictures are erased, which pictures a transfer announces, and the progress
// titles of each kind of work.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One camera picture chosen in the Get Camera Pictures dialog. Zero-filled
// before it is set, so two entries for the same picture are equal byte for byte.
struct CameraPictureEntry {
  int32_t model;          // always 104
  int32_t memoryType;     // 0 camera memory, 1 card
  int32_t album;          // 0 no album
  char albumName[16];     // at most 14 characters
  int32_t picture;        // from 1 within the album
  char pictureName[16];   // the camera's name for it
};

namespace rules {

// Output width for a TransferSize setting (0 1280, 1 960, 2 640, 3 320); any
// other setting keeps the current width.
int OutputWidthFor(int transferSize, int currentWidth);
// TransferSize for the width the camera kept (320 3, 640 2, 960 1, else 0).
int TransferSizeForWidth(int width);

// "H=14, W=700, C=0": height 0-20 (else 8), weight 0-900 in hundreds (else
// 400), character set 0, 1, 2, 128, 129, 136 or 255 (else 0). A letter that
// is missing keeps its fallback value.
struct FontSpec {
  int height = 8;
  int weight = 400;
  int charset = 0;
};
FontSpec ParseFontSpec(std::string_view spec);

// The erase identity strings of the chosen pictures: each picture keyed
// album x 1000 + picture (+ 100000 on the card), duplicates dropped, the
// largest key first, so that deleting never renumbers a picture still to go.
std::vector<std::string> EraseIdentities(const std::vector<CameraPictureEntry>& chosen);

// The 1-based positions of the selected pictures in list order, at most
// selectedCount of them.
std::vector<int16_t> SelectedPositions(const std::vector<bool>& selected, int selectedCount);

// What the progress function shows for an operation kind: the title string
// id (0: the kind shows no progress) and whether the work has two halves.
struct ProgressKind {
  unsigned titleId;       // for the first half, or the whole
  unsigned secondTitleId; // for the second half (part 1)
  unsigned messageId;     // second line, 0 for none
  bool twoHalves;
};
ProgressKind ProgressKindFor(int kind, int part);

}  // namespace rules
