// Host tests of the camera emulator itself: a damaged or inconsistent state
// folder is refused with a clear message or mended where nothing is lost, its
// writes never follow a link, and the running emulator paces and damages the
// line both ways.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>

#include "CameraModel.h"
#include "HostFixture.h"
#include "Photographs.h"
#include "PtyLine.h"
#include "Thumbnails.h"
#include "norrik/zpt/Zpt.h"

using namespace norrik::proto;
namespace fs = std::filesystem;

namespace {

class EmulatorState : public hosttest::CameraFixture {
 protected:
  std::string State() const { return dir + "/state/state"; }
  std::string ReadState() const {
    std::ifstream in(State());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void WriteState(const std::string& text) const { std::ofstream(State(), std::ios::trunc) << text; }
  // Replaces the first line that starts with key.
  void Replace(const std::string& key, const std::string& line) const {
    std::string text = ReadState();
    const size_t at = text.find("\n" + key);
    ASSERT_NE(at, std::string::npos) << key;
    text.replace(at + 1, text.find('\n', at + 1) - at - 1, line);
    WriteState(text);
  }
  bool Load(std::string& error) {
    camera = std::make_unique<tamber::CameraModel>(dir + "/state");
    return camera->Load(error);
  }
  // Takes a picture through the model.
  int16_t Take() {
    std::vector<Frame> replies(1);
    Frame rq;
    rq.command = kTake;
    rq.payload = {0};
    camera->Handle(rq, replies);
    return replies[0].flags & kError ? DecodeError(replies[0].payload) : 0;
  }
  // Sends one request to the model; 0 or the code it refused with.
  int16_t Ask(uint8_t command, const std::vector<uint8_t>& payload, std::vector<uint8_t>* reply = nullptr) {
    std::vector<Frame> replies(1);
    Frame rq;
    rq.command = command;
    rq.payload = payload;
    camera->Handle(rq, replies);
    if (reply) *reply = replies[0].payload;
    return replies[0].flags & kError ? DecodeError(replies[0].payload) : 0;
  }
  ConfigPayload Config() {
    std::vector<uint8_t> reply;
    EXPECT_EQ(Ask(kGetConfig, {}, &reply), 0);
    ConfigPayload c;
    EXPECT_TRUE(DecodeConfig(reply, c));
    return c;
  }
};

TEST_F(EmulatorState, DamageIsRefusedWithAClearMessage) {
  struct Case { std::function<void()> damage; const char* message; } cases[] = {
      {[&] { Replace("picture 0 0", "picture 0 0 89851 . TMB00001.ZPT"); }, "damaged picture line"},
      {[&] { Replace("picture 0 0", "picture 0 0 89851 .. TMB00001.ZPT"); }, "damaged picture line"},
      {[&] { Replace("picture 0 0", "picture 0 0 89851 ../state TMB00001.ZPT"); }, "damaged picture line"},
      {[&] { Replace("user_name", "user_name 4x41"); }, "damaged line"},
      {[&] { Replace("user_name", "user_name 414"); }, "damaged line"},
      {[&] { Replace("album 1", "album 1 zz"); }, "damaged line"},
      {[&] { Replace("available 0", "available 0 4G"); }, "damaged line"},
      {[&] {
         std::string t = ReadState();
         const size_t a = t.find("picture 0 0 ");
         const std::string first = t.substr(a, t.find('\n', a) - a + 1);
         t.insert(t.find("picture 1 "), first.substr(0, 8) + "1 0" + first.substr(11));  // a card line sharing the file
         WriteState(t);
       },
       "share the file"},
      {[&] {
         std::string t = ReadState();
         for (int i = 0; i < 1000; ++i) t += "album 0 41\n";
         WriteState(t);
       },
       "albums in one memory"},
      {[&] {
         std::string t = ReadState();
         for (int i = 0; i < 3000; ++i) {
           const std::string f = "x" + std::to_string(i) + ".zpt";
           std::ofstream(dir + "/state/pictures/" + f) << "z";
           t += "picture 0 0 1 " + f + " TMB" + std::to_string(10000 + i) + ".ZPT\n";
         }
         WriteState(t);
       },
       "than the camera can list"},
      {[&] { fs::resize_file(dir + "/state/pictures/0-TMB00001_ZPT.zpt", 10); }, "not of its listed size"},
      {[&] {
         fs::remove(dir + "/state/pictures/0-TMB00002_ZPT.zpt");
         fs::create_directory(dir + "/state/pictures/0-TMB00002_ZPT.zpt");
       },
       "not a plain file"},
  };
  for (const Case& c : cases) {
    fs::remove_all(dir + "/state");
    std::string error;
    ASSERT_TRUE(Load(error)) << error;  // a fresh folder
    c.damage();
    EXPECT_FALSE(Load(error)) << c.message;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

// Settings, the field they pass through, the clock and the user name come
// back as set after a restart; an illegal date or a refused album name
// changes nothing.
TEST_F(EmulatorState, ConfigurationIsKeptAsSetAcrossARestartAndRefusalsChangeNothing) {
  ConfigPayload set = Config();
  NrkCameraConfig k;
  std::memcpy(&k, set.settings, sizeof k);
  k.powerSaveTimeout = 120;
  k.manualExposure = 1;
  k.exposureUs = 16666;
  k.reserved = 77;
  k.zoom = 7;
  k.dateDisplay = 2;
  std::memcpy(set.settings, &k, sizeof k);
  const int16_t clock[9] = {0, 30, 12, 29, 1, 124, 0, 0, 0};  // 29 February 2024
  std::memcpy(set.clock, clock, sizeof clock);
  std::snprintf(set.userName, sizeof set.userName, "%s", "ALICE & BOB");
  ASSERT_EQ(Ask(kSetConfig, EncodeConfig(set)), 0);
  std::string error;
  ASSERT_TRUE(Load(error)) << error;
  const ConfigPayload back = Config();
  EXPECT_EQ(std::memcmp(back.settings, set.settings, sizeof set.settings), 0);
  EXPECT_STREQ(back.userName, "ALICE & BOB");
  EXPECT_EQ(back.clock[NRK_CLK_DAY], 29);
  EXPECT_EQ(back.clock[NRK_CLK_MONTH], 1);
  EXPECT_EQ(back.clock[NRK_CLK_YEAR], 124);

  const std::string before = ReadState();
  ConfigPayload bad = back;
  bad.clock[NRK_CLK_DAY] = 30;  // 30 February
  bad.settings[12] = 3;
  EXPECT_EQ(Ask(kSetConfig, EncodeConfig(bad)), NRK_ERR_PARAM);
  std::vector<uint8_t> names(120, 0);
  std::memcpy(names.data(), "A-B", 3);
  EXPECT_EQ(Ask(kSetAvailable, names), NRK_ERR_PARAM);
  EXPECT_EQ(ReadState(), before);
}

TEST_F(EmulatorState, AStaleCounterNeverOverwritesAPicture) {
  Replace("taken", "taken 0");
  std::string error;
  ASSERT_TRUE(Load(error)) << error;
  const std::string second = dir + "/state/pictures/0-TMB00002_ZPT.zpt";
  const auto size = fs::file_size(second);
  ASSERT_EQ(Take(), 0);
  EXPECT_EQ(fs::file_size(second), size);
  EXPECT_EQ(camera->memory(0).pictures.back().name, "TMB00007.ZPT");
  ASSERT_TRUE(Load(error)) << error;  // and the state stays consistent
}

TEST_F(EmulatorState, LeftoversAreCleanedAndWritesNeverFollowALink) {
  const std::string outside = dir + "/outside";
  std::ofstream(outside) << "keep";
  const std::string pictures = dir + "/state/pictures/";
  std::ofstream(pictures + "0-TMB00099_ZPT.zpt") << "orphan of a delete";
  std::ofstream(pictures + "0-TMB00007_ZPT.zpt.tmp") << "half a take";
  std::string error;
  ASSERT_TRUE(Load(error)) << error;
  EXPECT_FALSE(fs::exists(pictures + "0-TMB00099_ZPT.zpt"));
  EXPECT_FALSE(fs::exists(pictures + "0-TMB00007_ZPT.zpt.tmp"));
  // Links planted where the next take and the next state write put their temp files.
  fs::create_symlink(outside, pictures + "0-TMB00007_ZPT.zpt.tmp");
  fs::create_symlink(outside, dir + "/state/state.tmp");
  ASSERT_EQ(Take(), 0);
  std::ifstream in(outside);
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "keep");
  EXPECT_FALSE(fs::is_symlink(pictures + "0-TMB00007_ZPT.zpt"));
  ASSERT_TRUE(Load(error)) << error;
  EXPECT_EQ(camera->memory(0).pictures.size(), 5u);
}

// The running emulator on its pty, paced: a status exchange at 9600 bit/s takes
// the line time of request and reply (12 + 120 bytes, 137 ms); with damage on
// the line the camera's own NAKs come back for damaged requests.
TEST(PacedEmulator, ChargesBothWaysAndDamagesRequests) {
  tamber::EmulatorProcess camera(TAMBER_CAMERA_BINARY, true);
  ASSERT_TRUE(camera.running());
  auto channel = camera.Open();
  ASSERT_NE(channel, nullptr);
  Link link(*channel);
  HelloReply hello;
  ASSERT_EQ(link.Open(9600, hello), kLinkOk);
  std::vector<uint8_t> reply;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(link.Exchange(kGetStatus, {}, reply, 108), kLinkOk);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(ms, 135);
  EXPECT_LT(ms, 300);
  camera.SetFaults("damage_rate=0.01\nseed=3\n");
  int ok = 0;
  for (int i = 0; i < 40; ++i) ok += link.Exchange(kPing, {}, reply, 0) == kLinkOk;
  EXPECT_GT(link.stats().naks, 0u);
  EXPECT_EQ(ok, 40);
}

// A photograph of its own: a PPM whose halves differ, wider than the
// camera's 4:3, so that the crop shows.
std::string WritePpm(const std::string& path, int w, int h) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n# made by the test\n" << w << " " << h << "\n255\n";
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t px[3] = {static_cast<uint8_t>(x < w / 2 ? 200 : 30), static_cast<uint8_t>(y * 255 / h),
                             static_cast<uint8_t>((x * 7 + y * 3) & 0xFF)};
      out.write(reinterpret_cast<const char*>(px), 3);
    }
  return path;
}

norrik::imaging::Image Decoded(const std::vector<uint8_t>& data) {
  norrik::zpt::Picture pic;
  norrik::imaging::Image image;
  EXPECT_EQ(norrik::zpt::Parse(data.data(), data.size(), pic), norrik::zpt::Status::Ok);
  EXPECT_EQ(norrik::zpt::DecodeImage(pic, image), norrik::zpt::Status::Ok);
  return image;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Given photographs, the first pictures and every picture taken show them in
// turn, scaled and cropped to 1280 x 960, at every quality; a file that is not
// a picture gives the chart with a message, not a failed take.
TEST(EmulatorPhotographs, PicturesShowThePhotographsAtEveryQuality) {
  char tmpl[] = "/tmp/norrik-photos-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  fs::create_directories(dir + "/photos");
  WritePpm(dir + "/photos/a.ppm", 400, 200);
  WritePpm(dir + "/photos/b.PPM", 90, 160);
  std::ofstream(dir + "/photos/c.jpg") << "not a JPEG";
  std::ofstream(dir + "/photos/notes.txt") << "ignored";
  const auto photos = tamber::ListPhotographs(dir + "/photos");
  ASSERT_EQ(photos.size(), 3u);
  norrik::imaging::Image expected[2];
  std::string error;
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(tamber::LoadPhotograph(photos[i], 1280, 960, expected[i], error)) << error;
  EXPECT_FALSE(tamber::LoadPhotograph(photos[2], 1280, 960, expected[0], error));
  tamber::LoadPhotograph(photos[0], 1280, 960, expected[0], error);
  // The wide one is cropped at its sides: the split of its halves stays in the middle.
  EXPECT_EQ(expected[0].rgb[(480 * 1280 + 100) * 3], 200);
  EXPECT_EQ(expected[0].rgb[(480 * 1280 + 1180) * 3], 30);

  tamber::CameraModel camera(dir + "/state");
  camera.SetPhotographs(photos);
  ASSERT_TRUE(camera.Load(error)) << error;
  // The first six: photograph 1, 2, the chart for the broken file, then 1, 2 again.
  for (size_t i = 0; i < 5; ++i) {
    const auto& all = camera.memory(0).pictures;
    const auto& p = i < all.size() ? all[i] : camera.memory(1).pictures[i - all.size()];
    const norrik::imaging::Image got = Decoded(ReadFile(dir + "/state/pictures/" + p.file));
    if (i % 3 == 2) {
      EXPECT_LT(tamber::Psnr(expected[0], got), 20) << "picture " << i + 1 << " is the chart";
      continue;
    }
    EXPECT_GT(tamber::Psnr(expected[i % 3], got), 30) << "picture " << i + 1;
  }
  // Taken at every quality: quality 0 holds the scaled photograph exactly.
  for (int quality = 0; quality <= 3; ++quality) {
    norrik::proto::ByteWriter w;
    NrkCameraConfig c{};
    c.powerSaveTimeout = c.lcdSleepTimeout = 60;
    c.quality = quality;
    c.timeDisplay = 1;
    ConfigPayload payload;
    payload.parts = ConfigPayload::kSettings;
    std::memcpy(payload.settings, &c, sizeof payload.settings);
    Frame set{kSetConfig, 0, 1, EncodeConfig(payload)}, take{kTake, 0, 2, {0}};
    std::vector<Frame> replies(1);
    camera.Handle(set, replies);
    ASSERT_EQ(replies[0].flags, 0) << quality;
    replies.assign(1, Frame{});
    camera.Handle(take, replies);
    ASSERT_EQ(replies[0].flags, 0) << quality;
    const auto& p = camera.memory(0).pictures.back();
    const norrik::imaging::Image got = Decoded(ReadFile(dir + "/state/pictures/" + p.file));
    const size_t seed = camera.memory(0).pictures.size() + camera.memory(1).pictures.size();
    const size_t photo = (seed - 1) % 3;
    if (photo == 2) {
      EXPECT_LT(tamber::Psnr(expected[0], got), 20) << quality << ": the chart";
      continue;
    }
    const auto& want = expected[photo];
    if (quality == 0)
      EXPECT_TRUE(got.rgb == want.rgb);
    else
      EXPECT_GT(tamber::Psnr(want, got), 30) << quality;
  }
  fs::remove_all(dir);
}

// The emulator binary: --photos with a folder without photographs is refused;
// its camera says it is working while a slow memory writes (the driver neither
// resends nor gives up), and --old-camera answers the hello of the first protocol.
TEST(PacedEmulator, KeepAliveWhileItWritesAndAnOlderCamera) {
  {
    char tmpl[] = "/tmp/norrik-nophotos-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string folder = tmpl;  // mkdtemp's name: no character the shell reads
    const int rc = std::system((std::string(TAMBER_CAMERA_BINARY) + " --prefix " + folder + " --com 1 --state " +
                                folder + "/state --photos " + folder + " 2>/dev/null")
                                   .c_str());
    EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 2);
    fs::remove_all(tmpl);
  }
  tamber::EmulatorProcess camera(TAMBER_CAMERA_BINARY, true, {"busy_ms=1200"});
  ASSERT_TRUE(camera.running());
  auto channel = camera.Open();
  ASSERT_NE(channel, nullptr);
  Link link(*channel);
  HelloReply hello;
  ASSERT_EQ(link.Open(115200, hello), kLinkOk);
  EXPECT_EQ(link.capabilities(), kAllCapabilities);
  ByteWriter w;
  w.I16(1);
  std::vector<uint8_t> reply;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(link.Exchange(kSetActiveAlbum, w.bytes, reply, 0, 100), kLinkOk);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(ms, 1200);
  EXPECT_GT(link.stats().keepAlives, 4u);
  EXPECT_EQ(link.stats().resends, 0u);

  tamber::EmulatorProcess older(TAMBER_CAMERA_BINARY, false, {}, {"--old-camera"});
  ASSERT_TRUE(older.running());
  auto oldChannel = older.Open();
  ASSERT_NE(oldChannel, nullptr);
  Link oldLink(*oldChannel);
  ASSERT_EQ(oldLink.Open(115200, hello), kLinkOk);
  EXPECT_FALSE(hello.hasCapabilities);
  EXPECT_EQ(oldLink.capabilities(), 0u);
}

}  // namespace
