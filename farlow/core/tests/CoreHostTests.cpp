// Host tests of the acquire library's pure parts: settings corrections and
// formats, picture identity strings and message formatting.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "farlow/core/PictureIdentity.h"
#include "farlow/core/ReportTable.h"
#include "farlow/core/SettingsValues.h"

namespace {

TEST(FarlowSettingsValues, IntegerCorrections) {
  struct Case { int32_t value; int16_t port, baud, size; } cases[] = {
      {0, 0, 96, 0},         {-1, 0, 96, 0},          {4, 4, 96, 4},        {9, 9, 96, 9},
      {95, 95, 96, 95},      {96, 96, 96, 96},        {2304, 2304, 2304, 2304}, {2305, 2305, 96, 2305},
      {1152, 1152, 1152, 1152}, {32767, 32767, 96, 32767}, {32768, 0, 96, 0}, {70000, 0, 96, 0},
      {-70000, 0, 96, 0},    {std::numeric_limits<int32_t>::max(), 0, 96, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(settings::CorrectComPort(c.value), c.port) << c.value;
    EXPECT_EQ(settings::CorrectBaudRate(c.value), c.baud) << c.value;
    EXPECT_EQ(settings::CorrectTransferSize(c.value), c.size) << c.value;
  }
}

TEST(FarlowSettingsValues, ColourTexts) {
  struct Case { const char* text; double expected; } cases[] = {
      {"2.3", 2.3}, {"", 2.3}, {"-1", 2.3}, {"abc", 0.0}, {"0", 0.0}, {"-0", 0.0},
      {"1.5abc", 1.5}, {"1e999", 2.3}, {"inf", 0.0}, {"nan", 0.0}, {"  7.25", 7.25},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(settings::ColourValueFromText(c.text, 2.3), c.expected) << c.text;
}

TEST(FarlowSettingsValues, ColoursAreWrittenWithSixDecimals) {
  EXPECT_EQ(settings::FormatColourValue(0.64), "0.640000");
  EXPECT_EQ(settings::FormatColourValue(6500.0), "6500.000000");
  EXPECT_EQ(settings::FormatColourValue(0.0000004), "0.000000");
  EXPECT_EQ(settings::FormatColourValue(1e300).size(), 301u + 7u);  // never cut
  SettingsRecord record{};
  settings::SetFactoryColours(record);
  EXPECT_EQ(record.RedX, 0.64);
  EXPECT_EQ(record.BluY, 0.06);
  EXPECT_EQ(record.WhiteTemp, 6500.0);
}

PictureIdentity Parse(const std::string& text, int index = 0, int16_t* result = nullptr) {
  PictureIdentity id;
  std::memset(&id, 0x5a, sizeof id);  // parsing must zero what it does not set
  int16_t r = ParseIdentityString(text, index, "No Album", id);
  if (result) *result = r;
  return id;
}

TEST(FarlowPictureIdentity, CameraForms) {
  struct Case {
    const char* text;
    int32_t memory;
    int16_t album, picture;
    const char* albumName;
    const char* pictureName;
  } cases[] = {
      {"0m=1,a=2,p=7,n=TRIP", 1, 2, 7, "TRIP", ""},
      {"0m=0,a=0,p=3,n=", 0, 0, 3, "No Album", ""},
      {"0m=0,a=0,p=3,n=X", 0, 0, 3, "No Album", ""},
      {"0m=0,a=1,p=3,n=XY", 0, 1, 3, "XY", ""},
      {"0m=0,a=1,p=2,n=ABCDEFGHIJKLMNOPQRST", 0, 1, 2, "ABCDEFGHIJKLMN", ""},
      {"0m=1,a=3,p=12,n=HOLIDAY,f=ZPT00012", 1, 3, 12, "HOLIDAY", "ZPT00012"},
      {"0m=1,a=3,p=12,n=HOLIDAY,f=", 1, 3, 12, "HOLIDAY", ""},
      {"0m=0,a=1,p=1,n=A=B", 0, 1, 1, "A=B", ""},
      {"0m=0,a=-1,p=5,n=", 0, -1, 5, "No Album", ""},
      {"0p=99999,a=x", 0, 0, 32767, "", ""},
      {"0", 0, 0, 0, "", ""},
      {"0z=5,=,m=", 0, 0, 0, "", ""},
  };
  for (const auto& c : cases) {
    int16_t result = 1;
    PictureIdentity id = Parse(c.text, 4, &result);
    EXPECT_EQ(result, 0) << c.text;
    EXPECT_EQ(id.memoryType, c.memory) << c.text;
    EXPECT_EQ(id.albumNumber, c.album) << c.text;
    EXPECT_EQ(id.pictureNumber, c.picture) << c.text;
    EXPECT_STREQ(id.albumName, c.albumName) << c.text;
    EXPECT_STREQ(id.pictureName, c.pictureName) << c.text;
    EXPECT_EQ(id.rotation, 0) << c.text;
    EXPECT_EQ(id.whiteBalanceMode, 0) << c.text;
    EXPECT_EQ(id.whiteBalanceFactors[2], 1.0) << c.text;
  }
}

TEST(FarlowPictureIdentity, DiskPathsAndMissingEntries) {
  PictureIdentity id = Parse("C:\\PICTURES\\TRIP0001.ZPT", 4);
  EXPECT_EQ(id.memoryType, kMemoryDiskFile);
  EXPECT_EQ(id.pictureNumber, 4);
  EXPECT_STREQ(id.pictureName, "C:\\PICTURES\\TRIP0001.ZPT");
  EXPECT_STREQ(id.albumName, "");

  const std::string longPath = "D:\\" + std::string(400, 'p');
  id = Parse(longPath, 1);
  EXPECT_EQ(std::strlen(id.pictureName), 260u);
  EXPECT_EQ(std::string(id.pictureName), longPath.substr(0, 260));

  std::vector<std::string> list = {"0m=0,a=0,p=1,n=", "", "E:\\A.ZPT"};
  PictureIdentity out;
  EXPECT_EQ(ParseIdentity(list, 0, "No Album", out), 0);
  EXPECT_EQ(ParseIdentity(list, 1, "No Album", out), -1000);  // empty
  EXPECT_EQ(ParseIdentity(list, 3, "No Album", out), -1000);  // past the end
  EXPECT_EQ(ParseIdentity(list, -1, "No Album", out), -1000);
  EXPECT_EQ(ParseIdentity(list, 2, "No Album", out), 0);
  EXPECT_EQ(out.pictureNumber, 2);
}

TEST(FarlowPictureIdentity, FormatsParseBack) {
  EXPECT_EQ(FormatCameraIdentity(1, 2, 7, "TRIP"), "0m=1,a=2,p=7,n=TRIP");
  EXPECT_EQ(FormatEraseIdentity(0, 0, 3, "", "ZPT00003"), "0m=0,a=0,p=3,n=,f=ZPT00003");
  PictureIdentity id = Parse(FormatEraseIdentity(1, 4, 9, "SUMMER", "ZPT00009"));
  EXPECT_EQ(id.memoryType, 1);
  EXPECT_EQ(id.albumNumber, 4);
  EXPECT_EQ(id.pictureNumber, 9);
  EXPECT_STREQ(id.albumName, "SUMMER");
  EXPECT_STREQ(id.pictureName, "ZPT00009");
}

TEST(FarlowReportTable, CodeIsPutIntoTheMessageSafely) {
  struct Case { const char* format; int code; const char* expected; } cases[] = {
      {"Unexpected Error! Error Code is [%d].", -1017, "Unexpected Error! Error Code is [-1017]."},
      {"%d%%", 42, "42%"}, {"%s %n %x", 1, "%s %n %x"}, {"trailing %", 1, "trailing %"}, {"", 5, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatWithCode(c.format, c.code), c.expected) << c.format;
  EXPECT_EQ(FormatWithCode(std::string(300, 'x') + "%d", 1).size(), 255u);
}

}  // namespace
