// Line and camera faults injected by the emulator: each gives its code within its
// time-out, resent frames recover, refused commands change nothing, a pulled line
// is recovered in the same session, and a camera that lies never makes the
// driver write past a caller's buffer (guard bytes).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "CameraTestSupport.h"
#include "testing/ProcessResources.h"
#include "norrik/Norrik.h"

namespace {

// Opens the driver and camera before a test, has the emulator misbehave through fault text, and
// checks the status code, the data and the state left behind. The fixture owns one driver block,
// one camera block and the two status records, which its helpers and the tests share. A test that
// wants another speed must close before it opens again, since opening wipes both blocks. The last
// test stands outside the fixture and builds its own blocks.
class Faults : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GT(ComPort(), 0) << "run under with-camera";
    SetFaults("");
    ASSERT_EQ(Open(1152), NRK_OK);
  }
  void TearDown() override {
    SetFaults("");
    Close();
  }
  // The speed is in hundreds of bit/s, so 1152 is 115200. If the camera open fails, the driver
  // session stays open and Close is still due before the next Open.
  NrkStatus Open(int speed) {
    int16_t version = NRK_VERSION;
    driver = NrkDriverBlock{};
    driver.model = NRK_MODEL_TAMBER;
    NrkStatus rc = NrkOpenDriver(&version, &driver);
    if (rc != NRK_OK) return rc;
    block = NrkCameraBlock{};
    block.driver = &driver;
    block.port = ComPort();
    block.mode = NRK_MODE_CAMERA;
    block.speed = speed;
    return NrkOpenCamera(&block);
  }
  void Close() {
    // After a SetUp that stopped at the port check the session is still null, so there is nothing
    // to close. The camera goes before the driver it points to.
    if (driver.session) {
      NrkCloseCamera(&block);
      NrkCloseDriver(&driver);
    }
  }
  NrkStatus Status() { return NrkGetStatus(&block, &s48, &s60); }
  // Fetches a whole picture's ZPT data; the milliseconds it took go to ms.
  NrkStatus FetchNative(int memory, int album, int picture, std::vector<uint8_t>& data, DWORD* ms = nullptr) {
    // The size-only request comes first because nativeSize decides the buffer. If it fails, data
    // and ms keep their old values.
    ThumbnailInfo ti{};
    NrkStatus rc = NrkGetCameraPictInfo(&block, memory, album, picture, 0, &ti, nullptr);
    if (rc != NRK_OK) return rc;
    data.assign(ti.nativeSize, 0);
    NrkBuffer nb{data.data(), static_cast<int32_t>(data.size()), {0, 0}};
    const DWORD start = GetTickCount();
    rc = NrkGetNativePicture(&block, memory, album, &ti, &nb, nullptr);
    // Unsigned subtraction stays right even if the tick count wraps between the two readings. Only
    // the picture request is timed.
    if (ms) *ms = GetTickCount() - start;
    return rc;
  }
  NrkDriverBlock driver{};
  NrkCameraBlock block{};
  NrkStatus48 s48{};
  NrkStatus60 s60{};
};

TEST_F(Faults, SilentCameraGivesNoAnswerWithinItsTimeout) {
  SetFaults("no_answer=1\n");
  const DWORD start = GetTickCount();
  EXPECT_EQ(Status(), NRK_ERR_NO_ANSWER);
  const DWORD ms = GetTickCount() - start;
  EXPECT_LT(ms, 6000u);  // four attempts, then a ping and two hellos to bring the camera back
  EXPECT_GT(ms, 1000u);  // it did wait and resend
  SetFaults("");
  EXPECT_EQ(Status(), NRK_OK);
}

TEST_F(Faults, DamagedLostAndFragmentedRepliesAreRecovered) {
  std::vector<uint8_t> clean;
  ASSERT_EQ(FetchNative(0, 1, 1, clean), NRK_OK);
  for (const char* fault : {"damage_frames=3\n", "drop_frames=2\n", "fragment=1\n", "delay_ms=150\n",
                            "damage_rate=0.00002\nseed=7\n"}) {
    SetFaults(fault);
    std::vector<uint8_t> again;
    EXPECT_EQ(FetchNative(0, 1, 1, again), NRK_OK) << fault;
    // An OK code alone would not show a block repeated, lost or left damaged, so the bytes are
    // compared with a fetch made before the faults.
    EXPECT_EQ(again, clean) << fault;
    EXPECT_EQ(Status(), NRK_OK) << fault;
  }
}

TEST_F(Faults, LostReplyToDeleteDeletesOnce) {
  ASSERT_EQ(Status(), NRK_OK);
  // With 4 pictures before, 3 must remain; a resend carried out as a second delete would leave 2.
  // The count is copied because Status overwrites s48.
  const int before = s48.picturesInMemory;
  SetFaults("drop_frames=1\n");
  ASSERT_EQ(NrkDeletePicture(&block, 0, 0, 1), NRK_OK);  // resent; the camera answers from its cache
  SetFaults("");
  ASSERT_EQ(Status(), NRK_OK);
  EXPECT_EQ(s48.picturesInMemory, before - 1);
}

// A short pull is bridged inside the fetch; after a long one the fetch fails,
// and once the cable is back the same session goes on without a new open.
TEST_F(Faults, PulledLineIsRecoveredInTheSameSession) {
  std::vector<uint8_t> clean, data;
  ASSERT_EQ(FetchNative(1, 1, 1, clean), NRK_OK);
  DWORD ms = 0;
  SetFaults("cut_after=20000\ncut_ms=1500\n");
  EXPECT_EQ(FetchNative(1, 1, 1, data, &ms), NRK_OK);
  EXPECT_EQ(data, clean);
  SetFaults("cut_after=20000\ncut_ms=8000\n");
  EXPECT_EQ(FetchNative(1, 1, 1, data, &ms), NRK_ERR_LINE_CUT);
  // The driver must give up while the line is still cut, not wait for it to return.
  EXPECT_LT(ms, 8000u);
  SetFaults("");
  // ms counts from the start of the fetch: after a fetch of 5000 ms this sleeps 3200, so the
  // status request goes out about 8200 ms after that start.
  Sleep(8000 - ms + 200);  // the line comes back
  EXPECT_EQ(Status(), NRK_OK);
  data.clear();
  EXPECT_EQ(FetchNative(1, 1, 1, data), NRK_OK);
  EXPECT_EQ(data, clean);
}

// A caller's buffer with guard bytes on both sides.
struct Guarded {
  // Lays out 64 guard bytes, then n usable bytes, then 64 more guard bytes. For n = 40 the
  // caller's part is bytes 64 to 103 and the rear guard is 104 to 167.
  explicit Guarded(size_t n) : size(n), bytes(n + 128, 0xA7) {}
  uint8_t* data() { return bytes.data() + 64; }
  bool Intact() const {
    for (size_t i = 0; i < 64; ++i)
      if (bytes[i] != 0xA7 || bytes[64 + size + i] != 0xA7) return false;
    return true;
  }
  size_t size;
  std::vector<uint8_t> bytes;
};

TEST_F(Faults, LyingCameraNeverMakesTheDriverWritePastABuffer) {
  ASSERT_EQ(Status(), NRK_OK);
  // Album -1 stands for the whole memory at 15 bytes a picture, so 4 pictures need 60 bytes.
  const size_t names = 15 * static_cast<size_t>(s48.picturesInMemory);
  struct Case { const char* lie; int call; NrkStatus rc; } cases[] = {
      {"extra_names=1000\n", 0, NRK_ERR_BUFFER},    {"extra_names=1\n", 0, NRK_ERR_BUFFER},
      {"thumb_width=90\n", 1, NRK_ERR_PROTOCOL},    {"thumb_width=81\n", 1, NRK_ERR_PROTOCOL},
      {"foreign_code=-1\n", 2, NRK_ERR_PROTOCOL},   {"foreign_code=-32768\n", 2, NRK_ERR_PROTOCOL},
      {"extra_albums=4\n", 3, NRK_ERR_BUFFER},      {"piece_extra=16\n", 4, NRK_ERR_PROTOCOL},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Status(), NRK_OK);
    SetFaults(c.lie);
    NrkStatus rc = NRK_OK;
    // The buffers hold just what an honest camera needs: 80 x 60 x 3 = 14400 for the thumbnail, 48
    // + 60 = 108 for both status records, two 20-byte entries for the albums. At the same height a
    // thumbnail 81 wide would need 14580. Call 4 uses FetchNative's own buffer, so nothing is
    // reserved for it.
    Guarded g(c.call == 0 ? names : c.call == 1 ? 14400 : c.call == 2 ? 108 : c.call == 3 ? 2 * 20 : 0);
    ThumbnailInfo ti{};
    if (c.call == 0) {
      rc = NrkAlbumGetPictureName(&block, 0, -1, reinterpret_cast<char*>(g.data()));
    } else if (c.call == 1) {
      ti.thumbnail = g.data();
      rc = NrkGetCameraPictInfo(&block, 0, 1, 1, 1, &ti, nullptr);
    } else if (c.call == 2) {
      rc = NrkGetStatus(&block, reinterpret_cast<NrkStatus48*>(g.data()),
                        reinterpret_cast<NrkStatus60*>(g.data() + 48));
    } else if (c.call == 3) {
      rc = NrkAlbumGetAllName(&block, 0, reinterpret_cast<NrkAlbumEntry*>(g.data()));
    } else {
      std::vector<uint8_t> data;
      rc = FetchNative(0, 0, 1, data);
    }
    EXPECT_EQ(rc, c.rc) << c.lie;
    EXPECT_TRUE(g.Intact()) << c.lie << " wrote past the buffer";
    SetFaults("");
  }
  EXPECT_EQ(Status(), NRK_OK);
}

TEST_F(Faults, CameraRefusalsGiveTheirCodesAndChangeNothing) {
  ASSERT_EQ(Status(), NRK_OK);
  const NrkStatus48 before48 = s48;
  const NrkStatus60 before60 = s60;
  ThumbnailInfo ti{};
  ExtendedInfo ext{};
  SetFaults("memory_full=1\n");
  EXPECT_EQ(NrkTakePicture(&block, 1, 0, &ti, &ext), NRK_ERR_MEMORY_FULL);
  SetFaults("too_many_albums=1\n");
  // Choosing the album is accepted; the refusal comes when taking a picture would have to create
  // it.
  ASSERT_EQ(NrkAlbumSetActive(&block, 3), NRK_OK);  // "FAMILY", not on the card
  EXPECT_EQ(NrkTakePicture(&block, 1, 0, &ti, &ext), NRK_ERR_TOO_MANY_ALBUMS);
  // Back to album 0, so the album refusal cannot hide the ones that follow.
  ASSERT_EQ(NrkAlbumSetActive(&block, 0), NRK_OK);
  SetFaults("flat_battery=1\n");
  EXPECT_EQ(NrkTakePicture(&block, 1, 0, &ti, &ext), NRK_ERR_REFUSED);
  ASSERT_EQ(Status(), NRK_OK);
  EXPECT_EQ(s60.batteryLevel, 2) << "a flat battery shows the low step of the gauge";
  SetFaults("no_card=1\n");
  EXPECT_EQ(NrkTakePicture(&block, 1, 0, &ti, &ext), NRK_ERR_NO_CARD);
  std::vector<NrkAlbumEntry> table(8);
  EXPECT_EQ(NrkAlbumGetAllName(&block, 1, table.data()), NRK_ERR_NO_CARD);
  EXPECT_EQ(NrkGetCameraPictInfo(&block, 1, 1, 1, 0, &ti, nullptr), NRK_ERR_NO_CARD);
  ASSERT_EQ(Status(), NRK_OK);
  EXPECT_EQ(s60.cardInUse, 0);
  SetFaults("");
  ASSERT_EQ(Status(), NRK_OK);
  EXPECT_EQ(std::memcmp(&s48, &before48, sizeof s48), 0);
  EXPECT_EQ(s60.albumsOnCard, before60.albumsOnCard);
  EXPECT_EQ(s60.lastOnCard, before60.lastOnCard);
}

TEST_F(Faults, CameraThatCannotReachTheSpeedGivesSpeedError) {
  Close();
  SetFaults("max_speed=57600\n");
  EXPECT_EQ(Open(2304), NRK_ERR_SPEED);
  Close();
  EXPECT_EQ(Open(576), NRK_OK);
  EXPECT_EQ(Status(), NRK_OK);
}

TEST_F(Faults, OpeningAndClosingLeaksNoHandles) {
  Close();
  ASSERT_EQ(Open(1152), NRK_OK);
  Close();
  // The baseline is taken after a complete open and close, so handles the process keeps from first
  // use are not counted as leaks.
  const unsigned before = CountProcessResources().handles;
  for (int i = 0; i < 10; ++i) {
    ASSERT_EQ(Open(1152), NRK_OK);
    ASSERT_EQ(Status(), NRK_OK);
    Close();
  }
  // Opens that fail partway must also give back their handles.
  SetFaults("no_answer=1\n");
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(Open(1152), NRK_ERR_NO_ANSWER);
    Close();
  }
  SetFaults("");
  EXPECT_EQ(CountProcessResources().handles, before);
  ASSERT_EQ(Open(1152), NRK_OK);
}

// The product's own port range: the same path through COM1-COM4.
TEST(ProductPort, OpensAndReadsStatus) {
  const int port = ComPort();
  ASSERT_GE(port, 1);
  ASSERT_LE(port, 4);
  int16_t version = NRK_VERSION;
  NrkDriverBlock driver{};
  driver.model = NRK_MODEL_TAMBER;
  ASSERT_EQ(NrkOpenDriver(&version, &driver), NRK_OK);
  NrkCameraBlock block{};
  block.driver = &driver;
  block.port = port;
  block.mode = NRK_MODE_CAMERA;
  block.speed = 2304;
  ASSERT_EQ(NrkOpenCamera(&block), NRK_OK);
  NrkStatus48 s48{};
  NrkStatus60 s60{};
  EXPECT_EQ(NrkGetStatus(&block, &s48, &s60), NRK_OK);
  EXPECT_EQ(s48.picturesInMemory, 4);
  EXPECT_EQ(NrkCloseCamera(&block), NRK_OK);
  // Port 0 (the acquire library's "Auto Search") finds the camera among COM1 to COM4.
  block.port = 0;
  // The driver session and the block are used again; just the port differs.
  ASSERT_EQ(NrkOpenCamera(&block), NRK_OK);
  EXPECT_EQ(NrkGetStatus(&block, &s48, &s60), NRK_OK);
  EXPECT_EQ(s48.picturesInMemory, 4);
  EXPECT_EQ(NrkCloseCamera(&block), NRK_OK);
  EXPECT_EQ(NrkCloseDriver(&driver), NRK_OK);
}

}  // namespace
