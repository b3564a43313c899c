// The texts of the Picture Information dialog, the Enhance dialog's factor
// check and the Preview dialog's geometry, on the host and under wine.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "farlow/window/PictureDialogTexts.h"

namespace {

// A Tamber picture as the camera connection records it.
PictureInfo SampleInfo() {
  // Value-initialising zeroes what is not set below, so the attribute bytes hold no date until a
  // case calls SetTakenAt. Cases with an empty change expect the values set here: aperture 56
  // reads "f5.6", and an exposure of 8000 microseconds reads "1/125" because 1000000 / 8000 = 125.
  PictureInfo info{};
  std::strcpy(info.pictureName, "PICT0012");
  std::strcpy(info.albumName, "HOLIDAY 1999");
  info.quality = 1;
  info.flash = 1;
  info.nativeSize = 1234567;
  info.width = 1280;
  info.height = 960;
  info.aperture = 56;
  info.exposureUs = 8000;
  return info;
}

// Writes five consecutive 16-bit words, minute first, starting two elements into the attributes.
// The month counts from 0 and the year from 1900, so (59, 23, 31, 11, 99) is expected back as
// "12/31/99  23:59".
void SetTakenAt(PictureInfo& info, int16_t minute, int16_t hour, int16_t day, int16_t month, int16_t year) {
  const int16_t words[5] = {minute, hour, day, month, year};
  std::memcpy(info.attributes + 2, words, sizeof words);
}

// The index into quality is the number stored in the record: 0 gives "No Compression", 3 gives
// "Good". Numbers outside the four words are expected as plain digits, such as "7" or "-1".
PictureInfoWords Words() {
  PictureInfoWords w;
  w.quality[0] = "No Compression";
  w.quality[1] = "Best";
  w.quality[2] = "Better";
  w.quality[3] = "Good";
  w.yes = "Yes";
  w.no = "No";
  w.none = "None";
  return w;
}

// Runs both steps, record to values and values to texts, and returns one field as a std::string.
// The copy outlives the local texts and makes EXPECT_EQ compare characters, not pointers.
std::string FieldOf(const PictureInfo& info, int field) {
  PictureInfoTexts texts;
  FormatPictureInfo(PictureInfoValuesOf(info), Words(), texts);
  return texts.field[field];
}

TEST(PictureInfoTexts, EachFieldOfARecord) {
  // The order must match the indexes of PictureInfoTexts::field, since these constants are passed
  // to FieldOf as such.
  enum { kName, kQuality, kFlash, kSize, kDimensions, kDate, kAperture, kExposure, kAlbum };
  // Each case edits a fresh sample and checks one field. Only the last three digits of a size are
  // split off, so 1234567 gives "1234,567" and 999 gives "0,999". Exposures under a second are
  // whole reciprocals (999999 gives "1/1"), longer ones drop the fraction (1500000 gives
  // "1.000000"). The memset cases leave no terminator in the array, so reading must stop at its
  // size.
  struct Case {
    const char* what;
    std::function<void(PictureInfo&)> change;
    int field;
    const char* text;
  } cases[] = {
      {"name gets .ZPT", [](PictureInfo&) {}, kName, "PICT0012.ZPT"},
      {"name with .ZPT", [](PictureInfo& i) { std::strcpy(i.pictureName, "PICT0012.ZPT"); }, kName, "PICT0012.ZPT"},
      {"lower-case .zpt", [](PictureInfo& i) { std::strcpy(i.pictureName, "pict.zpt"); }, kName, "pict.zpt.ZPT"},
      {"name filling its field", [](PictureInfo& i) { std::memset(i.pictureName, 'N', sizeof i.pictureName); },
       kName, "NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN.ZPT"},
      {"quality 0", [](PictureInfo& i) { i.quality = 0; }, kQuality, "No Compression"},
      {"quality 3", [](PictureInfo& i) { i.quality = 3; }, kQuality, "Good"},
      {"unknown quality", [](PictureInfo& i) { i.quality = 7; }, kQuality, "7"},
      {"negative quality", [](PictureInfo& i) { i.quality = -1; }, kQuality, "-1"},
      {"flash", [](PictureInfo& i) { i.flash = 2; }, kFlash, "Yes"},
      {"no flash", [](PictureInfo& i) { i.flash = 0; }, kFlash, "No"},
      {"size", [](PictureInfo&) {}, kSize, "1234,567"},
      {"size under 1000", [](PictureInfo& i) { i.nativeSize = 999; }, kSize, "0,999"},
      {"size 1000", [](PictureInfo& i) { i.nativeSize = 1000; }, kSize, "1,000"},
      {"dimensions", [](PictureInfo&) {}, kDimensions, "1280 x 960"},
      {"date in 1999", [](PictureInfo& i) { SetTakenAt(i, 59, 23, 31, 11, 99); }, kDate, "12/31/99  23:59"},
      {"date in 2000", [](PictureInfo& i) { SetTakenAt(i, 5, 7, 1, 0, 100); }, kDate, "1/1/00  07:05"},
      {"date in 2026", [](PictureInfo& i) { SetTakenAt(i, 30, 14, 25, 11, 126); }, kDate, "12/25/26  14:30"},
      {"aperture", [](PictureInfo&) {}, kAperture, "f5.6"},
      {"aperture 11", [](PictureInfo& i) { i.aperture = 110; }, kAperture, "f11.0"},
      {"exposure 1/125", [](PictureInfo&) {}, kExposure, "1/125"},
      {"exposure 2 s", [](PictureInfo& i) { i.exposureUs = 2000000; }, kExposure, "2.000000"},
      {"exposure 1.5 s in whole seconds", [](PictureInfo& i) { i.exposureUs = 1500000; }, kExposure, "1.000000"},
      {"exposure just under 1 s", [](PictureInfo& i) { i.exposureUs = 999999; }, kExposure, "1/1"},
      {"exposure 0", [](PictureInfo& i) { i.exposureUs = 0; }, kExposure, "0"},
      {"negative exposure", [](PictureInfo& i) { i.exposureUs = -8000; }, kExposure, "0"},
      {"album", [](PictureInfo&) {}, kAlbum, "HOLIDAY 1999"},
      {"no album", [](PictureInfo& i) { i.albumName[0] = 0; }, kAlbum, "None"},
      {"album filling its field", [](PictureInfo& i) { std::memset(i.albumName, 'A', sizeof i.albumName); }, kAlbum,
       "AAAAAAAAAAAAAAA"},
  };
  for (const Case& c : cases) {
    // Rebuilt for every case so that one case's change cannot leak into the next.
    PictureInfo info = SampleInfo();
    c.change(info);
    EXPECT_EQ(FieldOf(info, c.field), c.text) << c.what;
  }
}

// Values of any length end terminated inside the 256-byte fields.
TEST(PictureInfoTexts, LongValuesAreCutAtTheField) {
  PictureInfoValues v;
  v.name = std::string(1000, 'N');
  v.dateTime = std::string(300, 'D');
  v.albumName = std::string(5000, 'A');
  PictureInfoWords words = Words();
  // Lengthens the word that v.quality = 1 selects, so the quality field is cut as well.
  words.quality[1] = std::string(400, 'Q');
  v.quality = 1;
  PictureInfoTexts texts;
  // Filling with 'x' exposes a missing terminator: strnlen would then return the full field size
  // instead of one less.
  std::memset(&texts, 'x', sizeof texts);
  FormatPictureInfo(v, words, texts);
  for (int f : {0, 1, 5, 8}) EXPECT_EQ(strnlen(texts.field[f], kPictureInfoFieldSize), kPictureInfoFieldSize - 1) << f;
  EXPECT_EQ(std::string(texts.field[0], 3), "NNN");

  char date[16];
  // A year from 100 up is shown less 100 once, not modulo 100: 30000 becomes 29900. The whole text
  // "12/31/29900  23:59" needs 18 characters, and the 16-byte buffer keeps the first 15 plus the
  // terminator.
  FormatTakenAt(date, sizeof date, TakenAt{59, 23, 31, 11, 30000});
  EXPECT_STREQ(date, "12/31/29900  23");
}

TEST(EnhanceFactorText, AcceptedAndRefused) {
  // The range 1 to 8 includes both ends and is checked before any rounding, so "8.0000001" is
  // refused. A second point ends the number without refusing it ("2.5.1" is 2.5), while spaces, a
  // comma or an exponent refuse the whole text.
  struct Case { const char* text; bool accepted; double value; } cases[] = {
      {"1", true, 1.0},    {"1.0", true, 1.0},  {"8", true, 8.0},      {"8.0", true, 8.0},
      {"2.5.1", true, 2.5}, {"007", true, 7.0}, {"1.", true, 1.0},     {"3.25", true, 3.25},
      {"0.9", false, 0},   {"8.1", false, 0},   {"8.0000001", false, 0}, {".5", false, 0},
      {"-1", false, 0},    {"1,5", false, 0},   {"", false, 0},        {" 2", false, 0},
      {"2 ", false, 0},    {"1e0", false, 0},   {"0", false, 0},       {"99999999999999999999999", false, 0},
      {"..", false, 0},
  };
  for (const Case& c : cases) {
    // A value no accepted text can produce, which shows that a refused text leaves the output
    // untouched.
    double value = -7.0;
    EXPECT_EQ(ParseWhiteBalanceFactor(c.text, value), c.accepted) << '"' << c.text << '"';
    EXPECT_EQ(value, c.accepted ? c.value : -7.0) << '"' << c.text << '"';
  }
}

TEST(EnhanceFactorText, ShownWithOneDecimalAndReadBack) {
  // 7.96 rounds up to "8.0", which is still inside the accepted range.
  struct Case { double factor; const char* text; } cases[] = {{1.0, "1.0"}, {2.5, "2.5"}, {7.96, "8.0"}, {8.0, "8.0"}};
  for (const Case& c : cases) {
    char text[64];
    FormatWhiteBalanceFactor(text, sizeof text, c.factor);
    EXPECT_STREQ(text, c.text);
    double value = 0;
    // Only acceptance is checked, because rounding may change the number: 7.96 comes back as 8.0.
    EXPECT_TRUE(ParseWhiteBalanceFactor(text, value)) << text;
  }
  // A factor from a damaged record fills the field's buffer and no more.
  char text[64];
  std::memset(text, 'x', sizeof text);
  // 1e300 has 301 digits before the point, so the text must be cut to 63 characters and a
  // terminator.
  FormatWhiteBalanceFactor(text, sizeof text, 1e300);
  EXPECT_EQ(strnlen(text, sizeof text), sizeof text - 1);
}

TEST(PreviewGeometry, ScrollMaxima) {
  // The maximum is picture minus view, 1280 - 480 = 800, and 0 once the picture fits.
  struct Case { int picture, view, maximum; } cases[] = {{1280, 480, 800}, {481, 480, 1}, {480, 480, 0}, {320, 480, 0}, {0, 480, 0}};
  for (const Case& c : cases) EXPECT_EQ(PreviewScrollMaximum(c.picture, c.view), c.maximum) << c.picture;
}

// Results are clamped to 0 and the maximum: a page down from 30 would reach 510 and stops at 100,
// a page up from 90 stops at 0. The thumb value counts only for the two thumb codes, and a code
// that does not scroll keeps the offset.
TEST(PreviewGeometry, ScrollOffsets) {
  // A 580-pixel picture in a 480-pixel view: maximum 100, page 480.
  struct Case { int code, offset, thumb, maximum, expected; } cases[] = {
      {kScrollLineUp, 0, 0, 100, 0},         {kScrollLineUp, 10, 0, 100, 9},
      {kScrollLineDown, 0, 0, 100, 1},       {kScrollLineDown, 100, 0, 100, 100},
      {kScrollPageDown, 30, 0, 100, 100},    {kScrollPageUp, 90, 0, 100, 0},
      {kScrollThumbTrack, 0, 42, 100, 42},   {kScrollThumbPosition, 0, 500, 100, 100},
      {kScrollTop, 60, 0, 100, 0},           {kScrollBottom, 0, 0, 100, 100},
      {8 /* SB_ENDSCROLL */, 37, 0, 100, 37}, {kScrollLineDown, 0, 0, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PreviewScrollOffset(c.code, c.offset, c.thumb, 480, 580, c.maximum), c.expected)
        << "code " << c.code << " from " << c.offset;
}

TEST(PreviewGeometry, ActualSizeIsCentredAlongAxesThatDoNotScroll) {
  const ViewRect view{10, 10, 490, 370};  // 480 x 360
  // On an axis that fits, the origin is the view's edge plus half the spare room: 10 + (480 - 320)
  // / 2 = 90 across, 10 + (360 - 240) / 2 = 70 down. On an axis that scrolls, the size is cut to
  // the view and the offset becomes the source position.
  struct Case { int width, height, hOffset, vOffset; PreviewBlit expected; } cases[] = {
      {320, 240, 0, 0, {90, 70, 320, 240, 0, 0}},       // smaller: centred both ways
      {1280, 240, 100, 0, {10, 70, 480, 240, 100, 0}},  // wider only: centred vertically
      {320, 960, 0, 50, {90, 10, 320, 360, 0, 50}},     // taller only: centred horizontally
      {1280, 960, 800, 600, {10, 10, 480, 360, 800, 600}},
      {480, 360, 0, 0, {10, 10, 480, 360, 0, 0}},
  };
  for (const Case& c : cases) {
    // The maxima are derived as for the scroll bars; a maximum of 0 marks an axis that is centred.
    const int hMax = PreviewScrollMaximum(c.width, view.Width()), vMax = PreviewScrollMaximum(c.height, view.Height());
    const PreviewBlit b = PreviewActualSizeBlit(view, c.width, c.height, hMax, vMax, c.hOffset, c.vOffset);
    const PreviewBlit& e = c.expected;
    EXPECT_TRUE(b.x == e.x && b.y == e.y && b.width == e.width && b.height == e.height && b.sourceX == e.sourceX &&
                b.sourceY == e.sourceY)
        << c.width << "x" << c.height << ": got " << b.x << "," << b.y << " " << b.width << "x" << b.height << " from "
        << b.sourceX << "," << b.sourceY;
  }
}

TEST(PreviewGeometry, UprightPicturesScaleIntoACentredThreeByFourBox) {
  const ViewRect view{10, 10, 490, 370};  // 480 x 360: an upright box is 270 wide
  // Odd rotations are upright: 360 * 3 / 4 = 270 wide, so left is 10 + (480 - 270) / 2 = 115 and
  // right is 385. Even ones keep the whole view.
  struct Case { int rotation, left, right; } cases[] = {{0, 10, 490}, {1, 115, 385}, {2, 10, 490}, {3, 115, 385}};
  for (const Case& c : cases) {
    const ViewRect r = PreviewScaledRect(view, c.rotation);
    EXPECT_EQ(r.left, c.left) << c.rotation;
    EXPECT_EQ(r.right, c.right) << c.rotation;
    // The box takes the view's full height at every rotation; only its sides move.
    EXPECT_EQ(r.top, 10);
    EXPECT_EQ(r.bottom, 370);
  }
}

}  // namespace
