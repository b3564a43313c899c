// The camera functions pages' rules as tables: shutter and compensation
// steps, display values, the digit layout, aperture labels, the date and time
// fields and album names. Built on the host and under wine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "farlow/camfn/CameraFunctionRules.h"

using namespace camfn;

namespace {

// The bands are closed at their upper edge: 2050 us is still step 1 and 2051 us is step 2, while
// anything above 8000000 us is step 19. Zero and negative times land on step 1, not on 0. Step 0
// stands for OFF, which an exposure time alone does not express.
TEST(CameraFunctionRules, ExposureTimeToShutterIndex) {
  // 3031 gives step 5 although 3030, the time the page writes for step 4, gives 4. Likewise 16666
  // reads back as 9 but 16667 as 10. The written times are therefore matched exactly, and a
  // neighbour one microsecond away falls back to the bands.
  struct Case { int32_t us; int index; } cases[] = {
      {0, 1},        {2050, 1},     {2051, 2},     {2330, 2},     {2650, 3},      {3010, 4},      {3420, 5},
      {3890, 6},     {4420, 7},     {4421, 8},     {8230, 8},     {16480, 9},     {32960, 10},    {65930, 11},
      {125000, 12},  {250000, 13},  {500000, 14},  {1000000, 15}, {2000000, 16},  {4000000, 17},  {8000000, 18},
      {8000001, 19}, {16000000, 19}, {-5, 1},
      // Times other than the ones the page writes keep the camera's bands.
      {3031, 5},     {16667, 10}};
  for (const Case& c : cases) EXPECT_EQ(ShutterIndexForExposure(c.us), c.index) << "exposure " << c.us;
}

// Every speed the page writes reads back as the same step: 1/330, 1/250,
// 1/225, 1/60, 1/30 and 1/15 sec. fall past the camera's band edges.
TEST(CameraFunctionRules, EveryShutterStepRoundTrips) {
  // Exposure times in microseconds with the fraction cut off, so 1/60 sec. is 16666 and not 16667.
  // Rounding an entry up would break the exact match that the way back depends on.
  const int32_t expected[kShutterSteps] = {0,     2000,  2325,   2631,   3030,   3333,    4000,
                                           4444,  8000,  16666,  33333,  66666,  125000,  250000,
                                           500000, 1000000, 2000000, 4000000, 8000000, 16000000};
  // Starts at 1 because OFF does not round-trip: its exposure is 0, and 0 reads back as step 1.
  for (int i = 1; i < kShutterSteps; ++i) {
    EXPECT_EQ(ExposureForShutterIndex(i), expected[i]) << "index " << i;
    EXPECT_EQ(ShutterIndexForExposure(ExposureForShutterIndex(i)), i) << "index " << i;
  }
  EXPECT_EQ(ExposureForShutterIndex(0), 0);
  // Step 20 is one past the last entry. An index out of range, high here and negative in the next
  // check, must give 0 instead of reading outside a table.
  EXPECT_EQ(ExposureForShutterIndex(20), 0);
  EXPECT_EQ(ShutterValue(-1), 0);
}

TEST(CameraFunctionRules, CompensationValueToIndexAndBack) {
  // Tenths of an EV against steps 5 tenths apart, from -20 at index 0 to 20 at index 8. The bands
  // are not symmetrical: -2 to 3 is index 4, so 3 stays at 0 EV although 5 is nearer, whereas -3
  // already goes to -5 at index 3. Values beyond either end are held at index 0 or 8.
  struct Case { int tenths, index; } cases[] = {{-100, 0}, {-18, 0}, {-17, 1}, {-13, 1}, {-8, 2}, {-3, 3}, {-2, 4},
                                                {3, 4},    {4, 5},   {8, 5},   {13, 6},  {18, 7}, {19, 8}, {300, 8}};
  for (const Case& c : cases) EXPECT_EQ(CompensationIndexForValue(c.tenths), c.index) << "tenths " << c.tenths;
  for (int i = 0; i < kCompensationSteps; ++i)
    EXPECT_EQ(CompensationIndexForValue(CompensationValueForIndex(i)), i) << "index " << i;
  EXPECT_EQ(CompensationValueForIndex(1), -15);
}

TEST(CameraFunctionRules, ApertureLabels) {
  // OFF and a negative step give empty strings, not null pointers, which EXPECT_STREQ tells apart.
  // From step 8 on the labels stay the same, up to the last step, 19.
  struct Case { int index; const char* wide; const char* tele; } cases[] = {
      {0, "", ""}, {1, "f14.4", "f21.4"}, {4, "f6.2", "f9.2"}, {8, "f2.5", "f3.8"}, {9, "f2.5", "f3.8"},
      {19, "f2.5", "f3.8"}, {-1, "", ""}};
  for (const Case& c : cases) {
    const ApertureLabels l = AperturesForShutter(c.index);
    EXPECT_STREQ(l.wide, c.wide) << c.index;
    EXPECT_STREQ(l.tele, c.tele) << c.index;
  }
}

TEST(CameraFunctionRules, DisplayModes) {
  // The two arrays share no number, so the value alone shows which memory and which quality were
  // read.
  const int16_t memory[4] = {3, 40, 80, 120}, card[4] = {10, 200, 400, 999};
  // m is the mode asked for, and mode is the one that results. Asking for any of the counts gives
  // the count of the current quality: m 0 with quality 2 becomes mode 2 and memory[2], 80. Shutter
  // values are negative for fractions of a second (-125 is 1/125) and positive for whole seconds
  // (16). A shutter step outside the table, such as 25, is treated like OFF, and m 5 shows the
  // compensation even with a shutter step set.
  struct Case {
    int m, quality, shutter, compensation;
    bool card;
    int16_t mode, value;
  } cases[] = {
      {0, 2, 0, 4, false, 2, 80},    // a count asks for the current quality's room
      {3, 2, 0, 4, true, 2, 400},    // on the card when it is in use
      {1, 7, 8, 4, false, 4, -125},  // a quality outside 0-3 shows the shutter
      {4, 1, 8, 4, false, 4, -125},  {4, 1, 19, 4, false, 4, 16},
      {4, 1, 0, 1, false, 5, -15},   // OFF shows the compensation
      {4, 1, 25, 1, false, 5, -15},  {5, 1, 8, 8, false, 5, 20},
  };
  for (const Case& c : cases) {
    const DisplayState s = ComputeDisplay(c.m, c.quality, c.shutter, c.compensation, c.card, memory, card);
    EXPECT_EQ(s.mode, c.mode) << "mode " << c.m << " quality " << c.quality << " shutter " << c.shutter;
    EXPECT_EQ(s.value, c.value) << "mode " << c.m << " quality " << c.quality << " shutter " << c.shutter;
  }
}

// Writes the glyphs in drawing order, d for the digit strip and m for the marks, each followed by
// a space. The expected strings therefore end in a space, and a changed order fails as well as a
// changed place.
std::string Describe(const std::vector<Glyph>& glyphs) {
  std::string s;
  for (const Glyph& g : glyphs)
    s += (g.source == kDigitStrip ? "d" : "m") + std::to_string(g.index) + "@" + std::to_string(g.x) + "," +
         std::to_string(g.y) + " ";
  return s;
}

// x0 = 100, y0 = 50: which glyph lands where.
TEST(CameraFunctionRules, DigitLayout) {
  // Hundreds, tens and units stand at x0, x0 + 30 and x0 + 60, and leading zeros are left out.
  // Counts are right-aligned: 1234 becomes mark 2 for the thousand and then 2, 3, 4. Fractions of
  // a second start at the left instead, so -60 puts its 6 at x0, with mark 0 placed 15 pixels
  // before it. Compensation is in tenths: -15 is glyph 10, 1, mark 1, 5. A count of zero or less
  // shows glyphs 11 to 13.
  struct Case { int16_t mode, value; const char* glyphs; } cases[] = {
      {0, 0, "d11@100,50 d12@130,50 d13@160,50 "},
      {1, 7, "d7@160,50 "},
      {2, 40, "d4@130,50 d0@160,50 "},
      {3, 105, "d1@100,50 d0@130,50 d5@160,50 "},
      {0, 1000, "m2@190,35 d0@160,50 "},
      {0, 1234, "m2@190,35 d2@100,50 d3@130,50 d4@160,50 "},
      {0, 2500, "m2@190,35 d9@100,50 d9@130,50 d9@160,50 "},  // beyond 1999 shows 1999
      {0, -3, "d11@100,50 d12@130,50 d13@160,50 "},
      {4, -125, "d1@100,50 d2@130,50 d5@160,50 m0@85,50 "},
      {4, -500, "d5@100,50 d0@130,50 d0@160,50 m0@85,50 "},
      {4, -60, "d6@100,50 d0@130,50 m0@85,50 "},
      {4, -8, "d8@100,50 m0@85,50 "},
      {4, 1, "d1@160,50 "},
      {4, 16, "d1@130,50 d6@160,50 "},
      {5, -15, "d10@100,50 d1@130,50 m1@150,50 d5@160,50 "},
      {5, 0, "d0@130,50 m1@150,50 d0@160,50 "},
      {5, 20, "d2@130,50 m1@150,50 d0@160,50 "},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Describe(LayoutDigits({c.mode, c.value}, 100, 50)), c.glyphs) << "mode " << c.mode << " value " << c.value;
}

TEST(CameraFunctionRules, DateFieldOrder) {
  // An unknown display value, 9 here, falls back to the order of 0.
  struct Case { int display; DateField first, second, third; } cases[] = {
      {0, kDay, kMonth, kYear}, {1, kMonth, kDay, kYear}, {2, kYear, kMonth, kDay}, {9, kDay, kMonth, kYear}};
  for (const Case& c : cases) {
    const DateOrder o = DateFieldOrder(c.display);
    EXPECT_EQ(o.first, c.first) << c.display;
    EXPECT_EQ(o.second, c.second) << c.display;
    EXPECT_EQ(o.third, c.third) << c.display;
    // EditOfDateField is the way back from a field to its edit, counted from 0, so the third field
    // must be in edit 2.
    EXPECT_EQ(EditOfDateField(c.display, c.third), 2) << c.display;
  }
}

// Leading blanks are skipped, but a trailing blank, a sign or a letter makes the whole text fail.
// 4294967295 is the largest 32-bit value, and one more is refused instead of wrapping round to 0.
TEST(CameraFunctionRules, ParseUnsigned) {
  EXPECT_EQ(ParseUnsigned("05"), 5u);
  EXPECT_EQ(ParseUnsigned(" 12"), 12u);
  EXPECT_EQ(ParseUnsigned("4294967295"), 4294967295u);
  for (const char* bad : {"", "  ", "-1", "1a", "12 ", "4294967296", "+3"}) EXPECT_FALSE(ParseUnsigned(bad)) << bad;
}

TEST(CameraFunctionRules, ReadingTheClockFields) {
  // The words follow the order of struct tm: the month counts from 0 (5 is June), the year from
  // 1900 (126 is 2026), and 170 is the day of the year counted from 0.
  const ClockWords camera{{30, 15, 9, 20, 5, 126, 6, 170, 0}};  // 20.06.2026 09:15:30
  // Two-digit years up to 93 belong to the 2000s and those from 94 to the 1900s, so 93 gives 193
  // and 94 gives 94. On the 12-hour clock 12 counts as 0 before the afternoon adds its 12 hours.
  // With twentyFour set, morning has no effect: 13 stays 13.
  struct Case {
    int display;
    bool twentyFour, morning;
    const char* date[3];
    const char* hour;
    const char* minute;
    int hours, day, month0, years, minutes;
  } cases[] = {
      {0, true, true, {"07", "03", "05"}, "13", "45", 13, 7, 2, 105, 45},   // 05 is 2005
      {0, true, true, {"07", "03", "97"}, "00", "00", 0, 7, 2, 97, 0},      // 97 is 1997
      {0, true, true, {"07", "03", "93"}, "23", "59", 23, 7, 2, 193, 59},   // 93 is 2093
      {0, true, true, {"07", "03", "94"}, "23", "59", 23, 7, 2, 94, 59},    // 94 is 1994
      {1, true, true, {"03", "07", "26"}, "10", "10", 10, 7, 2, 126, 10},   // mm/dd/yy
      {2, true, true, {"26", "03", "07"}, "10", "10", 10, 7, 2, 126, 10},   // yy/mm/dd
      {0, false, false, {"1", "1", "26"}, "12", "00", 12, 1, 0, 126, 0},    // 12 PM is noon
      {0, false, true, {"1", "1", "26"}, "12", "00", 0, 1, 0, 126, 0},      // 12 AM is midnight
      {0, false, false, {"1", "1", "26"}, "7", "00", 19, 1, 0, 126, 0},     // 7 PM
      {0, false, true, {"1", "1", "26"}, "7", "00", 7, 1, 0, 126, 0},       // 7 AM
  };
  for (const Case& c : cases) {
    const std::string date[3] = {c.date[0], c.date[1], c.date[2]};
    const auto read = ReadClockFields(camera, c.display, c.twentyFour, c.morning, date, c.hour, c.minute);
    // ASSERT, because the checks below dereference read.
    ASSERT_TRUE(read) << c.date[0] << "/" << c.date[1] << "/" << c.date[2];
    const std::string what = std::string(c.date[0]) + "/" + c.date[1] + "/" + c.date[2] + " " + c.hour + ":" + c.minute;
    EXPECT_EQ(read->w[kHour], c.hours) << what;
    EXPECT_EQ(read->w[kDayOfMonth], c.day) << what;
    EXPECT_EQ(read->w[kMonth0], c.month0) << what;
    EXPECT_EQ(read->w[kYears], c.years) << what;
    EXPECT_EQ(read->w[kMin], c.minutes) << what;
    EXPECT_EQ(read->w[kSec], 30) << what;  // seconds stay the camera's
  }
  // An edit without a number leaves the clock as it was.
  for (int blank = 0; blank < 5; ++blank) {
    // All five texts are readable numbers, so only the one replaced in this pass can cause the
    // refusal. Odd passes empty it and even ones put a letter there.
    std::string fields[5] = {"01", "02", "03", "04", "05"};
    fields[blank] = blank % 2 ? "" : "x";
    const std::string date[3] = {fields[0], fields[1], fields[2]};
    EXPECT_FALSE(ReadClockFields(camera, 0, true, true, date, fields[3], fields[4])) << "edit " << blank;
  }
}

TEST(CameraFunctionRules, RealAndIllegalClocks) {
  // month0 counts from 0 and years from 1900. The last three words stay 0 and do not match the
  // date, yet real dates must still pass, so the verdict cannot depend on them.
  auto clock = [](int day, int month0, int years, int hour = 12, int minute = 0) {
    return ClockWords{{0, minute, hour, day, month0, years, 0, 0, 0}};
  };
  // A month typed as 00 arrives as -1, which is why a negative month0 needs a case. 1969 is
  // refused although 1 January of that year exists in the calendar.
  struct Case { ClockWords c; bool real; const char* what; } cases[] = {
      {clock(29, 1, 124), true, "29 Feb 2024"},  {clock(29, 1, 125), false, "29 Feb 2025"},
      {clock(29, 1, 100), true, "29 Feb 2000"},  {clock(29, 1, 199), false, "29 Feb 2099"},
      {clock(31, 3, 126), false, "31 Apr"},      {clock(31, 11, 126), true, "31 Dec"},
      {clock(0, 0, 126), false, "day 0"},        {clock(1, -1, 126), false, "month 00"},
      {clock(1, 12, 126), false, "month 13"},    {clock(1, 0, 69), false, "1969"},
      {clock(1, 0, 126, 24), false, "hour 24"},  {clock(1, 0, 126, 23, 60), false, "minute 60"},
      {clock(1, 0, 126, 0, 0), true, "midnight"}};
  for (const Case& c : cases) EXPECT_EQ(IsRealClock(c.c), c.real) << c.what;
}

TEST(CameraFunctionRules, ShowingTheHour) {
  // Both midnight and noon show as 12 on the 12-hour clock, and only morning tells them apart. The
  // spin range changes with the clock, 1 to 12 or 0 to 23.
  struct Case { int hour; bool twentyFour; int shown, low, high; bool morning; } cases[] = {
      {0, false, 12, 1, 12, true},   {11, false, 11, 1, 12, true}, {12, false, 12, 1, 12, false},
      {19, false, 7, 1, 12, false},  {23, false, 11, 1, 12, false}, {0, true, 0, 0, 23, true},
      {19, true, 19, 0, 23, false}};
  for (const Case& c : cases) {
    const HourDisplay h = ShowHour(c.hour, c.twentyFour);
    EXPECT_EQ(h.shown, c.shown) << c.hour << (c.twentyFour ? " 24h" : " 12h");
    EXPECT_EQ(h.spinLow, c.low) << c.hour;
    EXPECT_EQ(h.spinHigh, c.high) << c.hour;
    if (!c.twentyFour) {
      EXPECT_EQ(h.morning, c.morning) << c.hour;
    }
  }
}

TEST(CameraFunctionRules, HourSpinFlip) {
  // AM and PM change between 11 and 12, not between 12 and 1: 11 + 1 and 12 - 1 flip, while 12 + 1
  // and 1 - 1 stay in the same half of the day. Larger jumps such as 12 + 5 or 5 - 20 count as a
  // flip too.
  struct Case { int from, delta; bool flips; } cases[] = {
      {11, 1, true},  {11, -1, false}, {12, -1, true}, {12, 5, true},  {12, -5, true}, {12, 1, false},
      {5, 20, true},  {5, -20, true},  {1, -1, false}, {10, 1, false}, {6, 5, false}};
  for (const Case& c : cases) EXPECT_EQ(HourSpinFlipsMorning(c.from, c.delta), c.flips) << c.from << " " << c.delta;
}

TEST(CameraFunctionRules, TwoDigits) {
  EXPECT_EQ(TwoDigits("5"), "05");
  EXPECT_EQ(TwoDigits("12"), "12");
  // A cleared edit stays empty rather than becoming 00, so ReadClockFields still refuses it.
  EXPECT_EQ(TwoDigits(""), "");
  EXPECT_EQ(TwoDigits("012"), "12");  // the second keystroke after a padded digit
  EXPECT_EQ(TwoDigits("123"), "23");
}

TEST(CameraFunctionRules, AlbumNames) {
  // A name has 1 to 14 characters, which leaves room for the terminating zero in its 15 bytes. The
  // name with an embedded zero is built with an explicit length, since a plain literal would end
  // at A and pass.
  struct Case { std::string name; bool ok; } cases[] = {
      {"HOLIDAY", true}, {"A-Z", false}, {"", false}, {"ROME 2026", true}, {"./:=>?_", true},
      {"holiday", false}, {"14CHARSXXXXXXX", true}, {"15CHARSXXXXXXXX", false}, {"TAB\t", false},
      {"Ä", false}, {std::string("A\0B", 3), false}, {"(PARTY)", false}};
  for (const Case& c : cases) EXPECT_EQ(IsValidAlbumName(c.name.data(), c.name.size()), c.ok) << c.name;
  // A null pointer must be refused even when the length claims there is text to read.
  EXPECT_FALSE(IsValidAlbumName(nullptr, 3));
}

}  // namespace
