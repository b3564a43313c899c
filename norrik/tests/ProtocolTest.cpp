// Host tests of the camera protocol: the frame reader under every way bytes can
// arrive, the link's resending against the emulated camera, and the driver API
// over an in-process line (under the sanitizers).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include "CameraModel.h"
#include "LineFaults.h"
#include "HostFixture.h"
#include "Loopback.h"
#include "norrik/Norrik.h"
#include "norrik/driver/Driver.h"
#include "norrik/driver/Errors.h"
#include "norrik/protocol/Crc.h"
#include "norrik/protocol/Frame.h"
#include "norrik/protocol/Link.h"

using namespace norrik::proto;
using hosttest::CameraFixture;
using hosttest::DriverHostTest;
using hosttest::BorrowedLine;

namespace {

std::vector<uint8_t> Payload(size_t n, uint8_t seed) {
  std::vector<uint8_t> p(n);
  for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(seed + i * 7);
  return p;
}

std::vector<uint8_t> Stream(const std::vector<Frame>& frames, bool noise) {
  std::vector<uint8_t> s;
  for (const Frame& f : frames) {
    if (noise) s.insert(s.end(), {0x00, kSync0, 0x13, kSync0, kSync1, 0x77});  // junk and a false sync
    const auto bytes = EncodeFrame(f);
    s.insert(s.end(), bytes.begin(), bytes.end());
  }
  return s;
}

TEST(Crc, KnownValues) {
  const uint8_t text[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(Crc32(text, 9), 0xCBF43926u);  // the standard check value
  EXPECT_EQ(Crc8(text, 9), 0xF4);
}

// A value cut short by the payload's end gives the bytes that are there, in
// their places, and marks the reader bad; so does text past the end.
TEST(ByteReader, ValuesCutShortGiveTheirFirstBytes) {
  const uint8_t bytes[] = {0x11, 0x22, 0x33, 0x44};
  const uint32_t want32[] = {0, 0x11, 0x2211, 0x332211, 0x44332211};
  for (size_t n = 0; n <= 4; ++n) {
    ByteReader r(bytes, n);
    EXPECT_EQ(r.U32(), want32[n]) << n;
    EXPECT_EQ(r.ok(), n == 4) << n;
    EXPECT_EQ(r.U8(), 0) << n;
    ByteReader s(bytes, n);
    EXPECT_EQ(s.U16(), static_cast<uint16_t>(want32[n < 2 ? n : 2])) << n;
    EXPECT_EQ(s.ok(), n >= 2) << n;
  }
  const uint8_t text[] = {'A', 'B', 0, 'C', 'D', 'E'};
  EXPECT_EQ(ByteReader(text, 6).Text(5), "AB");
  EXPECT_EQ(ByteReader(text + 3, 3).Text(3), "CDE");
  ByteReader past(text, 6);
  EXPECT_EQ(past.Text(7), "");
  EXPECT_FALSE(past.ok());
}

TEST(FrameReader, FindsEveryFrameHoweverTheBytesArrive) {
  std::vector<Frame> frames;
  for (size_t n : {size_t{0}, size_t{1}, size_t{100}, kMaxPiece, kMaxPayload}) {
    Frame f;
    f.command = static_cast<uint8_t>(n & 0x7F);
    f.flags = kReply;
    f.sequence = static_cast<uint8_t>(n * 3);
    f.payload = Payload(n, static_cast<uint8_t>(n));
    frames.push_back(f);
  }
  const std::vector<uint8_t> stream = Stream(frames, true);
  // Pieces of 1 byte, then sizes that cut headers and trailers in every place.
  for (size_t piece : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{13}, size_t{4096}, stream.size()}) {
    FrameReader r;
    std::vector<Frame> got;
    for (size_t at = 0; at < stream.size(); at += piece) {
      r.Feed(stream.data() + at, std::min(piece, stream.size() - at));
      Frame f;
      while (r.Next(f)) got.push_back(f);
    }
    ASSERT_EQ(got.size(), frames.size()) << "piece " << piece;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].command, frames[i].command);
      EXPECT_EQ(got[i].sequence, frames[i].sequence);
      EXPECT_EQ(got[i].payload, frames[i].payload) << "frame " << i << " piece " << piece;
    }
    EXPECT_EQ(r.damagedCount(), 0u);
    EXPECT_EQ(r.buffered(), 0u);
  }
}

TEST(FrameReader, DamagedFrameIsReportedAndTheNextOneStillFound) {
  Frame a, b;
  a.command = kReadData;
  a.sequence = 9;
  a.payload = Payload(500, 1);
  b.command = kPing;
  b.sequence = 10;
  std::vector<uint8_t> s = Stream({a, b}, false);
  struct Case { size_t at; bool headerKept; } cases[] = {{kHeaderSize + 200, true}, {kHeaderSize + 499, true},
                                                        {5, false}, {7, false}, {kHeaderSize + 500 + 2, true}};
  for (const Case& c : cases) {
    std::vector<uint8_t> d = s;
    d[c.at] ^= 0x40;
    FrameReader r;
    for (uint8_t byte : d) r.Feed(&byte, 1);
    Frame f;
    ASSERT_TRUE(r.Next(f)) << c.at;
    EXPECT_EQ(f.command, kPing) << c.at;
    EXPECT_FALSE(r.Next(f));
    const auto damaged = r.TakeDamaged();
    if (c.headerKept) {
      ASSERT_EQ(damaged.size(), 1u) << c.at;
      EXPECT_EQ(damaged[0].sequence, 9);
    } else {
      EXPECT_TRUE(damaged.empty()) << c.at;
    }
  }
}

TEST(FrameReader, OversizedLengthIsNoise) {
  std::vector<uint8_t> h = {kSync0, kSync1, 1, 0, 1, 0xFF, 0xFF, 0};
  h[7] = Crc8(h.data() + 2, 5);
  FrameReader r;
  r.Feed(h.data(), h.size());
  Frame ping;
  ping.command = kPing;
  const auto p = EncodeFrame(ping);
  r.Feed(p.data(), p.size());
  Frame f;
  ASSERT_TRUE(r.Next(f));
  EXPECT_EQ(f.command, kPing);
}

class LinkTest : public CameraFixture {};

TEST_F(LinkTest, OpensAtTheAgreedSpeed) {
  Link link(*line);
  HelloReply hello;
  ASSERT_EQ(link.Open(230400, hello), kLinkOk);
  EXPECT_EQ(line->speed(), 230400u);
  EXPECT_EQ(hello.identity, "ORVANE TAMBER 1.04");
  camera->faults.maxSpeed = 38400;
  EXPECT_EQ(link.Open(57600, hello), kLinkSpeed);
  EXPECT_EQ(link.Open(12345, hello), kLinkSpeed);
}

TEST_F(LinkTest, ResendsLostAndDamagedFramesAndRunsACommandOnce) {
  Link link(*line);
  HelloReply hello;
  ASSERT_EQ(link.Open(115200, hello), kLinkOk);
  struct Case { int drop, damageReply, damageRequest; size_t piece; } cases[] = {
      {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {2, 1, 0, 1}, {0, 0, 3, 5}};
  int expectedCount = camera->memory(0).pictures.size();
  for (const Case& c : cases) {
    line->dropReplies = c.drop;
    line->damageReplies = c.damageReply;
    line->damageRequests = c.damageRequest;
    line->readPiece = c.piece;
    const uint32_t resends = link.stats().resends;
    ByteWriter w;
    EncodeAddress(w, {0, -1, 1});
    std::vector<uint8_t> reply;
    ASSERT_EQ(link.Exchange(kDelete, w.bytes, reply), kLinkOk);
    --expectedCount;
    EXPECT_EQ(static_cast<int>(camera->memory(0).pictures.size()), expectedCount);
    EXPECT_EQ(link.stats().resends - resends, static_cast<uint32_t>(c.drop + c.damageReply + c.damageRequest));
    if (expectedCount == 0) break;
  }
}

TEST_F(LinkTest, SilenceAndPersistentDamageGiveTheirCodes) {
  Link link(*line);
  HelloReply hello;
  ASSERT_EQ(link.Open(115200, hello), kLinkOk);
  std::vector<uint8_t> reply;
  line->silent = true;
  const double start = line->microseconds;
  EXPECT_EQ(link.Exchange(kGetStatus, {}, reply), kLinkNoAnswer);
  EXPECT_LT(line->microseconds - start, 4e6);
  line->silent = false;
  line->damageReplies = 10;
  EXPECT_EQ(link.Exchange(kGetStatus, {}, reply), kLinkDamaged);
  line->damageReplies = 0;
  EXPECT_EQ(link.Exchange(kGetStatus, {}, reply), kLinkOk);
  EXPECT_EQ(link.Exchange(static_cast<Command>(0x7E), {}, reply), NRK_ERR_UNSUPPORTED);
}

TEST_F(LinkTest, StateSurvivesARestartOfTheCamera) {
  Link link(*line);
  HelloReply hello;
  ASSERT_EQ(link.Open(115200, hello), kLinkOk);
  std::vector<uint8_t> reply;
  ByteWriter w;
  w.U8(0);
  ASSERT_EQ(link.Exchange(kTake, w.bytes, reply, 300, 5000), kLinkOk);
  std::vector<uint8_t> names(120, 0);
  std::memcpy(names.data(), "SUMMER", 6);
  ASSERT_EQ(link.Exchange(kSetAvailable, names, reply), kLinkOk);
  tamber::CameraModel again(dir + "/state");
  std::string error;
  ASSERT_TRUE(again.Load(error)) << error;
  EXPECT_EQ(again.memory(0).pictures.size(), 5u);
  EXPECT_EQ(again.memory(0).pictures.back().name, "TMB00007.ZPT");
  EXPECT_FALSE(std::filesystem::exists(dir + "/state/state.tmp"));
}

// An honest camera that gains an album and pictures between the caller's status
// and its table calls: what no longer fits the caller's tables is refused and
// nothing is written; after a new status the same calls work.
TEST_F(DriverHostTest, TablesThatOutgrewTheLastStatusAreRefusedUntouched) {
  NrkStatus48 s48;
  NrkStatus60 s60;
  ASSERT_EQ(NrkGetStatus(&block, &s48, &s60), NRK_OK);
  ASSERT_EQ(s60.albumsOnCard, 2);
  ASSERT_EQ(NrkAlbumSetActive(&block, 3), NRK_OK);  // FAMILY, new on the card
  ThumbnailInfo ti{};
  ASSERT_EQ(NrkTakePicture(&block, 1, 0, &ti, nullptr), NRK_OK);
  std::vector<NrkAlbumEntry> table(s60.albumsOnCard + 2);  // one guard entry
  std::memset(table.data(), 0x5A, table.size() * sizeof table[0]);
  EXPECT_EQ(NrkAlbumGetAllName(&block, 1, table.data()), NRK_ERR_BUFFER);
  for (size_t i = 0; i < table.size() * sizeof table[0]; ++i)
    ASSERT_EQ(reinterpret_cast<uint8_t*>(table.data())[i], 0x5A) << "byte " << i;
  std::vector<char> names(15 * s48.picturesOnCard + 15, 'g');
  EXPECT_EQ(NrkAlbumGetPictureName(&block, 1, -1, names.data()), NRK_ERR_BUFFER);
  EXPECT_EQ(std::count(names.begin(), names.end(), 'g'), static_cast<long>(names.size()));

  ASSERT_EQ(NrkGetStatus(&block, &s48, &s60), NRK_OK);
  table.assign(s60.albumsOnCard + 1, NrkAlbumEntry{});
  ASSERT_EQ(NrkAlbumGetAllName(&block, 1, table.data()), NRK_OK);
  EXPECT_STREQ(table[3].name, "FAMILY");
  names.assign(15 * s48.picturesOnCard, 0);
  ASSERT_EQ(NrkAlbumGetPictureName(&block, 1, -1, names.data()), NRK_OK);
  EXPECT_STREQ(&names[15 * 2], "TMB00007.ZPT");
}

// A picture's information is asked of the camera once: the information
// call and the fetches after it reuse it while nothing can have changed it;
// each of these may change it, and the next call asks again.
TEST_F(DriverHostTest, PictureInformationIsAskedOnceUntilSomethingMayHaveChangedIt) {
  ThumbnailInfo ti{};
  std::vector<uint8_t> raw, out(1280 * 960 * 3);
  auto infoRequests = [&] {
    line->requests[kGetInfo] = 0;
    EXPECT_EQ(NrkGetCameraPictInfo(&block, 0, 0, 1, 0, &ti, nullptr), NRK_OK);
    raw.assign(static_cast<size_t>(ti.rawSize), 0);
    NrkBuffer rb{raw.data(), static_cast<int32_t>(raw.size()), {0, 0}};
    NrkBuffer ob{out.data(), static_cast<int32_t>(out.size()), {0, 0}};
    EXPECT_EQ(NrkGetCameraPicture(&block, 0, 0, &ti, &rb, &ob, nullptr), NRK_OK);
    EXPECT_EQ(NrkGetNativePicture(&block, 0, 0, &ti, &rb, nullptr), NRK_OK);
    return line->requests[kGetInfo];
  };
  NrkStatus48 s48;
  NrkStatus60 s60;
  ASSERT_EQ(NrkGetStatus(&block, &s48, &s60), NRK_OK);
  struct Case {
    const char* what;
    std::function<void()> change;
    int want;
  };
  const Case cases[] = {
      {"nothing", [] {}, 0},
      {"a status with the same counts", [&] { EXPECT_EQ(NrkGetStatus(&block, &s48, &s60), NRK_OK); }, 0},
      {"a take", [&] {
         ThumbnailInfo t{};
         EXPECT_EQ(NrkTakePicture(&block, 0, 0, &t, nullptr), NRK_OK);
       }, 1},
      {"a delete", [&] { EXPECT_EQ(NrkDeletePicture(&block, 0, 0, 2), NRK_OK); }, 1},
      {"a setting written", [&] {
         char name[NRK_USER_NAME_SIZE] = {};
         NrkClockConfig clock{};
         clock.userName = name;
         NrkCameraConfig config{};
         EXPECT_EQ(NrkGetConfig(&block, &clock, &config), NRK_OK);
         EXPECT_EQ(NrkSetConfig(&block, &clock, &config), NRK_OK);
       }, 1},
      {"an active album set", [&] { EXPECT_EQ(NrkAlbumSetActive(&block, 0), NRK_OK); }, 1},
      {"a reopening", [&] { EXPECT_EQ(NrkOpenCamera(&block), NRK_OK); }, 1},
      {"a picture taken on the camera, then a status", [&] {
         Frame take;
         take.command = kTake;
         take.payload = {0};
         std::vector<Frame> replies(1);
         camera->Handle(take, replies);
         EXPECT_EQ(NrkGetStatus(&block, &s48, &s60), NRK_OK);
       }, 1},
  };
  EXPECT_EQ(infoRequests(), 1) << "the first time";
  for (const Case& c : cases) {
    c.change();
    EXPECT_EQ(infoRequests(), c.want) << "after " << c.what;
  }
}

TEST_F(DriverHostTest, FullPictureThroughTheDriverWithProgress) {
  ThumbnailInfo ti{};
  ASSERT_EQ(NrkGetCameraPictInfo(&block, 0, 0, 1, 0, &ti, nullptr), NRK_OK);
  std::vector<uint8_t> raw(ti.rawSize), out(1280 * 960 * 3);
  NrkBuffer rb{raw.data(), static_cast<int32_t>(raw.size()), {0, 0}};
  NrkBuffer ob{out.data(), static_cast<int32_t>(out.size()), {0, 0}};
  static int steps;
  steps = 0;
  NrkProgressHook hook{[](int32_t phase, int32_t, int32_t, int32_t) -> int32_t {
                         if (phase == NRK_PROGRESS_STEP) ++steps;
                         return 1;
                       },
                       4};
  line->damageReplies = 2;
  ASSERT_EQ(NrkGetCameraPicture(&block, 0, 0, &ti, &rb, &ob, &hook), NRK_OK);
  EXPECT_GT(steps, 10);
  NrkBuffer small{out.data(), 100, {0, 0}};
  EXPECT_EQ(NrkGetCameraPicture(&block, 0, 0, &ti, &rb, &small, nullptr), NRK_ERR_BUFFER);
  NrkBuffer shortRaw{raw.data(), 100, {0, 0}};
  EXPECT_EQ(NrkGetCameraPicture(&block, 0, 0, &ti, &shortRaw, &ob, nullptr), NRK_ERR_BUFFER);
}

TEST_F(DriverHostTest, ProgressFunctionCannotReenterTheDriver) {
  ThumbnailInfo ti{};
  ASSERT_EQ(NrkGetCameraPictInfo(&block, 0, 0, 1, 0, &ti, nullptr), NRK_OK);
  std::vector<uint8_t> raw(ti.rawSize);
  NrkBuffer rb{raw.data(), static_cast<int32_t>(raw.size()), {0, 0}};
  static NrkCameraBlock* inner;
  static NrkStatus innerResult;
  inner = &block;
  innerResult = 0;
  NrkProgressHook hook{[](int32_t phase, int32_t, int32_t, int32_t) -> int32_t {
                         NrkStatus48 a;
                         NrkStatus60 b;
                         if (phase == NRK_PROGRESS_STEP) innerResult = NrkGetStatus(inner, &a, &b);
                         return 1;
                       },
                       1};
  ASSERT_EQ(NrkGetNativePicture(&block, 0, 0, &ti, &rb, &hook), NRK_OK);
  EXPECT_EQ(innerResult, NRK_ERR_REENTERED);
}

// A port with nothing on it: whatever is written vanishes, reads time out.
class DeadLine final : public ByteChannel {
 public:
  int Read(uint8_t*, size_t, int t) override {
    ms_ += static_cast<uint32_t>(t);
    return 0;
  }
  bool Write(const uint8_t*, size_t) override { return true; }
  bool SetSpeed(uint32_t) override { return true; }
  uint32_t NowMs() override { return ms_; }

 private:
  uint32_t ms_ = 0;
};

// Which port holds what for a search: 'c' the camera, 'd' a dead line, '-' no port.
std::string gPorts;
std::string gTried;

std::unique_ptr<ByteChannel> OpenSearched(int port, int16_t& status) {
  gTried += std::to_string(port);
  const char kind = port >= 1 && static_cast<size_t>(port) <= gPorts.size() ? gPorts[port - 1] : '-';
  status = 0;
  if (kind == 'c') return std::make_unique<BorrowedLine>();
  if (kind == 'd') return std::make_unique<DeadLine>();
  status = NRK_ERR_PORT;
  return nullptr;
}

// The ports the system lists for a search.
std::vector<int> gListed;
std::vector<int> ListedPorts() { return gListed; }

// A take or delete whose answer is lost with the session: once the session is
// back, the driver asks the camera whether the command ran, and answers as the
// camera holds it. A camera that stays silent leaves the failure and nothing done.
TEST_F(DriverHostTest, LostAnswerToTakeOrDeleteIsFoundOutFromTheCamera) {
  NrkStatus48 s48{};
  NrkStatus60 s60{};
  ASSERT_EQ(NrkGetStatus(&block, &s48, &s60), NRK_OK);
  const int before = s48.picturesInMemory;
  camera->faults.loseTakeReply = true;
  ThumbnailInfo ti{};
  ExtendedInfo ext{};
  ASSERT_EQ(NrkTakePicture(&block, 0, 0, &ti, &ext), NRK_OK);
  ASSERT_EQ(NrkGetStatus(&block, &s48, &s60), NRK_OK);
  EXPECT_EQ(s48.picturesInMemory, before + 1);
  EXPECT_EQ(camera->memory(0).pictures.size(), static_cast<size_t>(before + 1));
  // The record given back is the new picture's.
  EXPECT_EQ(std::string(ext.name), camera->memory(0).pictures.back().name);
  EXPECT_GT(ti.nativeSize, 0);

  camera->faults.loseDeleteReply = true;
  const std::string gone = camera->memory(0).pictures.back().name;
  ASSERT_EQ(NrkDeletePicture(&block, 0, NRK_ALBUM_ANY, before + 1), NRK_OK);
  ASSERT_EQ(NrkGetStatus(&block, &s48, &s60), NRK_OK);
  EXPECT_EQ(s48.picturesInMemory, before);
  for (const auto& p : camera->memory(0).pictures) EXPECT_NE(p.name, gone);

  line->silent = true;  // nothing is heard, nothing runs
  EXPECT_EQ(NrkTakePicture(&block, 0, 0, &ti, nullptr), NRK_ERR_NO_ANSWER);
  EXPECT_EQ(NrkDeletePicture(&block, 0, NRK_ALBUM_ANY, 1), NRK_ERR_NO_ANSWER);
  line->silent = false;
  ASSERT_EQ(NrkGetStatus(&block, &s48, &s60), NRK_OK);
  EXPECT_EQ(s48.picturesInMemory, before);
}

// A picture record of 0 bytes is a reply that does not fit, for every call that reads one.
TEST_F(DriverHostTest, PictureRecordOfNoBytesIsAReplyThatDoesNotFit) {
  camera->hostile.emptyRecords = true;
  ThumbnailInfo ti{};
  EXPECT_EQ(NrkGetCameraPictInfo(&block, 0, NRK_ALBUM_ANY, 1, 0, &ti, nullptr), NRK_ERR_PROTOCOL);
  std::vector<uint8_t> native(1024);
  NrkBuffer nb{native.data(), static_cast<int32_t>(native.size()), {0, 0}};
  ti.number = 1;
  EXPECT_EQ(NrkGetNativePicture(&block, 0, NRK_ALBUM_ANY, &ti, &nb, nullptr), NRK_ERR_PROTOCOL);
  camera->hostile.emptyRecords = false;
  EXPECT_EQ(NrkGetCameraPictInfo(&block, 0, NRK_ALBUM_ANY, 1, 0, &ti, nullptr), NRK_OK);
}

TEST_F(DriverHostTest, PortZeroSearchesTheSystemsPortsInOrder) {
  norrik::SetChannelOpener(&OpenSearched);
  norrik::SetPortLister(&ListedPorts);
  const std::vector<int> first4 = {1, 2, 3, 4};
  struct Case { std::vector<int> listed; const char* ports; NrkStatus rc; const char* tried; } cases[] = {
      {first4, "--c-", NRK_OK, "123"},  {first4, "dc--", NRK_OK, "12"},          {first4, "c---", NRK_OK, "1"},
      {first4, "---c", NRK_OK, "1234"}, {first4, "----", NRK_ERR_PORT, "1234"}, {first4, "d-d-", NRK_ERR_NO_ANSWER, "1234"},
      {first4, "----c", NRK_ERR_PORT, "1234"},  // COM5 is not the system's
      {{3, 7, 12}, "-----------c", NRK_OK, "3712"},  // beyond COM4, in number order
      {{3, 7, 12}, "------c----c", NRK_OK, "37"},
      {{}, "c", NRK_ERR_PORT, ""},  // a machine without serial ports
  };
  for (const Case& c : cases) {
    gListed = c.listed;
    gPorts = c.ports;
    gTried.clear();
    block.port = 0;
    EXPECT_EQ(NrkOpenCamera(&block), c.rc) << c.ports;
    EXPECT_EQ(gTried, c.tried) << c.ports;
    NrkStatus48 s48;
    NrkStatus60 s60;
    if (c.rc == NRK_OK) EXPECT_EQ(NrkGetStatus(&block, &s48, &s60), NRK_OK) << c.ports;
  }
  gPorts = "--c";
  gTried.clear();
  block.port = 3;  // a port given by number is the only one tried
  EXPECT_EQ(NrkOpenCamera(&block), NRK_OK);
  EXPECT_EQ(gTried, "3");
  norrik::SetPortLister(nullptr);
}

// Callers size the thumbnail buffer from an information call without the
// thumbnail, then ask for the pixels; exact buffers let the sanitizer see an overrun.
TEST_F(DriverHostTest, EveryInformationCallReportsTheThumbnailSize) {
  for (int rotation : {0, 1}) {
    ImageProcessingRecord p{};
    ASSERT_EQ(NrkGetImageProcessing(&block, &p), NRK_OK);
    p.rotation = rotation;
    ASSERT_EQ(NrkSetImageProcessing(&block, &p), NRK_OK);
    const int16_t w = rotation ? 60 : 80, h = rotation ? 80 : 60;
    ThumbnailInfo ti{};
    ASSERT_EQ(NrkGetCameraPictInfo(&block, 0, 1, 1, 0, &ti, nullptr), NRK_OK);
    EXPECT_EQ(ti.thumbWidth, w);
    EXPECT_EQ(ti.thumbHeight, h);
    std::vector<uint8_t> pixels(static_cast<size_t>(ti.thumbWidth) * ti.thumbHeight * 3);
    ti = ThumbnailInfo{};
    ti.thumbnail = pixels.data();
    ASSERT_EQ(NrkGetCameraPictInfo(&block, 0, 1, 1, 1, &ti, nullptr), NRK_OK);
    EXPECT_EQ(ti.thumbWidth, w);

    ThumbnailInfo taken{};
    ExtendedInfo ext{};
    ASSERT_EQ(NrkTakePicture(&block, 0, 0, &taken, &ext), NRK_OK);
    EXPECT_EQ(taken.thumbWidth, w);
    EXPECT_EQ(taken.thumbHeight, h);

    std::vector<uint8_t> zpt(static_cast<size_t>(taken.nativeSize));
    NrkBuffer nb{zpt.data(), static_cast<int32_t>(zpt.size()), {0, 0}};
    ASSERT_EQ(NrkGetNativePicture(&block, 0, taken.album, &taken, &nb, nullptr), NRK_OK);
    ThumbnailInfo native{};
    ASSERT_EQ(NrkGetNativePictInfo(&block, &nb, 0, &native, nullptr), NRK_OK);
    EXPECT_EQ(native.thumbWidth, w);
    EXPECT_EQ(native.thumbHeight, h);
  }
}

TEST_F(DriverHostTest, EmptyAlbumListsNoNamesWithoutATable) {
  NrkStatus48 s48;
  NrkStatus60 s60;
  ASSERT_EQ(NrkGetStatus(&block, &s48, &s60), NRK_OK);
  std::vector<NrkAlbumEntry> card(s60.albumsOnCard + 1);
  ASSERT_EQ(NrkAlbumGetAllName(&block, 1, card.data()), NRK_OK);
  ASSERT_EQ(card[0].count, 0);  // the card holds no picture outside its albums
  EXPECT_EQ(NrkAlbumGetPictureName(&block, 1, 0, nullptr), NRK_OK);
  EXPECT_EQ(NrkAlbumGetPictureName(&block, 1, 1, nullptr), NRK_ERR_PARAM);  // album 1 holds one
}

TEST(CameraFaults, BatteryGaugeKeepsToItsThreeSteps) {
  // The status LCD page draws gauge step n from row 16 x n of a three-step picture.
  tamber::LineFaults line;
  tamber::CameraFaults faults;
  EXPECT_TRUE(tamber::ApplyFault("battery=2", line, faults));
  EXPECT_EQ(faults.battery, 2);
  EXPECT_FALSE(tamber::ApplyFault("battery=3", line, faults));
  EXPECT_FALSE(tamber::ApplyFault("battery=-1", line, faults));
  EXPECT_EQ(faults.battery, 2);
}

TEST_F(DriverHostTest, FreshCameraShowsAFullBatteryAndAFlatOneRefusesToShoot) {
  NrkStatus48 s48;
  NrkStatus60 s60;
  ASSERT_EQ(NrkGetStatus(&block, &s48, &s60), NRK_OK);
  EXPECT_EQ(s60.batteryLevel, 0);
  camera->faults.flatBattery = true;
  ThumbnailInfo ti{};
  EXPECT_EQ(NrkTakePicture(&block, 0, 0, &ti, nullptr), NRK_ERR_REFUSED);
  ASSERT_EQ(NrkGetStatus(&block, &s48, &s60), NRK_OK);
  EXPECT_EQ(s60.batteryLevel, 2);
}

TEST(ErrorTable, EveryCodeHasANameAndAText) {
  for (int code = -1026; code <= -1000; ++code) {
    ASSERT_NE(norrik::ErrorName(code), nullptr) << code;
    EXPECT_STRNE(norrik::ErrorText(code), "Unknown status code.") << code;
  }
  EXPECT_STREQ(norrik::ErrorName(-1005), "NRK_ERR_NO_CARD");
  EXPECT_STREQ(norrik::ErrorName(-1022), "NRK_ERR_MEMORY_FULL");
  EXPECT_STREQ(norrik::ErrorName(-1026), "NRK_ERR_TOO_MANY_ALBUMS");
  EXPECT_EQ(norrik::ErrorName(-1027), nullptr);
  EXPECT_TRUE(norrik::IsCommunicationError(-1002));
  EXPECT_FALSE(norrik::IsCommunicationError(-1005));
}

}  // namespace
