// The Preferences rules on ports, speeds, display value texts and sizes, as
// tables; built for the host (sanitizers) and under wine.
#include <gtest/gtest.h>

#include <string>

#include "farlow/prefs/PrefRules.h"
#include "hestrum/ResourceIds.h"

namespace {

using prefs::CheckDisplayTexts;
using Texts = std::array<std::string, prefs::kDisplayValues>;

// The factory values as Refresh shows them.
const Texts kFactory = {"0.64", "0.33", "0.3", "0.6", "0.15", "0.06", "2.3", "6500"};

TEST(PrefRules, PortListOffersTheAvailablePortsAndSelectsBySavedPort) {
  struct Case {
    uint8_t available[5];
    int port;
    std::vector<int> offered;
    int entry;
  } cases[] = {
      {{1, 0, 1, 0, 0}, 2, {0, 2}, 1},        // only COM2 opens
      {{1, 0, 1, 0, 0}, 3, {0, 2}, 0},        // saved COM3 is not there: Auto Search
      {{1, 1, 1, 1, 1}, 4, {0, 1, 2, 3, 4}, 4},
      {{1, 1, 1, 1, 1}, 7, {0, 1, 2, 3, 4}, 0},  // not on this machine
      {{1, 1, 1, 1, 1}, -1, {0, 1, 2, 3, 4}, 0},
      {{1, 0, 0, 0, 0}, 0, {0}, 0},           // a machine without serial ports
  };
  for (const Case& c : cases) {
    const std::vector<int> offered = prefs::OfferedPorts(c.available, 5);
    EXPECT_EQ(offered, c.offered) << "port " << c.port;
    EXPECT_EQ(prefs::PortEntryFor(offered, c.port), c.entry) << "port " << c.port;
  }
  // Ports beyond COM4 in number order, selected by number.
  uint8_t many[257] = {1};
  many[12] = many[7] = many[256] = 1;
  const std::vector<int> offered = prefs::OfferedPorts(many, 257);
  EXPECT_EQ(offered, (std::vector<int>{0, 7, 12, 256}));
  EXPECT_EQ(prefs::PortEntryFor(offered, 12), 2);
  EXPECT_EQ(prefs::PortForEntry(offered, 3), 256);
  EXPECT_EQ(prefs::PortName(12, "COM 1"), "COM 12");
  EXPECT_EQ(prefs::PortName(256, "COM 1"), "COM 256");
  EXPECT_EQ(prefs::PortName(7, "Port"), "Port 7");
  const std::vector<int> onlyCom2 = {0, 2};
  EXPECT_EQ(prefs::PortForEntry(onlyCom2, 1), 2);
  EXPECT_EQ(prefs::PortForEntry(onlyCom2, 0), 0);
  EXPECT_EQ(prefs::PortForEntry(onlyCom2, 2), 0);   // beyond the list
  EXPECT_EQ(prefs::PortForEntry(onlyCom2, -1), 0);  // no selection
}

TEST(PrefRules, SpeedMapsBothWays) {
  struct Case { int speed, entry; } cases[] = {
      {96, 0}, {192, 1}, {384, 2}, {576, 3}, {1152, 4}, {2304, 5}, {480, 0}, {0, 0}, {-192, 0}, {2305, 0}};
  for (const Case& c : cases) EXPECT_EQ(prefs::SpeedEntryFor(c.speed), c.entry) << c.speed;
  struct Back { int entry; int16_t speed; } back[] = {
      {0, 96}, {1, 192}, {2, 384}, {3, 576}, {4, 1152}, {5, 2304}, {6, 96}, {-1, 96}};
  for (const Back& b : back) EXPECT_EQ(prefs::SpeedForEntry(b.entry), b.speed) << b.entry;
}

TEST(PrefRules, DisplayTextsDropTrailingZerosAndKeepTheirWidth) {
  struct Case { int field; double value; const char* text; } cases[] = {
      {0, 0.64, "0.64"},   {1, 0.33, "0.33"}, {2, 0.30, "0.3"},  {5, 0.06, "0.06"},
      {0, 0.0, "0"},       {0, 0.12345, "0.123"},  // "%6.4f" gives 0.1235, five characters are shown
      {0, 1.0, "1"},       {6, 2.3, "2.3"},   {6, 2.0, "2"},     {6, 0.11, "0.11"},
      {6, 12.5, "12.5"},   {7, 6500.0, "6500"}, {7, 9500.0, "9500"}, {7, 4500.0, "4500"},
      {7, 10000.0, "1000"},  // four characters: the fifth digit is not shown
      {7, 650.0, " 650"},    // "%6.1f" pads to its width
  };
  for (const Case& c : cases) EXPECT_EQ(prefs::DisplayValueText(c.field, c.value), c.text) << c.field << " " << c.value;
  struct Trim { const char* in; const char* out; } trims[] = {
      {"0.6400", "0.64"}, {"2.30", "2.3"}, {"6500.0", "6500"}, {"0.0000", "0"}, {"6500", "6500"}, {"100", "100"},
      {"0.", "0"}};
  for (const Trim& t : trims) EXPECT_EQ(prefs::TrimFraction(t.in), t.out) << t.in;
}

TEST(PrefRules, TypedTextIsDigitsAndPointsWithoutALeadingPoint) {
  struct Case { const char* text; bool ok; double value; } cases[] = {
      {"2.3", true, 2.3},     {"1.2.3", true, 1.2}, {".5", false, 0},    {"0", false, 0},
      {"0.000", false, 0},    {"", false, 0},       {"-1", false, 0},    {"1e3", false, 0},
      {" 2.3", false, 0},     {"2.3 ", false, 0},   {"2,3", false, 0},   {"6500", true, 6500},
      {"0.640000", true, 0.64},    // only the first five characters are read
      {"12345x", true, 12345},     // the sixth is never looked at
      {"0.0001", false, 0},        // read as "0.000"
  };
  for (const Case& c : cases) {
    const prefs::TypedValue v = prefs::ReadTypedValue(c.text);
    EXPECT_EQ(v.ok, c.ok) << '"' << c.text << '"';
    if (c.ok) EXPECT_DOUBLE_EQ(v.value, c.value) << '"' << c.text << '"';
  }
}

TEST(PrefRules, DisplayCheckNamesTheErrorEdit) {
  struct Case { int field; const char* text; int error; } cases[] = {
      {-1, "", -1},  // the factory values themselves
      {6, "0.11", -1},  {6, "0.1", 6},    {6, "4.0", 6},     {6, "3.99", -1},   {6, ".5", 6},
      {6, "1.2.3", -1},
      {7, "4500", -1},  {7, "9500", -1},  {7, "4400", 7},    {7, "9600", 7},    {7, "6550", 7},
      {7, "6500.", -1}, {7, "10000", 7},
      {1, "0.36", 0},   // red 0.64 + 0.36 = 1.0: the x edit is the error edit
      {1, "0.35", -1},  {3, "0.7", 2},    {5, "0.85", 4},    {4, "0.95", 4},
      {0, "x", 0},      {3, "", 3},       {5, "0", 5},
  };
  for (const Case& c : cases) {
    Texts texts = kFactory;
    if (c.field >= 0) texts[static_cast<size_t>(c.field)] = c.text;
    const prefs::DisplayCheck check = CheckDisplayTexts(texts);
    EXPECT_EQ(check.errorField, c.error) << "edit " << c.field << " \"" << c.text << '"';
  }
  // The first unreadable edit wins over a range error later on.
  Texts texts = kFactory;
  texts[6] = "9";
  texts[2] = ".3";
  EXPECT_EQ(CheckDisplayTexts(texts).errorField, 2);
  // A good set comes back as numbers, in edit order.
  const prefs::DisplayCheck good = CheckDisplayTexts({"0.625", "0.34", "0.28", "0.605", "0.155", "0.07", "1.8", "9300"});
  ASSERT_EQ(good.errorField, -1);
  const double expected[] = {0.625, 0.34, 0.28, 0.605, 0.155, 0.07, 1.8, 9300};
  for (int i = 0; i < 8; ++i) EXPECT_DOUBLE_EQ(good.values[static_cast<size_t>(i)], expected[i]) << i;
}

TEST(PrefRules, OutOfRangeMessagesAndTransferSizes) {
  struct Case { int field; unsigned message; } cases[] = {
      {0, IDS_MSG_PHOSPHOR_OUT_OF_RANGE}, {4, IDS_MSG_PHOSPHOR_OUT_OF_RANGE}, {5, IDS_MSG_PHOSPHOR_OUT_OF_RANGE},
      {6, IDS_MSG_GAMMA_OUT_OF_RANGE},    {7, IDS_MSG_WHITE_TEMP_OUT_OF_RANGE}};
  for (const Case& c : cases) EXPECT_EQ(prefs::OutOfRangeMessageFor(c.field), c.message) << c.field;
  struct Size { int index; bool known; int32_t w, h; } sizes[] = {
      {0, true, 1280, 960}, {1, true, 960, 720}, {2, true, 640, 480}, {3, true, 320, 240}, {4, false, 0, 0},
      {-1, false, 0, 0}, {9, false, 0, 0}};
  for (const Size& s : sizes) {
    int32_t w = 0, h = 0;
    EXPECT_EQ(prefs::PictureSizeFor(s.index, w, h), s.known) << s.index;
    EXPECT_EQ(w, s.w) << s.index;
    EXPECT_EQ(h, s.h) << s.index;
  }
  EXPECT_TRUE(prefs::IsTamberThumbnail(80));
  EXPECT_TRUE(prefs::IsTamberThumbnail(60));
  EXPECT_FALSE(prefs::IsTamberThumbnail(96));
  EXPECT_FALSE(prefs::IsTamberThumbnail(64));
}

}  // namespace
