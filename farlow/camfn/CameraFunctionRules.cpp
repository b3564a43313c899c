// The camera functions pages' rules that need no window.
#include "farlow/camfn/CameraFunctionRules.h"

#include <algorithm>
#include <cstring>

namespace camfn {

namespace {

// Index -> table value: negative values are fractions 1/n of a second.
constexpr int kShutterTable[kShutterSteps] = {0,    -500, -430, -380, -330, -300, -250, -225, -125, -60,
                                              -30,  -15,  -8,   -4,   -2,   1,    2,    4,    8,    16};
// Upper bounds of the exposure times (microseconds) of indices 1-18; above the last is 19.
constexpr int32_t kShutterBounds[18] = {2050,   2330,   2650,   3010,   3420,    3890,    4420,    8230,    16480,
                                        32960,  65930,  125000, 250000, 500000,  1000000, 2000000, 4000000, 8000000};
// Upper bounds of compensation values (tenths of EV) of indices 0-7; above the last is 8.
constexpr int32_t kCompensationBounds[8] = {-18, -13, -8, -3, 3, 8, 13, 18};

// Indexed by shutter index. Entry 0 is the pair of empty labels for a shutter index that names no
// step.
constexpr ApertureLabels kApertures[9] = {{"", ""},         {"f14.4", "f21.4"}, {"f10.9", "f16.2"},
                                          {"f8.2", "f12.2"}, {"f6.2", "f9.2"},   {"f4.7", "f6.9"},
                                          {"f3.5", "f5.2"},  {"f2.6", "f3.9"},   {"f2.5", "f3.8"}};

}  // namespace

// Never returns 0: a time of 0 or less falls into the first band and gives index 1.
int ShutterIndexForExposure(int32_t microseconds) {
  // A time this page writes for a step is that step. The camera's own bands
  // put some of those times (1/60 sec. is 16666) into the next band.
  for (int i = 1; i < kShutterSteps; ++i)
    if (microseconds == ExposureForShutterIndex(i)) return i;
  // The bounds are inclusive. 5000 matches no step, passes 4420 and stops at 8230 (i = 7), which
  // gives index 8, 1/125 sec.
  for (int i = 0; i < 18; ++i)
    if (microseconds <= kShutterBounds[i]) return i + 1;
  return 19;
}

// These are bands and not a rounding to the nearest step: 3 is still index 4 (0.0 EV), while 4 is
// index 5 (+0.5 EV). Each value from CompensationValueForIndex comes back as its own index.
int CompensationIndexForValue(int32_t tenths) {
  for (int i = 0; i < 8; ++i)
    if (tenths <= kCompensationBounds[i]) return i;
  return 8;
}

// Half-EV steps in tenths around index 4: 0 gives -20, 4 gives 0 and 8 gives 20. The index is not
// checked here.
int CompensationValueForIndex(int index) { return index * 5 - 20; }

int ShutterValue(int index) { return index > 0 && index < kShutterSteps ? kShutterTable[index] : 0; }

// ShutterIndexForExposure compares against these exact results, including the truncated ones such
// as 1000000 / 60 = 16666. Another rounding here would change which times it recognises as a step.
// An index without a step gives 0.
int32_t ExposureForShutterIndex(int index) {
  const int n = ShutterValue(index);
  if (n < 0) return 1000000 / -n;
  return n * 1000000;
}

// From index 8 on, all slower shutter steps share the last pair of labels.
ApertureLabels AperturesForShutter(int index) {
  if (index <= 0) return kApertures[0];
  return kApertures[std::min(index, 8)];
}

// Tries what m asks for and falls through to the next kind when there is nothing to show: a
// quality outside 0-3 leads to the shutter, and a shutter index without a step leads to the
// compensation. The mode returned can therefore differ from m. For a picture count the mode is the
// quality itself.
DisplayState ComputeDisplay(int m, int quality, int shutterIndex, int compensationIndex, bool cardInUse,
                            const int16_t roomInMemory[4], const int16_t roomOnCard[4]) {
  if (m < kDisplayShutter) {
    if (quality >= 0 && quality <= 3)
      return {static_cast<int16_t>(quality), cardInUse ? roomOnCard[quality] : roomInMemory[quality]};
    m = kDisplayShutter;
  }
  if (m == kDisplayShutter && shutterIndex > 0 && shutterIndex < kShutterSteps)
    return {kDisplayShutter, static_cast<int16_t>(ShutterValue(shutterIndex))};
  return {kDisplayCompensation, static_cast<int16_t>(CompensationValueForIndex(compensationIndex))};
}

// Places glyphs from the left edge x0, with digit cells 30 apart. The mode decides how the value
// is read: a picture count, a shutter time (negative for 1/n sec.) or tenths of EV.
std::vector<Glyph> LayoutDigits(const DisplayState& state, int x0, int y0) {
  std::vector<Glyph> out;
  auto digit = [&](int g, int x) { out.push_back({kDigitStrip, g, x, y0}); };
  auto mark = [&](int g, int x, int y) { out.push_back({kMarkStrip, g, x, y}); };
  if (state.mode >= 0 && state.mode < kDisplayShutter) {
    // Three digits and a thousands mark show at most 1999; a count the
    // camera reports beyond that (or below 0) shows its nearest.
    int v = std::clamp<int>(state.value, 0, 1999);
    const bool thousands = v >= 1000;
    if (thousands) {
      mark(kThousandsMark, x0 + 90, y0 - 15);
      v -= 1000;
    }
    if (v == 0 && !thousands) {
      digit(11, x0);
      digit(12, x0 + 30);
      digit(13, x0 + 60);
      return out;
    }
    const int h = v / 100, t = v / 10 % 10, u = v % 10;
    if (h) digit(h, x0);
    // Leading zeros stay blank but a zero after a hundreds digit is drawn: 7 fills only the last
    // cell, while 105 draws 1, 0 and 5.
    if (t || h) digit(t, x0 + 30);
    digit(u, x0 + 60);
  } else if (state.mode == kDisplayShutter) {
    const bool fraction = state.value < 0;
    const int v = std::min(state.value < 0 ? -state.value : static_cast<int>(state.value), 999);
    const int h = v / 100, t = v / 10 % 10, u = v % 10;
    // Fractions start at the left cell, next to their mark: -8 draws 8 at x0, and -60 draws 6 at
    // x0 and 0 at x0 + 30. Whole seconds end at the right cell instead, so 16 takes the last two.
    if (fraction && v < 10) {
      digit(u, x0);
    } else if (fraction && v < 100) {
      digit(t, x0);
      digit(u, x0 + 30);
    } else {
      if (h) digit(h, x0);
      if (fraction || t || h) digit(t, x0 + 30);
      digit(u, x0 + 60);
    }
    if (fraction) mark(kFractionMark, x0 - 15, y0);
  } else {
    // Always one digit on each side of the point: -15 draws minus, 1, point, 5, and 5 draws 0.5
    // with no sign.
    const int v = std::min(state.value < 0 ? -state.value : static_cast<int>(state.value), 99);
    if (state.value < 0) digit(kGlyphMinus, x0);
    digit(v / 10, x0 + 30);
    mark(kDecimalPoint, x0 + 50, y0);
    digit(v % 10, x0 + 60);
  }
  return out;
}

DateOrder DateFieldOrder(int dateDisplay) {
  switch (dateDisplay) {
    case 1: return {kMonth, kDay, kYear};
    case 2: return {kYear, kMonth, kDay};
    default: return {kDay, kMonth, kYear};
  }
}

// The inverse of DateFieldOrder: which of the three edits, 0 to 2 from the left, holds the field.
// With dateDisplay 2 the day is neither first nor second, so it is in edit 2.
int EditOfDateField(int dateDisplay, DateField field) {
  const DateOrder o = DateFieldOrder(dateDisplay);
  if (o.first == field) return 0;
  return o.second == field ? 1 : 2;
}

// Blanks are allowed only before the number; a sign, a trailing blank or an empty text gives
// nullopt.
std::optional<uint32_t> ParseUnsigned(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i == text.size()) return std::nullopt;
  uint64_t v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    v = v * 10 + static_cast<uint64_t>(text[i] - '0');
    // Tested after each digit, so v is at most 32 bits wide before the next multiplication and a
    // long text cannot wrap the 64-bit sum.
    if (v > 0xFFFFFFFFu) return std::nullopt;
  }
  return static_cast<uint32_t>(v);
}

// Only turns text into clock words; nullopt means that a field is no number. Ranges are left to
// IsRealClock: month "0" becomes -1 here and is refused there.
std::optional<ClockWords> ReadClockFields(const ClockWords& camera, int dateDisplay, bool twentyFourHour,
                                          bool morning, const std::string dateEdits[3],
                                          const std::string& hourEdit, const std::string& minuteEdit) {
  uint32_t date[3], hour, minute;
  for (int i = 0; i < 3; ++i) {
    const auto v = ParseUnsigned(dateEdits[i]);
    if (!v) return std::nullopt;
    date[i] = *v;
  }
  const auto h = ParseUnsigned(hourEdit), m = ParseUnsigned(minuteEdit);
  if (!h || !m) return std::nullopt;
  hour = *h;
  minute = *m;
  // Values past what a clock word holds stay past every range the camera takes.
  auto word = [](uint32_t v) { return static_cast<int32_t>(std::min<uint32_t>(v, 0x7FFF)); };
  // Starts from the camera's clock, so words without an edit, such as the seconds, keep their
  // values.
  ClockWords c = camera;
  c.w[kDayOfMonth] = word(date[EditOfDateField(dateDisplay, kDay)]);
  c.w[kMonth0] = word(date[EditOfDateField(dateDisplay, kMonth)]) - 1;
  const int32_t year = word(date[EditOfDateField(dateDisplay, kYear)]);
  // Clock years count from 1900. Two-digit years below 94 belong to the 2000s: "5" becomes 105
  // (2005), while "94" stays 94 (1994).
  c.w[kYears] = year < 94 ? year + 100 : year;
  c.w[kMin] = word(minute);
  if (twentyFourHour) {
    c.w[kHour] = word(hour);
  } else {
    int32_t v = word(hour);
    // 12 is the first hour of its half day, so it counts as 0 before the afternoon's 12 is added:
    // 12 in the morning is hour 0, 12 in the afternoon is hour 12.
    if (v == 12) v = 0;
    c.w[kHour] = morning ? v : v + 12;
  }
  return c;
}

bool IsRealClock(const ClockWords& c) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int32_t* w = c.w;
  if (w[kSec] < 0 || w[kSec] > 59 || w[kMin] < 0 || w[kMin] > 59 || w[kHour] < 0 || w[kHour] > 23) return false;
  // The month has to pass here before it is used as an index into kDays below.
  if (w[kMonth0] < 0 || w[kMonth0] > 11 || w[kYears] < 70 || w[kYears] > 199 || w[kDayOfMonth] < 1) return false;
  const int year = w[kYears] + 1900;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // February, month 1, gets its 29th day in leap years: years word 100 (2000) accepts it, 101
  // (2001) does not.
  return w[kDayOfMonth] <= kDays[w[kMonth0]] + (w[kMonth0] == 1 && leap ? 1 : 0);
}

// In 12-hour form hours 0 and 12 both show as 12, and only the last value, the morning flag, tells
// them apart; 15 shows as 3 with the flag false.
HourDisplay ShowHour(int hour, bool twentyFourHour) {
  if (twentyFourHour) return {hour, 0, 23, hour < 12};
  const int shown = hour % 12 == 0 ? 12 : hour % 12;
  return {shown, 1, 12, hour < 12 || hour > 23};
}

bool HourSpinFlipsMorning(int shownHour, int delta) {
  if (delta == 20 || delta == -20) return true;
  // The half day changes between 11 and 12, not between 12 and 1: one step up from 11 in the
  // morning is 12 in the afternoon.
  if (shownHour == 11) return delta == 1;
  if (shownHour == 12) return delta == -1 || delta == 5 || delta == -5;
  return false;
}

// Pads one character to two ("5" becomes "05") and leaves an empty text empty, so a cleared field
// still fails in ParseUnsigned.
std::string TwoDigits(const std::string& text) {
  if (text.size() == 1) return "0" + text;
  // A digit typed after two ("01" then "2") moves the field on: the last two
  // are kept, so that a padded digit does not stop the second keystroke.
  if (text.size() > 2) return text.substr(text.size() - 2);
  return text;
}

bool IsValidAlbumName(const char* text, size_t length) {
  if (!text || length == 0 || length > 14) return false;
  for (size_t i = 0; i < length; ++i) {
    const char c = text[i];
    // The test for 0 is needed because strchr also finds the terminator of its string, which would
    // let a zero byte inside length pass as valid.
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
                    (c != 0 && std::strchr("./:=>?_", c) != nullptr);
    if (!ok) return false;
  }
  return true;
}

}  // namespace camfn
