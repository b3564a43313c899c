// Norrik.dll against the camera emulator on a pty, through Wine's serial ports.
// Run by with-camera, which gives the COM port and the emulator's control file.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CameraTestSupport.h"
#include "norrik/Norrik.h"
#include "norrik/zpt/Zpt.h"

namespace {

// A name slot is 15 bytes wide, and strnlen stops at its end. A name that filled its slot without
// a closing zero would therefore still not run into the next one.
std::string Name15(const char* p) { return std::string(p, strnlen(p, 15)); }

// Holds the driver and camera blocks together with the buffers they point into. After Open, block
// points at the driver and identity members of this same object, so a Camera must stay where it
// is: a copy's block would still point into the first one.
struct Camera {
  NrkDriverBlock driver{};
  NrkCameraBlock block{};
  char identity[33] = {};
  NrkStatus48 s48{};
  NrkStatus60 s60{};

  // Opens the driver, then the camera, and returns the first status that is not NRK_OK. The speed
  // is in hundreds of bit/s: 1152 stands for 115200. If the driver does not open, block stays
  // unfilled.
  NrkStatus Open(int speedHundreds = 1152, int mode = NRK_MODE_CAMERA) {
    int16_t version = NRK_VERSION;
    driver.model = NRK_MODEL_TAMBER;
    NrkStatus rc = NrkOpenDriver(&version, &driver);
    if (rc != NRK_OK) return rc;
    block.driver = &driver;
    block.port = ComPort();
    block.mode = mode;
    block.speed = speedHundreds;
    block.identity = identity;
    return NrkOpenCamera(&block);
  }
  NrkStatus Status() { return NrkGetStatus(&block, &s48, &s60); }
  // Refreshes the status first, because the album counts there give the size of the table. The
  // extra entry is number 0, the pictures without an album name, so one album in memory makes two
  // entries. A caller that passes rc judges the result itself; otherwise anything but NRK_OK fails
  // the test.
  std::vector<NrkAlbumEntry> Albums(int memory, NrkStatus* rc = nullptr) {
    EXPECT_EQ(Status(), NRK_OK);
    std::vector<NrkAlbumEntry> t((memory ? s60.albumsOnCard : s60.albumsInMemory) + 1);
    const NrkStatus r = NrkAlbumGetAllName(&block, memory, t.data());
    if (rc) *rc = r; else EXPECT_EQ(r, NRK_OK);
    return t;
  }
  // Reads an album's names into a table with one spare slot filled with 'x'. For two pictures the
  // buffer has 45 bytes: names at 0 and 15, and a guard at 30 that must still be 'x' afterwards.
  std::vector<std::string> Names(int memory, int album) {
    auto t = Albums(memory);
    std::vector<char> buf(15 * (t[album].count + 1), 'x');
    EXPECT_EQ(NrkAlbumGetPictureName(&block, memory, album, buf.data()), NRK_OK);
    std::vector<std::string> out;
    for (int i = 0; i < t[album].count; ++i) out.push_back(Name15(&buf[15 * i]));
    EXPECT_EQ(buf[15 * t[album].count], 'x') << "wrote past the table";
    return out;
  }
  // Runs after a failed assertion too, so the port is given up before the next test opens it. A
  // null session means there is nothing to close. The camera closes before the driver whose
  // session it uses.
  ~Camera() {
    if (driver.session) {
      NrkCloseCamera(&block);
      NrkCloseDriver(&driver);
    }
  }
};

// GoogleTest makes a new fixture for each test, so each one opens the camera anew and the Camera
// destructor closes it. The fault settings are emptied before Open, since opening already talks
// over the line. A failed assertion here skips the test's body.
class CameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GT(ComPort(), 0) << "run under with-camera";
    SetFaults("");
    ASSERT_EQ(cam.Open(), NRK_OK);
  }
  Camera cam;
};

TEST_F(CameraTest, OpenReadsStatusConfigurationAndIdentity) {
  EXPECT_STREQ(cam.identity, "ORVANE TAMBER 1.04");
  ASSERT_EQ(cam.Status(), NRK_OK);
  EXPECT_EQ(cam.s48.picturesInMemory, 4);
  EXPECT_EQ(cam.s48.picturesOnCard, 2);
  EXPECT_EQ(cam.s48.picturesTotal, 6);
  EXPECT_NE(cam.s60.cardInUse, 0);
  EXPECT_EQ(cam.s60.lastInMemory, 4);
  EXPECT_EQ(cam.s60.lastOnCard, 2);
  EXPECT_EQ(cam.s60.albumsInMemory, 1);
  EXPECT_EQ(cam.s60.albumsOnCard, 2);
  EXPECT_GT(cam.s60.roomInMemory[1], cam.s60.roomInMemory[0]);
  char user[33];
  // Filled with 'x' so that the string comparison below passes only if the driver writes the
  // closing zero itself.
  std::memset(user, 'x', sizeof user);
  NrkClockConfig clock{};
  clock.userName = user;
  NrkCameraConfig config{};
  ASSERT_EQ(NrkGetConfig(&cam.block, &clock, &config), NRK_OK);
  EXPECT_STREQ(user, "TAMBER USER");
  EXPECT_EQ(config.powerSaveTimeout, 60);
  EXPECT_EQ(config.quality, 1);
  // Clock values count as in struct tm: years from 1900 and months from 0. At least 100 therefore
  // means 2000 or later, and December is 11.
  EXPECT_GE(clock.clock[NRK_CLK_YEAR], 100);
  EXPECT_LE(clock.clock[NRK_CLK_MONTH], 11);
}

TEST_F(CameraTest, AlbumTablesAndPictureNames) {
  auto mem = cam.Albums(0);
  ASSERT_EQ(mem.size(), 2u);
  EXPECT_STREQ(mem[0].name, "");
  EXPECT_EQ(mem[0].count, 2);
  EXPECT_STREQ(mem[1].name, "HOLIDAY");
  EXPECT_EQ(mem[1].count, 2);
  auto card = cam.Albums(1);
  ASSERT_EQ(card.size(), 3u);
  // Entry 0 is present even when no picture lies outside the named albums.
  EXPECT_EQ(card[0].count, 0);
  EXPECT_STREQ(card[2].name, "PARTY");
  EXPECT_EQ(cam.Names(0, 0), (std::vector<std::string>{"TMB00001.ZPT", "TMB00002.ZPT"}));
  EXPECT_EQ(cam.Names(0, 1), (std::vector<std::string>{"TMB00003.ZPT", "TMB00004.ZPT"}));
  EXPECT_EQ(cam.Names(1, 2), (std::vector<std::string>{"TMB00006.ZPT"}));
  // Eight slots of 15 bytes, a table separate from the albums that exist. An album number n, as
  // NrkAlbumSetActive takes it, is the slot at 15 * (n - 1): "FAMILY" at offset 30 is number 3.
  char available[120];
  ASSERT_EQ(NrkAlbumGetAvailable(&cam.block, available), NRK_OK);
  EXPECT_EQ(Name15(available), "HOLIDAY");
  EXPECT_EQ(Name15(available + 30), "FAMILY");
  EXPECT_EQ(Name15(available + 45), "");
}

TEST_F(CameraTest, PictureInformationAndThumbnailFollowRotation) {
  ThumbnailInfo ti{};
  ExtendedInfo ext{};
  // The size comes first, without the pixels, so the caller can make the buffer.
  ASSERT_EQ(NrkGetCameraPictInfo(&cam.block, 0, 1, 2, 0, &ti, nullptr), NRK_OK);
  ASSERT_EQ(ti.thumbWidth * ti.thumbHeight * 3, 14400);
  std::vector<uint8_t> thumb(14400, 0);
  // Cleared so that the values checked below must come from the second call and not be left over
  // from the first.
  ti = ThumbnailInfo{};
  ti.thumbnail = thumb.data();
  ASSERT_EQ(NrkGetCameraPictInfo(&cam.block, 0, 1, 2, 1, &ti, &ext), NRK_OK);
  EXPECT_EQ(ti.number, 2);
  EXPECT_EQ(ti.thumbWidth, 80);
  EXPECT_EQ(ti.thumbHeight, 60);
  EXPECT_EQ(ti.width, 1280);
  EXPECT_EQ(ti.height, 960);
  EXPECT_GT(ti.nativeSize, 10000);
  EXPECT_EQ(ti.rawSize, ti.nativeSize);
  EXPECT_EQ(ti.cameraType, 104);
  EXPECT_GE(ti.year, 100);
  EXPECT_STREQ(ext.name, "TMB00004.ZPT");
  EXPECT_EQ(ext.quality, 3);
  EXPECT_NE(ext.flash, 0);
  EXPECT_GT(ext.aperture, 0);
  EXPECT_GT(ext.exposureUs, 0);
  EXPECT_GT(ext.daylight[0], 0.0);
  size_t nonzero = 0;
  // The buffer began as zeros, so over 10000 nonzero bytes out of 14400 show that pixels really
  // were written.
  for (uint8_t b : thumb) nonzero += b != 0;
  EXPECT_GT(nonzero, 10000u);

  // The record is read first and written back with one field changed, which leaves the rest of the
  // session's processing as it was.
  ImageProcessingRecord p{};
  ASSERT_EQ(NrkGetImageProcessing(&cam.block, &p), NRK_OK);
  p.rotation = 1;
  ASSERT_EQ(NrkSetImageProcessing(&cam.block, &p), NRK_OK);
  std::vector<uint8_t> turned(14400, 0);
  // Without this the call would write over thumb, and the comparison below would have nothing to
  // compare with. A quarter turn makes 80 x 60 into 60 x 80, so the byte count stays 14400.
  ti.thumbnail = turned.data();
  ASSERT_EQ(NrkGetCameraPictInfo(&cam.block, 0, 1, 2, 1, &ti, nullptr), NRK_OK);
  EXPECT_EQ(ti.thumbWidth, 60);
  EXPECT_EQ(ti.thumbHeight, 80);
  EXPECT_NE(thumb, turned);
  // Album -1 counts across the memory: its fourth picture is album 1's second.
  ASSERT_EQ(NrkGetCameraPictInfo(&cam.block, 0, -1, 4, 0, &ti, &ext), NRK_OK);
  EXPECT_STREQ(ext.name, "TMB00004.ZPT");
  // Album 1 holds two pictures, so number 3 is just past its end.
  EXPECT_EQ(NrkGetCameraPictInfo(&cam.block, 0, 1, 3, 0, &ti, &ext), NRK_ERR_NO_PICTURE);
}

// The width and height are those of the output after rotation. When rc reports a failure of the
// information call, they stay 0 and bits stays empty.
struct Decoded {
  int width = 0, height = 0;
  std::vector<uint8_t> bits;
  NrkStatus rc = NRK_OK;
};

// Fetches and decodes one picture. The output window and the processing are session settings, so
// they are set before the information call, whose sizes depend on them, and they remain in force
// after the return. Later calls in a test can rely on that.
Decoded FetchFull(Camera& cam, int memory, int album, int picture, int width, int rotation, int mode, int colour = 1) {
  Decoded d;
  NrkOutputWindow ow{};
  ow.width = static_cast<int16_t>(width);
  EXPECT_EQ(NrkSetOutputWindow(&cam.block, &ow), NRK_OK);
  ImageProcessingRecord p{};
  EXPECT_EQ(NrkGetImageProcessing(&cam.block, &p), NRK_OK);
  p.rotation = rotation;
  p.whiteBalance = mode;
  p.colour = colour;
  // Unequal factors go with mode 5, the custom balance; the other modes get neutral ones.
  p.factors[0] = mode == 5 ? 1.2 : 1.0;
  p.factors[1] = 1.0;
  p.factors[2] = mode == 5 ? 0.8 : 1.0;
  EXPECT_EQ(NrkSetImageProcessing(&cam.block, &p), NRK_OK);
  ThumbnailInfo ti{};
  d.rc = NrkGetCameraPictInfo(&cam.block, memory, album, picture, 0, &ti, nullptr);
  if (d.rc != NRK_OK) return d;
  EXPECT_EQ(ti.width, width);
  // The driver reports the width and height of the unturned picture, so odd rotations, the quarter
  // turns, swap them here. At width 1280, rotation 1 gives 960 x 1280.
  d.width = (rotation & 1) ? ti.height : ti.width;
  d.height = (rotation & 1) ? ti.width : ti.height;
  std::vector<uint8_t> raw(ti.rawSize);
  // Colour output takes three bytes a pixel and grey one: 320 x 240 needs 230400 bytes or 76800.
  d.bits.assign(static_cast<size_t>(d.width) * d.height * (colour ? 3 : 1), 0);
  NrkBuffer rb{raw.data(), static_cast<int32_t>(raw.size()), {0, 0}};
  NrkBuffer ob{d.bits.data(), static_cast<int32_t>(d.bits.size()), {0, 0}};
  d.rc = NrkGetCameraPicture(&cam.block, memory, album, &ti, &rb, &ob, nullptr);
  return d;
}

TEST_F(CameraTest, FullPictureAtEveryWidthRotationAndWhiteBalance) {
  // Each width costs one reference fetch and 24 more, four rotations by six balances, so the loops
  // move 100 whole pictures over the line.
  for (int width : {1280, 960, 640, 320}) {
    const Decoded upright = FetchFull(cam, 0, 0, 1, width, 0, 4);
    ASSERT_EQ(upright.rc, NRK_OK) << width;
    ASSERT_EQ(upright.width, width);
    ASSERT_EQ(upright.height, width * 3 / 4);
    for (int rotation = 0; rotation < 4; ++rotation) {
      for (int mode = 0; mode <= 5; ++mode) {
        const Decoded d = FetchFull(cam, 0, 0, 1, width, rotation, mode);
        ASSERT_EQ(d.rc, NRK_OK) << width << " " << rotation << " " << mode;
        // The reference was made with mode 4, so pixels can be compared in that mode alone. For
        // the others a good status is enough.
        if (mode != 4) continue;
        // With white balance "none" a half turn is the upright picture read backwards.
        if (rotation == 2) {
          const int w = d.width, h = d.height;
          // The steps of 37 and 41 take a sparse sample instead of each pixel. At 320 x 240 the
          // turned pixel (0, 0) must equal the upright one at (319, 239).
          for (int y = 0; y < h; y += 37)
            for (int x = 0; x < w; x += 41)
              for (int c = 0; c < 3; ++c)
                ASSERT_EQ(d.bits[(static_cast<size_t>(y) * w + x) * 3 + c],
                          upright.bits[(static_cast<size_t>(h - 1 - y) * w + (w - 1 - x)) * 3 + c])
                    << width << " at " << x << "," << y;
        }
        if (rotation & 1) {
          EXPECT_EQ(d.width, width * 3 / 4);
        }
      }
    }
  }
  const Decoded grey = FetchFull(cam, 0, 0, 1, 320, 0, 0, 0);
  EXPECT_EQ(grey.rc, NRK_OK);
}

TEST_F(CameraTest, CameraPictureMatchesItsNativeDataDecodedWithoutCamera) {
  // This leaves width 640, rotation 1 and balance 2 set in the session. The decoding of the native
  // data below uses the same settings, so nothing between the two may change them, or the outputs
  // would differ.
  const Decoded viaCamera = FetchFull(cam, 1, 1, 1, 640, 1, 2);
  ASSERT_EQ(viaCamera.rc, NRK_OK);
  ThumbnailInfo ti{};
  ti.number = 1;
  ASSERT_EQ(NrkGetCameraPictInfo(&cam.block, 1, 1, 1, 0, &ti, nullptr), NRK_OK);
  std::vector<uint8_t> zptData(ti.nativeSize);
  NrkBuffer nb{zptData.data(), static_cast<int32_t>(zptData.size()), {0, 0}};
  ASSERT_EQ(NrkGetNativePicture(&cam.block, 1, 1, &ti, &nb, nullptr), NRK_OK);
  int32_t type = 0;
  ASSERT_EQ(NrkGetNativeCameraType(&cam.block, &nb, &type), NRK_OK);
  EXPECT_EQ(type, 104);
  std::vector<uint8_t> out(viaCamera.bits.size());
  NrkBuffer ob{out.data(), static_cast<int32_t>(out.size()), {0, 0}};
  ASSERT_EQ(NrkProcNativePicture(&cam.block, &ti, &nb, &ob, nullptr), NRK_OK);
  EXPECT_EQ(out, viaCamera.bits);
}

// The hook is a plain function without a pointer to an object, so its log and its cancel point are
// static. They outlive a test: clear them before use and set cancelAt back to -1 afterwards.
struct ProgressLog {
  static std::vector<std::string> calls;
  static int cancelAt;  // percent at which a step answers 0; -1 never
  // Logs each call as phase/part and checks that the number given in NrkProgressHook comes back as
  // kind. Answering 0 asks for a cancel. With cancelAt 30, a step at 29 percent still answers 1
  // and one at 30 answers 0; other phases answer 1 whatever their percentage.
  static int32_t NRKAPI Hook(int32_t phase, int32_t percent, int32_t part, int32_t kind) {
    calls.push_back(std::to_string(phase) + "/" + std::to_string(part));
    EXPECT_EQ(kind, 3);
    return cancelAt >= 0 && phase == NRK_PROGRESS_STEP && percent >= cancelAt ? 0 : 1;
  }
};
std::vector<std::string> ProgressLog::calls;
int ProgressLog::cancelAt = -1;

TEST_F(CameraTest, ProgressReportsBothHalvesAndCancels) {
  ThumbnailInfo ti{};
  ASSERT_EQ(NrkGetCameraPictInfo(&cam.block, 0, 0, 2, 0, &ti, nullptr), NRK_OK);
  std::vector<uint8_t> raw(ti.rawSize), out(1280 * 960 * 3);
  NrkBuffer rb{raw.data(), static_cast<int32_t>(raw.size()), {0, 0}};
  NrkBuffer ob{out.data(), static_cast<int32_t>(out.size()), {0, 0}};
  NrkProgressHook hook{&ProgressLog::Hook, 3};
  ProgressLog::calls.clear();
  ProgressLog::cancelAt = -1;
  ASSERT_EQ(NrkGetCameraPicture(&cam.block, 0, 0, &ti, &rb, &ob, &hook), NRK_OK);
  const auto& c = ProgressLog::calls;
  ASSERT_GE(c.size(), 6u);
  EXPECT_EQ(c.front(), "0/0");
  EXPECT_NE(std::find(c.begin(), c.end(), "1/0"), c.end());
  EXPECT_NE(std::find(c.begin(), c.end(), "2/0"), c.end());
  EXPECT_NE(std::find(c.begin(), c.end(), "0/1"), c.end());
  EXPECT_EQ(c.back(), "2/1");

  ProgressLog::calls.clear();
  ProgressLog::cancelAt = 30;
  EXPECT_EQ(NrkGetCameraPicture(&cam.block, 0, 0, &ti, &rb, &ob, &hook), NRK_ERR_CANCELLED);
  // The cancel falls in part 0, so part 1 must not have begun.
  EXPECT_EQ(std::find(ProgressLog::calls.begin(), ProgressLog::calls.end(), "0/1"), ProgressLog::calls.end());
  ProgressLog::cancelAt = -1;
  EXPECT_EQ(cam.Status(), NRK_OK) << "the line is usable after a cancel";
}

TEST_F(CameraTest, TakePictureGoesLastIntoTheActiveAlbum) {
  ASSERT_EQ(cam.Status(), NRK_OK);
  const int before = cam.s48.picturesOnCard;
  const int card = cam.s60.cardInUse != 0;
  ASSERT_EQ(NrkAlbumSetActive(&cam.block, 2), NRK_OK);  // "PARTY"
  ThumbnailInfo ti{};
  ExtendedInfo ext{};
  ASSERT_EQ(NrkTakePicture(&cam.block, card, 0, &ti, &ext), NRK_OK);
  ASSERT_EQ(cam.Status(), NRK_OK);
  EXPECT_EQ(cam.s48.picturesOnCard, before + 1);
  auto names = cam.Names(1, 2);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names.back(), ext.name);
  // The number counts within the album: "PARTY" held one picture, so the new one is its second.
  EXPECT_EQ(ti.number, 2);
  EXPECT_EQ(ti.album, 2);
  // A new scene each time: the new picture differs from the one before it.
  const Decoded a = FetchFull(cam, 1, 2, 1, 320, 0, 4), b = FetchFull(cam, 1, 2, 2, 320, 0, 4);
  ASSERT_EQ(a.rc, NRK_OK);
  ASSERT_EQ(b.rc, NRK_OK);
  EXPECT_NE(a.bits, b.bits);
  // "FAMILY" is not on the card yet: taking into it makes the album.
  ASSERT_EQ(NrkAlbumSetActive(&cam.block, 3), NRK_OK);
  ASSERT_EQ(NrkTakePicture(&cam.block, card, 0, &ti, &ext), NRK_OK);
  auto albums = cam.Albums(1);
  // Three albums on the card and entry 0 make four.
  ASSERT_EQ(albums.size(), 4u);
  EXPECT_STREQ(albums[3].name, "FAMILY");
  EXPECT_EQ(albums[3].count, 1);
  // An album without a name cannot be made active.
  EXPECT_EQ(NrkAlbumSetActive(&cam.block, 5), NRK_ERR_PARAM);
  // Number 0 has no name either, yet it is accepted: it stands for no album. This also undoes the
  // choice of album 3 made above.
  EXPECT_EQ(NrkAlbumSetActive(&cam.block, 0), NRK_OK);
}

TEST_F(CameraTest, DeleteRenumbersTheLaterPictures) {
  ASSERT_EQ(NrkDeletePicture(&cam.block, 0, 0, 1), NRK_OK);
  // Deleting moves the positions but not the names: TMB00002.ZPT was number 2 and is now number 1.
  // Number 2 is then past the end, which the last check uses.
  EXPECT_EQ(cam.Names(0, 0), (std::vector<std::string>{"TMB00002.ZPT"}));
  ThumbnailInfo ti{};
  ExtendedInfo ext{};
  ASSERT_EQ(NrkGetCameraPictInfo(&cam.block, 0, 0, 1, 0, &ti, &ext), NRK_OK);
  EXPECT_STREQ(ext.name, "TMB00002.ZPT");
  ASSERT_EQ(cam.Status(), NRK_OK);
  EXPECT_EQ(cam.s48.picturesInMemory, 3);
  EXPECT_EQ(NrkDeletePicture(&cam.block, 0, 0, 2), NRK_ERR_NO_PICTURE);
}

TEST_F(CameraTest, ConfigurationAndClockRoundTrip) {
  char user[33] = "ANNA PETERSEN";
  NrkClockConfig clock{};
  clock.userName = user;
  // Same order as struct tm: second, minute, hour, day, month, year, weekday. The weekday is given
  // as 0 here but reads back as 4, so it must follow from the date and not from the value passed
  // in.
  const int16_t when[9] = {10, 45, 13, 29, 1, 124, 0, 0, 0};  // 29 Feb 2024 13:45:10
  std::memcpy(clock.clock, when, sizeof when);
  NrkCameraConfig config{};
  ASSERT_EQ(NrkGetConfig(&cam.block, nullptr, &config), NRK_OK);
  config.quality = 3;
  config.flash = 2;
  config.zoom = 7;
  config.manualExposure = 1;
  config.exposureUs = 8000;
  config.exposureComp = -15;
  config.dateDisplay = 2;
  config.powerSaveTimeout = 120;
  ASSERT_EQ(NrkSetConfig(&cam.block, &clock, &config), NRK_OK);
  char back[33] = {};
  NrkClockConfig clock2{};
  clock2.userName = back;
  NrkCameraConfig config2{};
  ASSERT_EQ(NrkGetConfig(&cam.block, &clock2, &config2), NRK_OK);
  // Compares the whole record, so fields this test does not set must survive the round trip as
  // well.
  EXPECT_EQ(std::memcmp(&config, &config2, sizeof config), 0);
  EXPECT_STREQ(back, "ANNA PETERSEN");
  EXPECT_EQ(clock2.clock[NRK_CLK_YEAR], 124);
  EXPECT_EQ(clock2.clock[NRK_CLK_MONTH], 1);
  EXPECT_EQ(clock2.clock[NRK_CLK_DAY], 29);
  EXPECT_EQ(clock2.clock[NRK_CLK_HOUR], 13);
  EXPECT_EQ(clock2.clock[NRK_CLK_MIN], 45);
  EXPECT_EQ(clock2.clock[NRK_CLK_WEEKDAY], 4);  // a Thursday
  // Refused settings change nothing: a date that does not exist, a quality of 9.
  struct { int16_t day, month, year; int quality; } bad[] = {{30, 1, 124, 1}, {31, 3, 124, 1}, {0, 0, 124, 1},
                                                             {1, 12, 124, 1}, {1, 0, 124, 9}};
  // The rows are 30 February, 31 April, day 0, month 12 (one past December) and a good date with a
  // bad quality. The rest of each call is valid, so each refusal has a single cause.
  for (const auto& b : bad) {
    NrkClockConfig c = clock;
    c.clock[NRK_CLK_DAY] = b.day;
    c.clock[NRK_CLK_MONTH] = b.month;
    c.clock[NRK_CLK_YEAR] = b.year;
    NrkCameraConfig k = config;
    k.quality = b.quality;
    EXPECT_EQ(NrkSetConfig(&cam.block, &c, &k), NRK_ERR_PARAM) << b.day << "/" << b.month;
  }
  // A refused call must apply neither half. The first four rows carried a valid quality of 1, yet
  // 3 remains; the last carried a valid 1 January, yet day 29 remains.
  ASSERT_EQ(NrkGetConfig(&cam.block, &clock2, &config2), NRK_OK);
  EXPECT_EQ(config2.quality, 3);
  EXPECT_EQ(clock2.clock[NRK_CLK_DAY], 29);
  // The settings alone, without the clock record, keep the clock and the name.
  config.quality = 2;
  ASSERT_EQ(NrkSetConfig(&cam.block, nullptr, &config), NRK_OK);
  ASSERT_EQ(NrkGetConfig(&cam.block, &clock2, &config2), NRK_OK);
  EXPECT_EQ(config2.quality, 2);
  // clock2.userName still points at back, so the last NrkGetConfig wrote the name there again.
  EXPECT_STREQ(back, "ANNA PETERSEN");
}

TEST_F(CameraTest, AvailableAlbumNamesRoundTripAndBadNamesAreRefused) {
  char names[120] = {};
  // Covers a space, slash, equals sign, question mark, underscore, digit and full stop, and also
  // empty slots before a filled one, which must keep their places.
  const char* want[8] = {"TRIP 1", "A/B", "X=Y?", "NO_9", "", "", "", "LAST."};
  for (int i = 0; i < 8; ++i) std::strcpy(names + 15 * i, want[i]);
  ASSERT_EQ(NrkAlbumSetAvailable(&cam.block, names), NRK_OK);
  char back[120];
  ASSERT_EQ(NrkAlbumGetAvailable(&cam.block, back), NRK_OK);
  EXPECT_EQ(std::memcmp(names, back, 120), 0);
  // A lower-case letter, a hyphen, and a name of exactly 15 characters, which leaves no room for
  // the closing zero in its slot.
  for (const char* badName : {"lower", "DASH-ED", "FIFTEEN CHARSXX"}) {
    char bad[120];
    std::memcpy(bad, names, 120);
    // The copy below brings no closing zero. Without clearing the slot, "lower" over "TRIP 1"
    // would become "lower1".
    std::memset(bad, 0, 15);
    std::memcpy(bad, badName, std::min<size_t>(std::strlen(badName), 15));
    EXPECT_EQ(NrkAlbumSetAvailable(&cam.block, bad), NRK_ERR_PARAM) << badName;
  }
  ASSERT_EQ(NrkAlbumGetAvailable(&cam.block, back), NRK_OK);
  EXPECT_EQ(std::memcmp(names, back, 120), 0);
}

TEST_F(CameraTest, OutputWindowRefusesOtherWidthsAndKeepsItsOwn) {
  NrkOutputWindow ow{};
  ow.width = 640;
  ASSERT_EQ(NrkSetOutputWindow(&cam.block, &ow), NRK_OK);
  ow.width = 800;
  EXPECT_EQ(NrkSetOutputWindow(&cam.block, &ow), NRK_ERR_PARAM);
  NrkOutputWindow back{};
  ASSERT_EQ(NrkGetOutputWindow(&cam.block, &back), NRK_OK);
  EXPECT_EQ(back.width, 640);
  // The height was passed as 0, so the driver worked it out from the width: 640 * 3 / 4.
  EXPECT_EQ(back.height, 480);
}

// ---- Mode 0: ZPT data without a camera ----

std::vector<uint8_t> MakeZpt(int type, int quality, int width = 320, int height = 240) {
  norrik::imaging::Image image;
  EXPECT_EQ(norrik::imaging::MakeScene(7, width, height, image), norrik::imaging::Status::Ok);
  norrik::zpt::WriteRequest req;
  req.cameraType = type;
  req.image = &image;
  req.attributes.quality = quality;
  req.attributes.flash = true;
  req.attributes.exposureMicroseconds = 16000;
  req.attributes.apertureTenths = 35;
  // Here the year is written in full and the month counts from 1. The driver's records hold the
  // same date as year 125 and month 6.
  req.attributes.taken = {2025, 7, 14, 9, 30, 5};
  req.attributes.name = "FIXTURE";
  req.attributes.whiteBalance = norrik::zpt::DefaultWhiteBalanceSets();
  std::vector<uint8_t> out;
  EXPECT_EQ(norrik::zpt::Write(req, out), norrik::zpt::Status::Ok);
  return out;
}

// An uncompressed picture travels packed from the emulator to the 32-bit
// driver: the bytes it hands on are the camera's file, byte for byte.
TEST_F(CameraTest, UncompressedPictureArrivesAsTheCamerasFile) {
  NrkClockConfig clock{};
  NrkCameraConfig config{};
  ASSERT_EQ(NrkGetConfig(&cam.block, &clock, &config), NRK_OK);
  // Kept so that the camera gets its own settings back at the end; quality 0 below asks for
  // uncompressed pictures.
  const NrkCameraConfig saved = config;
  config.quality = 0;
  ASSERT_EQ(NrkSetConfig(&cam.block, nullptr, &config), NRK_OK);
  ThumbnailInfo ti{};
  ExtendedInfo ext{};
  ASSERT_EQ(NrkTakePicture(&cam.block, 0, 0, &ti, &ext), NRK_OK);
  ASSERT_EQ(cam.Status(), NRK_OK);
  // The new picture is the last in memory, so the total is its number when counting across albums
  // with -1. NrkTakePicture gave a number within its album, which is why ti.number is replaced.
  const int number = cam.s48.picturesInMemory;
  ti.number = static_cast<int16_t>(number);
  std::vector<uint8_t> data(static_cast<size_t>(ti.nativeSize), 0);
  NrkBuffer nb{data.data(), ti.nativeSize, {0, 0}};
  ASSERT_EQ(NrkGetNativePicture(&cam.block, 0, -1, &ti, &nb, nullptr), NRK_OK);
  // The emulator keeps it as pictures\0-<name with _ for .>.zpt beside its control file.
  std::string file = ext.name;
  for (char& c : file)
    if (c == '.') c = '_';
  std::string dir = std::getenv("TAMBER_CAMERA_CONTROL");
  dir = dir.substr(0, dir.find_last_of('\\'));
  std::ifstream in(dir + "\\state\\pictures\\0-" + file + ".zpt", std::ios::binary);
  const std::vector<uint8_t> truth((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // More bytes than 1280 x 960 RGB pixels need, 3686400, shows that the file really is
  // uncompressed. Otherwise the test would pass without trying the packed transfer.
  EXPECT_GT(truth.size(), 1280u * 960 * 3);
  EXPECT_TRUE(data == truth);
  // Its thumbnail came as JPEG: decoded by this build it keeps 32 dB against
  // the raw one of the file, both with the session's processing.
  std::vector<uint8_t> viaCamera(14400, 0), fromFile(14400, 0);
  ThumbnailInfo a{}, b{};
  a.thumbnail = viaCamera.data();
  b.thumbnail = fromFile.data();
  ASSERT_EQ(NrkGetCameraPictInfo(&cam.block, 0, -1, number, 1, &a, nullptr), NRK_OK);
  ASSERT_EQ(NrkGetNativePictInfo(&cam.block, &nb, 1, &b, nullptr), NRK_OK);
  double sum = 0;
  for (size_t i = 0; i < viaCamera.size(); ++i) sum += (viaCamera[i] - fromFile[i]) * (viaCamera[i] - fromFile[i]);
  // Peak signal-to-noise ratio from the mean square error: an error of 41 gives 10 * log10(65025 /
  // 41), about 32 dB. Equal thumbnails would divide by zero, so they get 99. A single byte off by
  // one gives about 89.7, so 99 is reached by equality alone.
  const double psnr = sum == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * viaCamera.size() / sum);
  EXPECT_GE(psnr, 32.0);
  EXPECT_LT(psnr, 99.0) << "the thumbnail did not travel as JPEG";
  // Removes the picture and then restores the settings, so the camera holds what it did before the
  // test.
  EXPECT_EQ(NrkDeletePicture(&cam.block, 0, -1, number), NRK_OK);
  ASSERT_EQ(NrkSetConfig(&cam.block, nullptr, const_cast<NrkCameraConfig*>(&saved)), NRK_OK);
}

TEST(NoCamera, DecodesAllThreeCameraTypes) {
  Camera cam;
  // Speed 0 is accepted in this mode, as no line is used. Calls that need a camera, such as the
  // status below, are refused although the open succeeded.
  ASSERT_EQ(cam.Open(0, NRK_MODE_NO_CAMERA), NRK_OK);
  EXPECT_EQ(cam.Status(), NRK_ERR_NO_CAMERA);
  struct Case { int type, quality, thumbW, thumbH; } cases[] = {{104, 1, 80, 60}, {104, 0, 80, 60},
                                                               {101, 1, 96, 64}, {100, 0, 96, 64}};
  for (const Case& c : cases) {
    std::vector<uint8_t> file = MakeZpt(c.type, c.quality);
    NrkBuffer nb{file.data(), static_cast<int32_t>(file.size()), {0, 0}};
    int32_t type = 0;
    ASSERT_EQ(NrkGetNativeCameraType(&cam.block, &nb, &type), NRK_OK);
    EXPECT_EQ(type, c.type);
    std::vector<uint8_t> thumb(static_cast<size_t>(c.thumbW) * c.thumbH * 3);
    ThumbnailInfo ti{};
    ti.thumbnail = thumb.data();
    ExtendedInfo ext{};
    ASSERT_EQ(NrkGetNativePictInfo(&cam.block, &nb, 1, &ti, &ext), NRK_OK) << c.type;
    EXPECT_EQ(ti.thumbWidth, c.thumbW);
    EXPECT_EQ(ti.thumbHeight, c.thumbH);
    EXPECT_EQ(ti.nativeSize, static_cast<int32_t>(file.size()));
    EXPECT_EQ(ti.year, 125);
    EXPECT_EQ(ti.month, 6);
    EXPECT_EQ(ti.minute, 30);
    // For type 100 the extended record has another layout: the exposure in its first four bytes
    // and the flash in the next four. Copying the bytes out avoids the ExtendedInfo fields, which
    // do not apply there.
    if (c.type == 100) {
      int32_t exposure, flash;
      std::memcpy(&exposure, &ext, 4);
      std::memcpy(&flash, reinterpret_cast<uint8_t*>(&ext) + 4, 4);
      EXPECT_EQ(exposure, 16000);
      EXPECT_EQ(flash, 1);
    } else {
      EXPECT_EQ(ext.exposureUs, 16000);
      EXPECT_EQ(ext.aperture, 35);
      EXPECT_EQ(ext.flash, 1);
      EXPECT_EQ(ext.quality, c.quality);
    }
    NrkOutputWindow ow{};
    // The source picture is 320 x 240, so this also has the driver enlarge it.
    ow.width = 640;
    ASSERT_EQ(NrkSetOutputWindow(&cam.block, &ow), NRK_OK);
    std::vector<uint8_t> out(640 * 480 * 3);
    NrkBuffer ob{out.data(), static_cast<int32_t>(out.size()), {0, 0}};
    ASSERT_EQ(NrkProcNativePicture(&cam.block, &ti, &nb, &ob, nullptr), NRK_OK) << c.type;
    // Same memory but a stated size of 1000 bytes: the driver must go by the size field and
    // refuse, since 640 x 480 needs 921600.
    NrkBuffer small{out.data(), 1000, {0, 0}};
    EXPECT_EQ(NrkProcNativePicture(&cam.block, &ti, &nb, &small, nullptr), NRK_ERR_BUFFER);
  }
}

TEST(NoCamera, DamagedTruncatedAndForeignDataGiveErrors) {
  Camera cam;
  ASSERT_EQ(cam.Open(0, NRK_MODE_NO_CAMERA), NRK_OK);
  const std::vector<uint8_t> good = MakeZpt(104, 1);
  std::vector<std::vector<uint8_t>> bad;
  bad.push_back(std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2));  // truncated
  bad.push_back(std::vector<uint8_t>(good.begin(), good.begin() + 16));
  std::vector<uint8_t> text(4000, 'A');
  bad.push_back(text);  // foreign
  std::vector<uint8_t> damaged = good;
  // Inverts every seventh byte near the end and leaves the headers and the last ten bytes whole.
  // The data still parses as ZPT, so the error has to show when the image is decoded.
  for (size_t i = good.size() - 3000; i < good.size() - 10; i += 7) damaged[i] ^= 0xFF;  // image data
  bad.push_back(damaged);
  for (size_t i = 0; i < bad.size(); ++i) {
    NrkBuffer nb{bad[i].data(), static_cast<int32_t>(bad[i].size()), {0, 0}};
    std::vector<uint8_t> thumb(14400), out(320 * 240 * 3);
    ThumbnailInfo ti{};
    ti.thumbnail = thumb.data();
    NrkBuffer ob{out.data(), static_cast<int32_t>(out.size()), {0, 0}};
    NrkOutputWindow ow{};
    ow.width = 320;
    ASSERT_EQ(NrkSetOutputWindow(&cam.block, &ow), NRK_OK);
    const NrkStatus info = NrkGetNativePictInfo(&cam.block, &nb, 1, &ti, nullptr);
    const NrkStatus proc = NrkProcNativePicture(&cam.block, &ti, &nb, &ob, nullptr);
    // Either call may be the one that notices the damage, but both must not succeed. The
    // processing runs even after the information call has failed.
    EXPECT_TRUE(info != NRK_OK || proc != NRK_OK) << "case " << i;
    // Cases 0 to 2 fail as soon as the container is read; case 3 gets as far as the image data.
    if (i < 3) {
      EXPECT_EQ(info, NRK_ERR_NOT_ZPT) << "case " << i;
    } else {
      EXPECT_EQ(proc, NRK_ERR_PROCESSING);
    }
  }
  NrkBuffer empty{nullptr, 0, {0, 0}};
  int32_t type = 0;
  EXPECT_EQ(NrkGetNativeCameraType(&cam.block, &empty, &type), NRK_ERR_PARAM);
}

TEST(Driver, RefusesBadBlocksAndVersions) {
  int16_t version = 0x0103;
  NrkDriverBlock d{};
  EXPECT_EQ(NrkOpenDriver(&version, &d), NRK_ERR_VERSION);
  EXPECT_EQ(NrkOpenDriver(nullptr, &d), NRK_ERR_PARAM);
  NrkDriverBlock stale{};
  // A session pointer that is not null but was not made by NrkOpenDriver. The driver has to
  // recognise this and answer NRK_ERR_STATE instead of using what it points at.
  stale.session = reinterpret_cast<NrkSession*>(&stale);
  NrkCameraBlock cam{};
  cam.driver = &stale;
  NrkStatus48 a;
  NrkStatus60 b;
  EXPECT_EQ(NrkGetStatus(&cam, &a, &b), NRK_ERR_STATE);
  EXPECT_EQ(NrkCloseDriver(&stale), NRK_ERR_STATE);
  Camera c;
  EXPECT_EQ(c.Open(1000), NRK_ERR_PARAM);  // 100000 bit/s is no line speed
}

}  // namespace
