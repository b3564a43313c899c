// Host tests of the framework's pure parts: number conversions, dialog
// initialisation data and image-button names.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "common/ByteOrder.h"
#include "framework/BitmapButtonNames.h"
#include "framework/DlgInit.h"
#include "framework/TextNumbers.h"

namespace {

// Checks functions that need no window against tables of inputs and expected results, so that a
// new case is usually one more table row. Entry builds the byte blocks for the ParseDlgInit tests,
// which join several of them and add an end mark or a damaged tail. Failing table cases print
// their text or name.
TEST(FrameworkTextNumbers, DecimalIntegers) {
  // Blanks and a sign may come first, reading stops at the first non-digit, and overflow gives the
  // nearest limit: "12abc" is 12, "0x10" is 0 and "2147483648" is 2147483647. The lowest value is
  // written as a subtraction because 2147483648 does not fit an int.
  struct Case { const char* text; int32_t expected; } cases[] = {
      {"96", 96}, {"  2304", 2304}, {"-3", -3}, {"+7", 7}, {"12abc", 12}, {"abc", 0}, {"", 0},
      {"-", 0}, {"2147483647", 2147483647}, {"2147483648", 2147483647},
      {"99999999999999999999999", 2147483647}, {"-2147483648", -2147483647 - 1},
      {"-99999999999999999999", -2147483647 - 1}, {"0x10", 0}, {"\t5\r\n", 5},
  };
  for (const auto& c : cases) EXPECT_EQ(fw::ParseDecimalInt(c.text), c.expected) << '"' << c.text << '"';
}

TEST(FrameworkTextNumbers, DecimalReals) {
  // The flag tells a parsed zero from no number at all. "0x1p3" is read as its leading 0 and
  // counts as found, an exponent without digits is left out ("1e+" is 1), and "1e-400" becomes 0
  // but is still found.
  struct Case { const char* text; double expected; bool found; } cases[] = {
      {"0.64", 0.64, true}, {"2.3", 2.3, true}, {"6500", 6500.0, true}, {"-1", -1.0, true},
      {"  .5x", 0.5, true}, {"5.", 5.0, true}, {"+1.25", 1.25, true}, {"1e3", 1000.0, true},
      {"1e", 1.0, true}, {"1e+", 1.0, true}, {"2.5E-1", 0.25, true}, {"abc", 0.0, false},
      {"", 0.0, false}, {".", 0.0, false}, {"-", 0.0, false}, {"inf", 0.0, false},
      {"nan", 0.0, false}, {"0x1p3", 0.0, true}, {"1e-400", 0.0, true}, {"0.640000", 0.64, true},
  };
  for (const auto& c : cases) {
    // Starts as the opposite of the expected flag, so a parser that does not write it fails the
    // case.
    bool found = !c.found;
    EXPECT_DOUBLE_EQ(fw::ParseDecimalReal(c.text, &found), c.expected) << '"' << c.text << '"';
    EXPECT_EQ(found, c.found) << '"' << c.text << '"';
  }
  // Too large a real becomes infinity with its sign, unlike the integers, which stop at their
  // limits.
  EXPECT_TRUE(std::isinf(fw::ParseDecimalReal("1e999")));
  EXPECT_TRUE(std::isinf(fw::ParseDecimalReal("-1e999")));
  EXPECT_LT(fw::ParseDecimalReal("-1e999"), 0);
}

// Builds one entry of dialog initialisation data.
std::vector<uint8_t> Entry(uint16_t id, uint16_t message, const std::string& bytes, uint32_t length) {
  std::vector<uint8_t> out(8);
  byteorder::StoreLe16(out.data(), id);
  byteorder::StoreLe16(out.data() + 2, message);
  byteorder::StoreLe32(out.data() + 4, length);
  out.insert(out.end(), bytes.begin(), bytes.end());
  return out;
}

TEST(FrameworkDlgInit, ParsesEntriesUntilTheZeroWord) {
  std::vector<uint8_t> data;
  // The explicit size keeps the terminating zero in the string, and the entry's length counts it:
  // 5 for "9600".
  for (auto part : {Entry(400, 0x0403, std::string("9600\0", 5), 5), Entry(400, 0x0403, std::string("19200\0", 6), 6),
                    Entry(300, 0x0401, std::string("x\0", 2), 2)})
    data.insert(data.end(), part.begin(), part.end());
  // A zero word where the next control id would stand ends the data.
  data.push_back(0), data.push_back(0);
  auto more = Entry(1, 0x0403, std::string("late\0", 5), 5);  // after the end mark: ignored
  data.insert(data.end(), more.begin(), more.end());
  bool complete = false;
  auto entries = fw::ParseDlgInit(data.data(), data.size(), &complete);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_TRUE(complete);
  EXPECT_EQ(entries[0].controlId, 400);
  EXPECT_EQ(entries[0].text, "9600");
  EXPECT_EQ(entries[1].text, "19200");
  EXPECT_EQ(entries[2].controlId, 300);
  EXPECT_EQ(entries[2].message, 0x0401);
}

TEST(FrameworkDlgInit, DamagedDataKeepsTheGoodEntriesOnly) {
  auto good = Entry(400, 0x0403, std::string("9600\0", 5), 5);
  // The count includes the good entry in front. A length of 1000 over 2 bytes and a header of 3
  // bytes add nothing and report incomplete data. A text without its zero is kept, and data that
  // stops exactly after an entry is complete.
  struct Case { const char* name; std::vector<uint8_t> tail; size_t entries; bool complete; } cases[] = {
      {"length past the end", Entry(401, 0x0403, "ab", 1000), 1, false},
      {"header cut short", {0x91, 0x01, 0x03}, 1, false},
      {"text without terminator", Entry(402, 0x0403, "abc", 3), 2, true},
      {"no end mark", {}, 1, true},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> data = good;
    data.insert(data.end(), c.tail.begin(), c.tail.end());
    bool complete = !c.complete;
    auto entries = fw::ParseDlgInit(data.data(), data.size(), &complete);
    EXPECT_EQ(entries.size(), c.entries) << c.name;
    EXPECT_EQ(complete, c.complete) << c.name;
    if (entries.size() == 2) EXPECT_EQ(entries[1].text, "abc") << c.name;
  }
  // A null pointer gives no entries, whatever size comes with it.
  EXPECT_TRUE(fw::ParseDlgInit(nullptr, 10).empty());
}

TEST(FrameworkDlgInit, OnlyTheAddStringMessagesAreSent) {
  // Two numbers lead to each Win32 message: 0x0403 and 0x0143 to CB_ADDSTRING, 0x0401 and 0x0180
  // to LB_ADDSTRING. The answer 0 means that there is nothing to send.
  EXPECT_EQ(fw::DlgInitMessageToWin32(0x0403), 0x0143u);
  EXPECT_EQ(fw::DlgInitMessageToWin32(0x0143), 0x0143u);
  EXPECT_EQ(fw::DlgInitMessageToWin32(0x0401), 0x0180u);
  EXPECT_EQ(fw::DlgInitMessageToWin32(0x0180), 0x0180u);
  for (uint16_t other : {0x0000, 0x0010, 0x000C, 0x0402, 0x0404, 0x0111})
    EXPECT_EQ(fw::DlgInitMessageToWin32(other), 0u) << other;
}

TEST(FrameworkBitmapButtonNames, CaptionNamesTheFourStates) {
  auto names = fw::BitmapNamesFromCaption("CAMERA");
  EXPECT_EQ(names.up, "CAMERAU");
  EXPECT_EQ(names.down, "CAMERAD");
  EXPECT_EQ(names.focused, "CAMERAF");
  EXPECT_EQ(names.disabled, "CAMERAX");
  // An empty caption gives an empty name, not a bare "U".
  EXPECT_TRUE(fw::BitmapNamesFromCaption("").up.empty());
}

}  // namespace
