// Host tests of the acquire library's pure parts: settings corrections and
// formats, picture identity strings, message formatting, the connection's
// window-free rules and the filling of a picture's information.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "farlow/core/ConnectionRules.h"
#include "farlow/core/PictureIdentity.h"
#include "farlow/core/PictureInfo.h"
#include "farlow/core/ReportTable.h"
#include "farlow/core/SettingsValues.h"

namespace {

TEST(FarlowSettingsValues, IntegerCorrections) {
  struct Case { int32_t value; int16_t port, baud, size; } cases[] = {
      {0, 0, 96, 0},         {-1, 0, 96, 0},          {4, 4, 96, 4},        {9, 9, 96, 9},
      {95, 95, 96, 95},      {96, 96, 96, 96},        {2304, 2304, 2304, 2304}, {2305, 2305, 96, 2305},
      {2000, 2000, 96, 2000}, {480, 480, 96, 480},  // inside 96-2304, but no speed the page offers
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

// What the Display Setup page would refuse heals to the factory value at
// reading, field by field (a phosphor pair together); good values stay.
TEST(FarlowSettingsValues, RefusedValuesHealToTheirFactoryValues) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    double in[8];
    double out[8];
    size_t corrections;
  } cases[] = {
      {"factory", {0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 2.3, 6500}, {0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 2.3, 6500}, 0},
      {"a good monitor", {0.62, 0.34, 0.28, 0.59, 0.16, 0.07, 1.8, 9300}, {0.62, 0.34, 0.28, 0.59, 0.16, 0.07, 1.8, 9300}, 0},
      {"gamma 0", {0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 0, 6500}, {0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 2.3, 6500}, 1},
      {"gamma nan", {0.64, 0.33, 0.30, 0.60, 0.15, 0.06, nan, 6500}, {0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 2.3, 6500}, 1},
      {"gamma 1e308", {0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 1e308, 6500}, {0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 2.3, 6500}, 1},
      {"gamma 4.0", {0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 4.0, 6500}, {0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 2.3, 6500}, 1},
      {"gamma 0.11", {0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 0.11, 6500}, {0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 0.11, 6500}, 0},
      {"white 0", {0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 2.3, 0}, {0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 2.3, 6500}, 1},
      {"white 6550", {0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 2.3, 6550}, {0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 2.3, 6500}, 1},
      {"every chromaticity 0", {0, 0, 0, 0, 0, 0, 2.3, 6500}, {0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 2.3, 6500}, 6},
      {"red x 1e9", {1e9, 0.33, 0.30, 0.60, 0.15, 0.06, 2.3, 6500}, {0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 2.3, 6500}, 1},
      {"red sum 1", {0.64, 0.36, 0.30, 0.60, 0.15, 0.06, 2.3, 6500}, {0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 2.3, 6500}, 1},
      {"green sum 1.5", {0.64, 0.33, 0.7, 0.8, 0.15, 0.06, 2.3, 6500}, {0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 2.3, 6500}, 2},
  };
  for (const auto& c : cases) {
    SettingsRecord r{};
    r.BaudRate = 1152;
    for (int i = 0; i < 8; ++i) r.*settings::kColourKeys[i].field = c.in[i];
    std::vector<std::string> corrections;
    settings::HealPreferences(r, corrections);
    for (int i = 0; i < 8; ++i)
      EXPECT_DOUBLE_EQ(r.*settings::kColourKeys[i].field, c.out[i]) << c.name << " " << settings::kColourKeys[i].key;
    EXPECT_EQ(corrections.size(), c.corrections) << c.name;
    EXPECT_EQ(r.BaudRate, 1152) << c.name;
    double healed[8];
    for (int i = 0; i < 8; ++i) healed[i] = r.*settings::kColourKeys[i].field;
    EXPECT_EQ(settings::CheckColourValues(healed), -1) << c.name;
  }
  SettingsRecord slow{};
  settings::SetFactoryColours(slow);
  slow.BaudRate = 2000;
  std::vector<std::string> corrections;
  settings::HealPreferences(slow, corrections);
  EXPECT_EQ(slow.BaudRate, 96);
  ASSERT_EQ(corrections.size(), 1u);
  EXPECT_EQ(corrections[0], "BaudRate 2000 -> 96");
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

// The colour values travel between the settings, the Display Setup page and
// the driver's record in one order: RedX, RedY, GrnX, GrnY, BluX, BluY,
// gamma, white temperature.
TEST(FarlowSettingsValues, ColourValuesKeepTheirOrder) {
  SettingsRecord record{};
  const settings::ColourValues values{0.61, 0.32, 0.29, 0.59, 0.14, 0.07, 1.8, 9300.0};
  settings::SetColours(record, values);
  EXPECT_EQ((std::array<double, 8>{record.RedX, record.RedY, record.GrnX, record.GrnY, record.BluX, record.BluY,
                                   record.CRTGamma, record.WhiteTemp}),
            values);
  EXPECT_EQ(settings::ColoursOf(record), values);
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

// ---- Picture information from an identity and the driver's records ----

// Driver records on the heap at their exact size, so that a read past a
// field the driver filled without a terminator is caught.
struct DriverRecords {
  std::unique_ptr<ThumbnailInfo> ti = std::make_unique<ThumbnailInfo>();
  std::unique_ptr<ExtendedInfo> ext = std::make_unique<ExtendedInfo>();
  DriverRecords() {
    std::memset(ti.get(), 0, sizeof *ti);
    std::memset(ext.get(), 0, sizeof *ext);
    const double sets[4][3] = {{1.1, 1.2, 1.3}, {2.1, 2.2, 2.3}, {3.1, 3.2, 3.3}, {4.1, 4.2, 4.3}};
    std::memcpy(ext->asShot, sets[0], sizeof sets[0]);
    std::memcpy(ext->daylight, sets[1], sizeof sets[1]);
    std::memcpy(ext->tungsten, sets[2], sizeof sets[2]);
    std::memcpy(ext->fluorescent, sets[3], sizeof sets[3]);
  }
};

PictureIdentity CameraIdentity(int16_t mode) {
  PictureIdentity id{};
  id.memoryType = kMemoryCard;
  id.albumNumber = 2;
  id.pictureNumber = 7;
  std::strcpy(id.albumName, "PARTY");
  id.whiteBalanceMode = mode;
  id.whiteBalanceFactors[0] = 5.1, id.whiteBalanceFactors[1] = 5.2, id.whiteBalanceFactors[2] = 5.3;
  return id;
}

PictureInfo StaleInfo() {
  PictureInfo info;
  std::memset(&info, 0x5a, sizeof info);  // what the previous picture left behind
  info.pictureName[sizeof info.pictureName - 1] = '\0';
  info.albumName[sizeof info.albumName - 1] = '\0';
  return info;
}

TEST(FarlowPictureInfo, WhiteBalanceModeChoosesTheFactorSet) {
  struct Case { int16_t mode; double first; } cases[] = {
      {0, 1.1}, {1, 2.1}, {2, 3.1}, {3, 4.1}, {4, 1.1}, {5, 5.1}, {6, 1.1}, {-1, 1.1},
  };
  for (const auto& c : cases) {
    DriverRecords r;
    PictureInfo info = StaleInfo();
    FillPictureInfo(info, CameraIdentity(c.mode), r.ti.get(), r.ext.get());
    EXPECT_EQ(info.whiteBalanceMode, c.mode);
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(info.factors[i], c.first + 0.1 * i) << "mode " << c.mode;
  }
  // Without the driver's record, mode 5 still brings the identity's own factors.
  PictureInfo info = StaleInfo();
  FillPictureInfo(info, CameraIdentity(5), nullptr, nullptr);
  EXPECT_DOUBLE_EQ(info.factors[2], 5.3);
}

TEST(FarlowPictureInfo, DriverRecordsAreCopied) {
  DriverRecords r;
  r.ti->number = 12, r.ti->thumbWidth = 80, r.ti->thumbHeight = 60;
  r.ti->width = 1280, r.ti->height = 960, r.ti->nativeSize = 72814, r.ti->rawSize = 1843200;
  r.ti->cameraType = 104;
  r.ti->second = 5, r.ti->minute = 30, r.ti->hour = 14, r.ti->day = 25, r.ti->month = 11, r.ti->year = 126;
  r.ext->flash = 1, r.ext->quality = 0x00070002, r.ext->exposureUs = 16666, r.ext->aperture = 28;
  PictureInfo info = StaleInfo();
  FillPictureInfo(info, CameraIdentity(0), r.ti.get(), r.ext.get());
  EXPECT_EQ(info.pictureNumber, 12);
  EXPECT_EQ(info.thumbWidth, 80);
  EXPECT_EQ(info.thumbHeight, 60);
  EXPECT_EQ(info.width, 1280);
  EXPECT_EQ(info.height, 960);
  EXPECT_EQ(info.nativeSize, 72814);
  EXPECT_EQ(info.rawSize, 1843200);
  EXPECT_EQ(info.attribute28, 104);
  EXPECT_EQ(info.flash, 1);
  EXPECT_EQ(info.quality, 2);  // the low half
  EXPECT_EQ(info.exposureUs, 16666);
  EXPECT_EQ(info.aperture, 28);
  EXPECT_EQ(info.memoryType, kMemoryCard);
  EXPECT_EQ(info.albumNumber, 2);
  EXPECT_STREQ(info.albumName, "PARTY");
  // The attribute bytes keep the driver's order, so the moment of taking reads back.
  const TakenAt at = PictureTakenAt(info);
  EXPECT_EQ(at.minute, 30);
  EXPECT_EQ(at.hour, 14);
  EXPECT_EQ(at.day, 25);
  EXPECT_EQ(at.month, 11);
  EXPECT_EQ(at.year, 126);
}

TEST(FarlowPictureInfo, NamesAreUpperCaseAndBounded) {
  struct Case { int32_t memory; const char* identityName; const char* cameraName; const char* expected; } cases[] = {
      {kMemoryCamera, "", "tmb00007.zpt", "TMB00007.ZPT"},
      // The camera's field may be full without a terminator.
      {kMemoryCard, "", "abcdefghijklmnop", "ABCDEFGHIJKLMNOP"},
      {kMemoryDiskFile, "C:\\Pictures\\trip0001.zpt", "ignored", "TRIP0001.ZPT"},
      {kMemoryDiskFile, "trip0002.zpt", "", "TRIP0002.ZPT"},
      {kMemoryDiskFile, "C:\\Pictures\\", "", ""},
      {kMemoryDiskFile, "C:/Pictures/a.zpt", "", "C:/PICTURES/A.ZPT"},
      {kMemoryDiskFile, "D:\\x\\abcdefghijklmnopqrstuvwxyz0123456789.zpt", "", "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234"},
  };
  for (const auto& c : cases) {
    DriverRecords r;
    std::memcpy(r.ext->name, c.cameraName, std::min(std::strlen(c.cameraName), sizeof r.ext->name));
    PictureIdentity id = CameraIdentity(0);
    id.memoryType = c.memory;
    id.pictureNumber = 4;
    std::strcpy(id.pictureName, c.identityName);
    r.ti->number = 9;
    PictureInfo info = StaleInfo();
    FillPictureInfo(info, id, r.ti.get(), r.ext.get());
    EXPECT_STREQ(info.pictureName, c.expected) << c.identityName << c.cameraName;
    if (c.memory == kMemoryDiskFile) {
      EXPECT_EQ(info.pictureNumber, 4) << "a disk picture is numbered by its place in the identities";
      EXPECT_STREQ(info.albumName, "");
    }
  }
}

TEST(FarlowPictureInfo, CameraNameWithoutDriverRecordIsEmpty) {
  PictureInfo info = StaleInfo();
  FillPictureInfo(info, CameraIdentity(0), nullptr, nullptr);
  EXPECT_STREQ(info.pictureName, "");
  EXPECT_STREQ(info.albumName, "PARTY");
}

TEST(FarlowPictureInfo, BoundedCopyTerminates) {
  char field[15];
  std::memset(field, 'x', sizeof field);
  CopyBounded(field, sizeof field, "ABCDEFGHIJKLMNOPQRST", 14);
  EXPECT_STREQ(field, "ABCDEFGHIJKLMN");
  CopyBounded(field, sizeof field, "ABCDEFGHIJKLMNOPQRST", 40);  // the field bounds it too
  EXPECT_STREQ(field, "ABCDEFGHIJKLMN");
  CopyBounded(field, sizeof field, "AB", 14);
  EXPECT_STREQ(field, "AB");
}

// ---- The connection's window-free rules ----

CameraPictureEntry Entry(int32_t memory, int32_t album, int32_t picture, const char* name) {
  CameraPictureEntry e;
  std::memset(&e, 0, sizeof e);
  e.model = 104;
  e.memoryType = memory;
  e.album = album;
  e.picture = picture;
  std::strncpy(e.albumName, album == 0 ? "" : "HOLIDAY", sizeof e.albumName - 1);
  std::strncpy(e.pictureName, name, sizeof e.pictureName - 1);
  return e;
}

TEST(FarlowConnectionRules, EraseOrderGoesFromTheHighestPictureDown) {
  struct Case {
    const char* what;
    std::vector<CameraPictureEntry> chosen;
    std::vector<std::string> expected;
  } cases[] = {
      {"card 1/2, memory 0/3 and 0/5",
       {Entry(0, 0, 3, "TMB00003.ZPT"), Entry(1, 1, 2, "TMB00006.ZPT"), Entry(0, 0, 5, "TMB00005.ZPT")},
       {"0m=1,a=1,p=2,n=HOLIDAY,f=TMB00006.ZPT", "0m=0,a=0,p=5,n=,f=TMB00005.ZPT",
        "0m=0,a=0,p=3,n=,f=TMB00003.ZPT"}},
      {"a picture chosen twice is erased once",
       {Entry(0, 0, 3, "TMB00003.ZPT"), Entry(0, 0, 3, "TMB00003.ZPT"), Entry(0, 0, 1, "TMB00001.ZPT")},
       {"0m=0,a=0,p=3,n=,f=TMB00003.ZPT", "0m=0,a=0,p=1,n=,f=TMB00001.ZPT"}},
      {"the same number in another memory is another picture",
       {Entry(0, 1, 2, "A"), Entry(1, 1, 2, "B")},
       {"0m=1,a=1,p=2,n=HOLIDAY,f=B", "0m=0,a=1,p=2,n=HOLIDAY,f=A"}},
      {"a higher album before a higher picture number",
       {Entry(0, 0, 999, "LOW"), Entry(0, 2, 1, "HIGH")},
       {"0m=0,a=2,p=1,n=HOLIDAY,f=HIGH", "0m=0,a=0,p=999,n=,f=LOW"}},
      {"nothing chosen", {}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(rules::EraseIdentities(c.chosen), c.expected) << c.what;
}

TEST(FarlowConnectionRules, EraseNamesFillingTheirFields) {
  CameraPictureEntry e = Entry(0, 1, 4, "");
  std::memset(e.albumName, 'A', sizeof e.albumName);  // no terminator anywhere
  std::memset(e.pictureName, 'P', sizeof e.pictureName);
  const auto out = rules::EraseIdentities({e});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].rfind("0m=0,a=1,p=4,n=", 0), 0u) << out[0];
  EXPECT_LE(out[0].size(), std::string("0m=0,a=1,p=4,n=,f=").size() + 32) << out[0];
}

TEST(FarlowConnectionRules, TransferListTakesSelectedPicturesInListOrder) {
  struct Case { std::vector<bool> selected; int count; std::vector<int16_t> expected; } cases[] = {
      {{true, false, true, true}, 3, {1, 3, 4}},
      {{true, false, true, true}, 2, {1, 3}},      // bounded by the selected count
      {{true, false, true, true}, 9, {1, 3, 4}},
      {{false, false, true}, 1, {3}},
      {{true, true}, 0, {}},
      {{true, true}, -1, {}},
      {{}, 2, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(rules::SelectedPositions(c.selected, c.count), c.expected) << c.selected.size() << "/" << c.count;
}

TEST(FarlowConnectionRules, FontSpecValuesAndFallbacks) {
  struct Case { const char* spec; int height, weight, charset; } cases[] = {
      {"H=14, W=700, C=0", 14, 700, 0},
      {"H=20,W=900,C=255", 20, 900, 255},
      {"H=0, W=0, C=136", 0, 0, 136},
      {"H=21, W=950, C=3", 8, 400, 0},
      {"H=-1, W=750, C=-1", 8, 400, 0},
      {"W=1000", 8, 400, 0},
      {"C=128", 8, 400, 128},
      {"C=129, H=9", 9, 400, 129},
      {"W=300", 8, 300, 0},   // a missing letter keeps its fallback
      {"", 8, 400, 0},
      {"=14", 8, 400, 0},
      {"h=14, w=700", 8, 400, 0},
      {"H=14, H=3", 3, 400, 0},
      {"H=99999999999, W=700", 8, 700, 0},
      {"X=5, H=12", 12, 400, 0},
  };
  for (const auto& c : cases) {
    const rules::FontSpec f = rules::ParseFontSpec(c.spec);
    EXPECT_EQ(f.height, c.height) << c.spec;
    EXPECT_EQ(f.weight, c.weight) << c.spec;
    EXPECT_EQ(f.charset, c.charset) << c.spec;
  }
}

TEST(FarlowConnectionRules, OutputWidthsAndTheTransferSizeKept) {
  struct Width { int size, current, width; } widths[] = {
      {0, 640, 1280}, {1, 1280, 960}, {2, 1280, 640}, {3, 1280, 320}, {7, 800, 800}, {-1, 640, 640}, {4, 320, 320},
  };
  for (const auto& c : widths) EXPECT_EQ(rules::OutputWidthFor(c.size, c.current), c.width) << c.size;
  struct Kept { int width, size; } kept[] = {{320, 3}, {640, 2}, {960, 1}, {1280, 0}, {800, 0}, {0, 0}};
  for (const auto& c : kept) EXPECT_EQ(rules::TransferSizeForWidth(c.width), c.size) << c.width;
  // Every setting that names a width comes back to itself through the width it gives.
  for (int size = 0; size < 4; ++size) EXPECT_EQ(rules::TransferSizeForWidth(rules::OutputWidthFor(size, 0)), size);
}

TEST(FarlowConnectionRules, ProgressTitlesByKind) {
  struct Case { int kind, part; unsigned title, second, message; bool halves; } cases[] = {
      {0, 0, 57743, 57743, 0, false},     {0, 1, 57743, 57743, 0, false},
      {1, 0, 57743, 57744, 0, true},      {1, 1, 57744, 57744, 0, true},
      {2, 0, 57744, 57744, 0, false},     {3, 0, 57745, 57745, 0, true},
      {3, 1, 57745, 57745, 0, true},      {4, 0, 57745, 57745, 0, false},
      {8, 0, 57747, 57747, 57942, false}, {5, 0, 0, 0, 0, false},
      {7, 0, 0, 0, 0, false},             {9, 0, 0, 0, 0, false},
      {-1, 0, 0, 0, 0, false},
  };
  for (const auto& c : cases) {
    const rules::ProgressKind k = rules::ProgressKindFor(c.kind, c.part);
    EXPECT_EQ(k.titleId, c.title) << c.kind << "/" << c.part;
    EXPECT_EQ(k.secondTitleId, c.second) << c.kind << "/" << c.part;
    EXPECT_EQ(k.messageId, c.message) << c.kind << "/" << c.part;
    EXPECT_EQ(k.twoHalves, c.halves) << c.kind << "/" << c.part;
  }
}

}  // namespace
