// The texts and the preview geometry of the dialogs that act on one picture.
#include "farlow/window/PictureDialogTexts.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace {
// A field of the record that may fill its array without a terminator.
std::string FieldText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

void CopyText(char* out, size_t size, const std::string& text) { CopyBounded(out, size, text.c_str(), text.size()); }
}  // namespace

PictureInfoValues PictureInfoValuesOf(const PictureInfo& info) {
  PictureInfoValues v;
  v.name = FieldText(info.pictureName, sizeof info.pictureName);
  // The match is case-sensitive and may lie anywhere in the name: "A" becomes "A.ZPT", while
  // "A.ZPT" stays as it is.
  if (v.name.find(".ZPT") == std::string::npos) v.name += ".ZPT";
  v.albumName = FieldText(info.albumName, sizeof info.albumName);
  v.quality = info.quality;
  v.flash = info.flash;
  v.size = info.nativeSize;
  v.width = info.width;
  v.height = info.height;
  v.aperture = info.aperture;
  v.exposureUs = info.exposureUs;
  char date[128];
  FormatTakenAt(date, sizeof date, PictureTakenAt(info));
  v.dateTime = date;
  return v;
}

void FormatTakenAt(char* out, size_t size, const TakenAt& at) {
  // Folds years of 100 and above down by 100, so 101 prints as "01" and 99 stays "99". The month
  // counts from zero, hence the + 1 below.
  const int year = at.year >= 100 ? at.year - 100 : at.year;
  std::snprintf(out, size, "%d/%d/%02d  %02d:%02d", at.month + 1, at.day, year, at.hour, at.minute);
}

// The index of each text is a contract with CPictureInfoDlg::FillFields, which adds it to the
// first control id; reordering fields here moves them on screen.
void FormatPictureInfo(const PictureInfoValues& v, const PictureInfoWords& words, PictureInfoTexts& out) {
  constexpr size_t n = kPictureInfoFieldSize;
  CopyText(out.field[0], n, v.name);
  // A quality outside the four the camera knows shows as its number.
  if (v.quality >= 0 && v.quality <= 3)
    CopyText(out.field[1], n, words.quality[v.quality]);
  else
    std::snprintf(out.field[1], n, "%d", v.quality);
  CopyText(out.field[2], n, v.flash ? words.yes : words.no);
  const uint32_t bytes = static_cast<uint32_t>(v.size);
  // The remainder is padded to three digits so that no zeros are lost: 45007 gives "45,007", not
  // "45,7".
  std::snprintf(out.field[3], n, "%lu,%03lu", static_cast<unsigned long>(bytes / 1000),
                static_cast<unsigned long>(bytes % 1000));
  std::snprintf(out.field[4], n, "%lu x %lu", static_cast<unsigned long>(static_cast<uint32_t>(v.width)),
                static_cast<unsigned long>(static_cast<uint32_t>(v.height)));
  CopyText(out.field[5], n, v.dateTime);
  // The aperture is held in tenths, so 28 prints as "f2.8".
  std::snprintf(out.field[6], n, "f%d.%d", v.aperture / 10, v.aperture % 10);
  // From one second up, the integer division drops the fraction before the conversion: 2500000
  // prints as "2.000000". Shorter times become a truncated reciprocal, so 8000 prints as "1/125".
  // Zero and negative values must be caught before that last branch, which divides by the
  // exposure.
  if (v.exposureUs >= 1000000)
    std::snprintf(out.field[7], n, "%f", static_cast<double>(v.exposureUs / 1000000));
  else if (v.exposureUs <= 0)
    CopyText(out.field[7], n, "0");
  else
    std::snprintf(out.field[7], n, "1/%d", 1000000 / v.exposureUs);
  CopyText(out.field[8], n, v.albumName.empty() ? words.none : v.albumName);
}

bool ParseWhiteBalanceFactor(std::string_view text, double& value) {
  if (!text.empty() && text.front() == '.') return false;
  // Refuses signs, blanks, commas and exponents before the conversion, which would accept some of
  // them.
  for (char c : text)
    if (!(c >= '0' && c <= '9') && c != '.') return false;
  // An empty text reads as 0. The number ends at a second dot ("2.5.1" is 2.5).
  double read = 0.0;
  // The result code can be ignored: when the conversion fails, read keeps its 0.0, which the range
  // check below refuses. from_chars takes a dot as the decimal point whatever the locale.
  if (!text.empty()) std::from_chars(text.data(), text.data() + text.size(), read);
  if (!(read >= kMinWhiteBalanceFactor && read <= kMaxWhiteBalanceFactor)) return false;
  value = read;
  return true;
}

// One decimal is kept, so a factor of 2.37 shows as "2.4", and that is what the Enhance dialog
// reads back on Apply.
void FormatWhiteBalanceFactor(char* out, size_t size, double factor) { std::snprintf(out, size, "%3.1f", factor); }

// A 640 pixel picture in a 400 pixel view scrolls by up to 240; one that fits gives 0, which
// PreviewActualSizeBlit takes as the sign to centre it.
int PreviewScrollMaximum(int pictureExtent, int viewExtent) { return std::max(pictureExtent - viewExtent, 0); }

int PreviewScrollOffset(int code, int offset, int thumb, int page, int pictureExtent, int maximum) {
  int next = offset;
  switch (code) {
    case kScrollLineUp: next = offset - 1; break;
    case kScrollLineDown: next = offset + 1; break;
    case kScrollPageUp: next = offset - page; break;
    case kScrollPageDown: next = offset + page; break;
    case kScrollThumbPosition:
    case kScrollThumbTrack: next = thumb; break;
    case kScrollTop: next = 0; break;
    // Deliberately past the end; the clamp below brings it back to the maximum.
    case kScrollBottom: next = pictureExtent; break;
    default: break;
  }
  // The inner max keeps the upper bound from falling below 0, since std::clamp is undefined when
  // its bounds are reversed.
  return std::clamp(next, 0, std::max(maximum, 0));
}

PreviewBlit PreviewActualSizeBlit(const ViewRect& view, int pictureWidth, int pictureHeight, int hMax, int vMax,
                                  int hOffset, int vOffset) {
  PreviewBlit b{view.left, view.top, std::min(view.Width(), pictureWidth), std::min(view.Height(), pictureHeight),
                hOffset, vOffset};
  // With no scrolling the picture is no larger than the view, so the margin is not negative: 320
  // in a view of 400 moves it 40 to the right.
  if (hMax == 0) b.x += (view.Width() - pictureWidth) / 2;
  if (vMax == 0) b.y += (view.Height() - pictureHeight) / 2;
  return b;
}

ViewRect PreviewScaledRect(const ViewRect& view, int rotation) {
  ViewRect r = view;
  if (rotation & 1) {
    // Half of the width left over beside a box three quarters as wide as the view is high. For a
    // 400 x 300 view the box is 225 wide and the inset (400 - 225) / 2 = 87, leaving 226 after
    // rounding.
    const int inset = (view.Width() - 3 * view.Height() / 4) / 2;
    r.left += inset;
    r.right -= inset;
  }
  return r;
}
