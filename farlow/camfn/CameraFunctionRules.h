// The rules of the camera functions pages that need no window: shutter and
// compensation steps, what the status display shows and where each glyph
// goes, aperture labels, the order and reading of the date and time fields,
// and the characters of album names. Free of windows.h, so the host build
// tests them too.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace camfn {

constexpr int kShutterSteps = 20;       // index 0 OFF, 1-19 the manual speeds
constexpr int kCompensationSteps = 9;   // -2.0 to +2.0 EV in 0.5 EV steps
constexpr int kNoCompensation = 4;

// The shutter index that covers an exposure time in microseconds.
int ShutterIndexForExposure(int32_t microseconds);
// The compensation index that covers a value in tenths of EV.
int CompensationIndexForValue(int32_t tenths);
// Tenths of EV of a compensation index (index × 5 − 20).
int CompensationValueForIndex(int index);
// The table value of a shutter index: -n for 1/n second, n for n seconds, 0 for OFF or out of range.
int ShutterValue(int index);
// The exposure time of a shutter index in microseconds, 0 for OFF or out of range.
int32_t ExposureForShutterIndex(int index);
// Aperture at wide and tele for a shutter index; empty texts for index 0.
struct ApertureLabels {
  const char* wide;
  const char* tele;
};
ApertureLabels AperturesForShutter(int index);

// Display modes: 0-3 the count of pictures that fit at that quality, 4 the shutter speed, 5 the compensation.
enum DisplayMode : int16_t { kDisplayShutter = 4, kDisplayCompensation = 5 };
struct DisplayState {
  int16_t mode;
  int16_t value;
};
// What the display shows when mode m is asked for, from the page's state and
// the room the status reports (four counts each for camera memory and card).
DisplayState ComputeDisplay(int m, int quality, int shutterIndex, int compensationIndex, bool cardInUse,
                            const int16_t roomInMemory[4], const int16_t roomOnCard[4]);

// One part of the digit area: a glyph of the digit strip (glyph 0-9 digits,
// 10 minus, 11-13 the empty display) or a mark of the marks strip (0 fraction,
// 1 decimal point, 2 thousands), at a pixel position.
enum GlyphSource { kDigitStrip, kMarkStrip };
enum Mark { kFractionMark = 0, kDecimalPoint = 1, kThousandsMark = 2 };
constexpr int kGlyphMinus = 10;
struct Glyph {
  GlyphSource source;
  int index;
  int x, y;
  bool operator==(const Glyph&) const = default;
};
constexpr int kDigitWidth = 19, kDigitHeight = 33, kMarkWidth = 10;
// The glyphs for a display state, with (x0, y0) 15 pixels right of and below
// the digit rectangle's top-left corner.
std::vector<Glyph> LayoutDigits(const DisplayState& state, int x0, int y0);

// Date fields in the order of the three date edits for a date display (0 dd/mm/yy, 1 mm/dd/yy, 2 yy/mm/dd).
enum DateField { kDay, kMonth, kYear };
struct DateOrder {
  DateField first, second, third;
};
DateOrder DateFieldOrder(int dateDisplay);
// The edit (0-2) that shows a field.
int EditOfDateField(int dateDisplay, DateField field);

// The clock words: seconds, minutes, hours, day, month 0-11, years since
// 1900, weekday, day of year, daylight flag.
struct ClockWords {
  int32_t w[9];
  bool operator==(const ClockWords&) const = default;
};
enum { kSec, kMin, kHour, kDayOfMonth, kMonth0, kYears, kWeekday, kYearDay, kDst };

// An edit's text read as an unsigned decimal number (leading blanks allowed);
// nothing when it holds anything else or nothing.
std::optional<uint32_t> ParseUnsigned(const std::string& text);
// Reads the three date edits (in edit order), the hour and the minute edit
// over the camera clock. Nothing when an edit holds no number: the clock
// stays as it was. In 12-hour display an hour of 12 counts as 0, then the
// afternoon adds 12. Two-digit years below 94 are years 2000-2093.
std::optional<ClockWords> ReadClockFields(const ClockWords& camera, int dateDisplay, bool twentyFourHour,
                                          bool morning, const std::string dateEdits[3],
                                          const std::string& hourEdit, const std::string& minuteEdit);
// Whether the clock words name a time and a date that exist (years 1970-2099).
bool IsRealClock(const ClockWords& c);

// How an hour shows: the number in the hour edit, the spin range and, in
// 12-hour display, whether it is morning.
struct HourDisplay {
  int shown;
  int spinLow, spinHigh;
  bool morning;
};
HourDisplay ShowHour(int hour, bool twentyFourHour);
// Whether an hour spin step from the shown hour moves between morning and afternoon (12-hour display).
bool HourSpinFlipsMorning(int shownHour, int delta);
// A field of one character gets a leading zero; one of three keeps its last two.
std::string TwoDigits(const std::string& text);

// An album name the camera takes: one or more of A-Z 0-9 space . / : = > ? _
bool IsValidAlbumName(const char* text, size_t length);

}  // namespace camfn
