// The texts of the dialogs that act on one picture, built without windows:
// the Picture Information fields, the Enhance dialog's custom factors, and
// the Preview dialog's scroll ranges, scroll steps and drawing rectangles.
// Every text lands in a fixed buffer by a bounded, terminated copy.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "farlow/core/PictureInfo.h"

// ---- Picture Information -------------------------------------------------

// What the Picture Information dialog shows of one picture.
struct PictureInfoValues {
  std::string name;        // with ".ZPT" appended unless it holds one
  int16_t quality = 0;
  int32_t flash = 1;
  int32_t size = 0;        // bytes of the picture's ZPT data
  int32_t width = 0;
  int32_t height = 0;
  std::string dateTime;    // "month/day/yy  hh:mm"
  int16_t aperture = 0;    // tenths of an f-number
  int32_t exposureUs = 0;  // microseconds
  std::string albumName;
};

// Copies a picture's information record; its name and album name are read
// only up to the end of their fields.
PictureInfoValues PictureInfoValuesOf(const PictureInfo& info);

// "%d/%d/%02d  %02d:%02d" of month + 1, day, two-digit year, hour, minute.
void FormatTakenAt(char* out, size_t size, const TakenAt& at);

// The words the fields use, from the string table.
struct PictureInfoWords {
  std::string quality[4];  // No Compression, Best, Better, Good
  std::string yes, no, none;
};

constexpr int kPictureInfoFieldCount = 9;
constexpr size_t kPictureInfoFieldSize = 256;
// The texts of the nine value fields, in order: name, quality, flash, size,
// dimensions, date and time, aperture, exposure, album.
struct PictureInfoTexts {
  char field[kPictureInfoFieldCount][kPictureInfoFieldSize];
};
void FormatPictureInfo(const PictureInfoValues& values, const PictureInfoWords& words, PictureInfoTexts& out);

// ---- Enhance: custom white-balance factors ----------------------------------

constexpr double kMinWhiteBalanceFactor = 1.0;
constexpr double kMaxWhiteBalanceFactor = 8.0;
// A factor as typed: only digits and dots, not starting with a dot, read as a
// decimal number up to a second dot, between 1.0 and 8.0. True and the value
// when it is acceptable.
bool ParseWhiteBalanceFactor(std::string_view text, double& value);
// "%3.1f" of a factor.
void FormatWhiteBalanceFactor(char* out, size_t size, double factor);

// ---- Preview --------------------------------------------------------------

struct ViewRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

// The scroll codes of a scroll bar message, with their Win32 values.
enum PreviewScrollCode {
  kScrollLineUp = 0,
  kScrollLineDown = 1,
  kScrollPageUp = 2,
  kScrollPageDown = 3,
  kScrollThumbPosition = 4,
  kScrollThumbTrack = 5,
  kScrollTop = 6,
  kScrollBottom = 7,
};

// How far an actual-size picture scrolls along one axis: the part that does
// not fit into the view, 0 when it all fits.
int PreviewScrollMaximum(int pictureExtent, int viewExtent);
// The offset after a scroll code, clamped to 0..maximum; codes without a
// movement keep it.
int PreviewScrollOffset(int code, int offset, int thumb, int page, int pictureExtent, int maximum);

// A copy of the picture at actual size: a block of the picture from
// (sourceX, sourceY) to (x, y) in the dialog.
struct PreviewBlit {
  int x, y, width, height, sourceX, sourceY;
};
// Where an actual-size picture goes: at the view's corner, centred along an
// axis that does not scroll, never more than the view holds.
PreviewBlit PreviewActualSizeBlit(const ViewRect& view, int pictureWidth, int pictureHeight, int hMax, int vMax,
                                  int hOffset, int vOffset);
// Where a picture scaled to fit goes: the view, narrowed to a centred 3:4
// box when an odd number of quarter turns makes it stand upright.
ViewRect PreviewScaledRect(const ViewRect& view, int rotation);
