// Host tests of the driver against a camera that lies and a line that fails:
// no call writes past a caller's buffer (guard bytes, and the sanitizers), foreign
// codes and misfit replies become the table's codes, late replies are kept, a
// pulled line is recovered in the same session, and the fault matrix: every
// fault at every camera operation, with status, time, data and camera state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "HostFixture.h"
#include "LineFaults.h"

using namespace norrik::proto;

namespace {

using hosttest::DriverHostTest;

// A caller's buffer with guard bytes on both sides.
class Guarded {
 public:
  explicit Guarded(size_t size) : size_(size), bytes_(size + 2 * kGuard, kFill) {}
  uint8_t* data() { return bytes_.data() + kGuard; }
  char* text() { return reinterpret_cast<char*>(data()); }
  bool Intact() const {
    for (size_t i = 0; i < kGuard; ++i)
      if (bytes_[i] != kFill || bytes_[kGuard + size_ + i] != kFill) return false;
    return true;
  }
  // True when nothing inside was written either.
  bool Untouched() const { return std::all_of(bytes_.begin(), bytes_.end(), [](uint8_t b) { return b == kFill; }); }

 private:
  static constexpr size_t kGuard = 64;
  static constexpr uint8_t kFill = 0xA7;
  size_t size_;
  std::vector<uint8_t> bytes_;
};

class LyingCamera : public DriverHostTest {
 protected:
  void Status() {
    ASSERT_EQ(NrkGetStatus(&block, &s48, &s60), NRK_OK);
  }
  NrkStatus48 s48{};
  NrkStatus60 s60{};
};

// Each lie, at the call it targets, with buffers sized as an honest caller sizes
// them from the calls before: the call fails with the table's code and every
// guard byte is intact.
TEST_F(LyingCamera, NoReplyWritesPastTheCallersBuffer) {
  struct Case {
    const char* lie;
    std::function<void(tamber::HostileFaults&)> set;
    std::function<NrkStatus(NrkCameraBlock*, const NrkStatus48&, const NrkStatus60&, Guarded*&)> call;
    NrkStatus expected;
  };
  const auto names = [](int memory, int album) {
    return [=](NrkCameraBlock* b, const NrkStatus48& s, const NrkStatus60&, Guarded*& g) {
      g = new Guarded(15 * static_cast<size_t>(memory ? s.picturesOnCard : s.picturesInMemory));
      return NrkAlbumGetPictureName(b, memory, album, g->text());
    };
  };
  const auto albums = [](NrkCameraBlock* b, const NrkStatus48&, const NrkStatus60& t, Guarded*& g) {
    g = new Guarded(sizeof(NrkAlbumEntry) * static_cast<size_t>(t.albumsInMemory + 1));
    return NrkAlbumGetAllName(b, 0, reinterpret_cast<NrkAlbumEntry*>(g->data()));
  };
  const auto thumbnail = [](NrkCameraBlock* b, const NrkStatus48&, const NrkStatus60&, Guarded*& g) {
    g = new Guarded(NRK_THUMB_WIDTH * NRK_THUMB_HEIGHT * 3);
    ThumbnailInfo ti{};
    ti.thumbnail = g->data();
    return NrkGetCameraPictInfo(b, 0, 1, 1, 1, &ti, nullptr);
  };
  const auto native = [](NrkCameraBlock* b, const NrkStatus48&, const NrkStatus60&, Guarded*& g) {
    ThumbnailInfo ti{};
    NrkStatus rc = NrkGetCameraPictInfo(b, 0, 0, 1, 0, &ti, nullptr);
    if (rc != NRK_OK) return rc;
    g = new Guarded(static_cast<size_t>(ti.nativeSize));
    NrkBuffer nb{g->data(), ti.nativeSize, {0, 0}};
    return NrkGetNativePicture(b, 0, 0, &ti, &nb, nullptr);
  };
  const auto status = [](NrkCameraBlock* b, const NrkStatus48&, const NrkStatus60&, Guarded*& g) {
    g = new Guarded(sizeof(NrkStatus48) + sizeof(NrkStatus60));
    return NrkGetStatus(b, reinterpret_cast<NrkStatus48*>(g->data()),
                        reinterpret_cast<NrkStatus60*>(g->data() + sizeof(NrkStatus48)));
  };
  const Case cases[] = {
      {"1000 names more, album -1", [](auto& h) { h.extraNames = 1000; }, names(0, -1), NRK_ERR_BUFFER},
      {"one name more, album -1", [](auto& h) { h.extraNames = 1; }, names(0, -1), NRK_ERR_BUFFER},
      {"one name more, card album -1", [](auto& h) { h.extraNames = 1; }, names(1, -1), NRK_ERR_BUFFER},
      {"a name count the payload lacks", [](auto& h) { h.bogusLengths = true; }, names(0, -1), NRK_ERR_PROTOCOL},
      {"five albums more", [](auto& h) { h.extraAlbums = 5; }, albums, NRK_ERR_BUFFER},
      {"90 x 60 thumbnail", [](auto& h) { h.thumbWidth = 90; }, thumbnail, NRK_ERR_PROTOCOL},
      {"81 x 60 thumbnail", [](auto& h) { h.thumbWidth = 81; }, thumbnail, NRK_ERR_PROTOCOL},
      {"80 x 61 thumbnail", [](auto& h) { h.thumbHeight = 61; }, thumbnail, NRK_ERR_PROTOCOL},
      {"40 x 30 thumbnail", [](auto& h) { h.thumbWidth = 40; h.thumbHeight = 30; }, thumbnail, NRK_ERR_PROTOCOL},
      {"pieces longer than asked", [](auto& h) { h.pieceExtra = 16; }, native, NRK_ERR_PROTOCOL},
      {"a picture larger than any buffer", [](auto& h) { h.bogusLengths = true; }, native, NRK_ERR_PROTOCOL},
      {"negative picture counts", [](auto& h) { h.bogusLengths = true; }, status, NRK_ERR_PROTOCOL},
      {"foreign code -1", [](auto& h) { h.foreignCode = -1; }, status, NRK_ERR_PROTOCOL},
      {"foreign code -32768", [](auto& h) { h.foreignCode = -32768; }, names(0, -1), NRK_ERR_PROTOCOL},
      {"foreign code 7", [](auto& h) { h.foreignCode = 7; }, thumbnail, NRK_ERR_PROTOCOL},
      {"foreign code -1027", [](auto& h) { h.foreignCode = -1027; }, albums, NRK_ERR_PROTOCOL},
      {"a code of the table", [](auto& h) { h.foreignCode = NRK_ERR_NO_CARD; }, status, NRK_ERR_NO_CARD},
  };
  for (const Case& c : cases) {
    camera->hostile = {};
    // Each lie from the first question of a session: the driver reuses a
    // picture's information within one, and this camera changes its answers
    // with nothing said on the line.
    ASSERT_EQ(NrkOpenCamera(&block), NRK_OK);
    Status();
    NrkAlbumEntry table[8];
    ASSERT_EQ(NrkAlbumGetAllName(&block, 0, table), NRK_OK);  // the honest album table, as a caller reads it
    c.set(camera->hostile);
    Guarded* g = nullptr;
    EXPECT_EQ(c.call(&block, s48, s60, g), c.expected) << c.lie;
    // No buffer when the lie was caught before the caller would make one.
    if (g) EXPECT_TRUE(g->Intact()) << c.lie << ": wrote past the buffer";
    delete g;
    camera->hostile = {};
    NrkStatus48 a;
    NrkStatus60 b;
    EXPECT_EQ(NrkGetStatus(&block, &a, &b), NRK_OK) << "after " << c.lie;
  }
}

// Compressed replies that are damaged or lie: a JPEG thumbnail cut short,
// changed or of another size, and packed pictures whose stream is changed,
// claims another size, holds other bytes, is larger than any honest packing or
// goes on past its end. Each is the table's code, no byte is written past the
// caller's buffer, and the buffer holds no picture: the thumbnail's is left as
// it was, the native one's holds zeros.
TEST_F(LyingCamera, DamagedOrLyingCompressedRepliesAreErrorsAndNeverPictures) {
  NrkCameraConfig config{};
  NrkClockConfig clock{};
  ASSERT_EQ(NrkGetConfig(&block, &clock, &config), NRK_OK);
  config.quality = 0;
  ASSERT_EQ(NrkSetConfig(&block, nullptr, &config), NRK_OK);
  ThumbnailInfo taken{};
  ASSERT_EQ(NrkTakePicture(&block, 0, 0, &taken, nullptr), NRK_OK);
  const int raw = static_cast<int>(camera->memory(0).pictures.size());
  struct Case {
    const char* lie;
    int thumbJpeg, packed;
  } cases[] = {{"a JPEG thumbnail cut short", 1, 0},   {"a changed JPEG thumbnail", 2, 0},
               {"a 96 x 64 JPEG thumbnail", 3, 0},     {"a changed packed stream", 0, 1},
               {"another unpacked size", 0, 2},        {"other bytes, the true CRC-32", 0, 3},
               {"a packed size past any honest one", 0, 4}, {"bytes after the packed stream", 0, 5}};
  for (const Case& c : cases) {
    camera->hostile = {};
    camera->hostile.thumbJpegLie = c.thumbJpeg;
    camera->hostile.packedLie = c.packed;
    if (c.thumbJpeg) {
      Guarded g(NRK_THUMB_WIDTH * NRK_THUMB_HEIGHT * 3);
      ThumbnailInfo ti{};
      ti.thumbnail = g.data();
      EXPECT_EQ(NrkGetCameraPictInfo(&block, 0, -1, raw, 1, &ti, nullptr), NRK_ERR_PROTOCOL) << c.lie;
      EXPECT_TRUE(g.Untouched()) << c.lie;
    } else {
      ThumbnailInfo ti{};
      ASSERT_EQ(NrkGetCameraPictInfo(&block, 0, -1, raw, 0, &ti, nullptr), NRK_OK);
      Guarded g(static_cast<size_t>(ti.nativeSize));
      NrkBuffer nb{g.data(), ti.nativeSize, {0, 0}};
      EXPECT_EQ(NrkGetNativePicture(&block, 0, -1, &ti, &nb, nullptr), NRK_ERR_PROTOCOL) << c.lie;
      EXPECT_TRUE(g.Intact()) << c.lie << ": wrote past the buffer";
      if (c.packed != 4)
        EXPECT_TRUE(std::all_of(g.data(), g.data() + ti.nativeSize, [](uint8_t b) { return b == 0; })) << c.lie;
    }
  }
  camera->hostile = {};
  ThumbnailInfo ti{};
  ASSERT_EQ(NrkGetCameraPictInfo(&block, 0, -1, raw, 0, &ti, nullptr), NRK_OK);
  std::vector<uint8_t> data(static_cast<size_t>(ti.nativeSize));
  NrkBuffer nb{data.data(), ti.nativeSize, {0, 0}};
  EXPECT_EQ(NrkGetNativePicture(&block, 0, -1, &ti, &nb, nullptr), NRK_OK) << "the honest camera again";
}

TEST_F(LyingCamera, ARefusedTableIsLeftUntouched) {
  Status();
  camera->hostile.extraNames = 3;
  Guarded names(15 * static_cast<size_t>(s48.picturesInMemory));
  EXPECT_EQ(NrkAlbumGetPictureName(&block, 0, -1, names.text()), NRK_ERR_BUFFER);
  EXPECT_TRUE(names.Untouched());
  // Without a status the driver does not know the caller's table.
  NrkDriverBlock d2{};
  int16_t version = NRK_VERSION;
  ASSERT_EQ(NrkOpenDriver(&version, &d2), NRK_OK);
  NrkCameraBlock b2 = block;
  b2.driver = &d2;
  ASSERT_EQ(NrkOpenCamera(&b2), NRK_OK);
  EXPECT_EQ(NrkAlbumGetPictureName(&b2, 0, -1, names.text()), NRK_ERR_STATE);
  EXPECT_TRUE(names.Untouched());
  EXPECT_EQ(NrkCloseDriver(&d2), NRK_OK);
}

// A camera gone mad floods the line: the call ends within its time-outs.
TEST_F(LyingCamera, AFloodEndsWithinTheTimeouts) {
  tamber::LineFaults f;
  f.floodMs = 3000;
  line->SetFaults(f);
  NrkStatus48 a;
  NrkStatus60 b;
  const double start = line->microseconds;
  const NrkStatus rc = NrkGetStatus(&block, &a, &b);
  EXPECT_TRUE(rc == NRK_ERR_NO_ANSWER || rc == NRK_ERR_PROTOCOL) << rc;
  EXPECT_LT(line->microseconds - start, 30e6);
  line->SetFaults({});
  line->microseconds += 5e6;  // the flood drains
  EXPECT_EQ(NrkGetStatus(&block, &a, &b), NRK_OK);
}

class LinkTiming : public hosttest::CameraFixture {};

// A reply that starts before its time-out and ends after it: kept, not thrown
// away at a resend, at 9600 bit/s where the status reply takes 125 ms.
TEST_F(LinkTiming, AReplyStillArrivingIsKept) {
  Link link(*line);
  HelloReply hello;
  ASSERT_EQ(link.Open(9600, hello), kLinkOk);
  const int timeout = link.TimeoutFor(kFrameOverhead + 108 + kFrameOverhead, 0);
  tamber::LineFaults f;
  f.delayMs = timeout - 125 + 50;  // the reply's last byte comes 50 ms after the time-out
  line->SetFaults(f);
  std::vector<uint8_t> reply;
  const uint32_t resends = link.stats().resends;
  EXPECT_EQ(link.Exchange(kGetStatus, {}, reply, 108), kLinkOk);
  EXPECT_EQ(reply.size(), 108u);
  EXPECT_EQ(link.stats().resends, resends);
}

// Late pieces: every burst answers later than the first piece's time-out.
TEST_F(DriverHostTest, LatePiecesAreKeptAndTheFetchTakesItsLineTime) {
  ThumbnailInfo ti{};
  ASSERT_EQ(NrkGetCameraPictInfo(&block, 0, 0, 1, 0, &ti, nullptr), NRK_OK);
  std::vector<uint8_t> clean(static_cast<size_t>(ti.nativeSize)), late(clean.size());
  NrkBuffer nb{clean.data(), ti.nativeSize, {0, 0}};
  double start = line->microseconds;
  ASSERT_EQ(NrkGetNativePicture(&block, 0, 0, &ti, &nb, nullptr), NRK_OK);
  const double cleanUs = line->microseconds - start;
  tamber::LineFaults f;
  f.delayMs = 450;
  line->SetFaults(f);
  nb.data = late.data();
  start = line->microseconds;
  ASSERT_EQ(NrkGetNativePicture(&block, 0, 0, &ti, &nb, nullptr), NRK_OK);
  EXPECT_EQ(late, clean);
  // A resend per burst at most, not four: well under twice the clean time plus the delays.
  EXPECT_LT(line->microseconds - start, 2 * cleanUs + 20 * 450e3) << cleanUs;
}

// A pulled cable: a short pull is bridged inside the call; after a long one the
// call fails, and once the cable is back the next calls of the same session work.
TEST_F(DriverHostTest, APulledCableIsRecoveredInTheSameSession) {
  ThumbnailInfo ti{};
  ASSERT_EQ(NrkGetCameraPictInfo(&block, 0, 0, 1, 0, &ti, nullptr), NRK_OK);
  std::vector<uint8_t> clean(static_cast<size_t>(ti.nativeSize)), again(clean.size());
  NrkBuffer nb{clean.data(), ti.nativeSize, {0, 0}};
  ASSERT_EQ(NrkGetNativePicture(&block, 0, 0, &ti, &nb, nullptr), NRK_OK);
  struct Case { int cutMs; NrkStatus rc; } cases[] = {{1500, NRK_OK}, {20000, NRK_ERR_LINE_CUT}};
  for (const Case& c : cases) {
    tamber::LineFaults f;
    f.cutAfter = 20000;
    f.cutMs = c.cutMs;
    line->SetFaults(f);
    std::fill(again.begin(), again.end(), 0);
    nb.data = again.data();
    EXPECT_EQ(NrkGetNativePicture(&block, 0, 0, &ti, &nb, nullptr), c.rc) << c.cutMs;
    if (c.rc == NRK_OK) EXPECT_EQ(again, clean) << c.cutMs;
    line->SetFaults({});
    line->microseconds += c.cutMs * 1000.0;  // the cable is back
    NrkStatus48 a;
    NrkStatus60 b;
    EXPECT_EQ(NrkGetStatus(&block, &a, &b), NRK_OK) << c.cutMs;
    std::fill(again.begin(), again.end(), 0);
    EXPECT_EQ(NrkGetNativePicture(&block, 0, 0, &ti, &nb, nullptr), NRK_OK) << c.cutMs;
    EXPECT_EQ(again, clean) << c.cutMs;
  }
}

// ---- The fault matrix ----

// The camera's state as its folder holds it, without the clock.
std::string Snapshot(const std::string& dir) {
  std::ifstream in(dir + "/state/state");
  std::string text, line;
  while (std::getline(in, line))
    if (line.rfind("clock_offset", 0) != 0) text += line + "\n";
  for (const auto& e : std::filesystem::directory_iterator(dir + "/state/pictures"))
    text += e.path().filename().string() + "\n";
  return text;
}

std::string gDir;  // the camera's scratch folder, for the operations that read its state

struct Operation {
  const char* name;
  bool changes;  // a command that changes the camera
  // Runs the operation; what it read goes to data.
  std::function<NrkStatus(NrkCameraBlock*, std::vector<uint8_t>& data)> run;
};

template <typename T>
void Append(std::vector<uint8_t>& d, const T& v) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
  d.insert(d.end(), p, p + sizeof v);
}

std::vector<Operation> Operations() {
  std::vector<Operation> ops;
  ops.push_back({"status", false, [](NrkCameraBlock* b, std::vector<uint8_t>& d) {
                   NrkStatus48 s;
                   NrkStatus60 t;
                   const NrkStatus rc = NrkGetStatus(b, &s, &t);
                   Append(d, s);
                   Append(d, t);
                   return rc;
                 }});
  ops.push_back({"config", false, [](NrkCameraBlock* b, std::vector<uint8_t>& d) {
                   char user[33] = {};
                   NrkClockConfig clock{};
                   clock.userName = user;
                   NrkCameraConfig config{};
                   const NrkStatus rc = NrkGetConfig(b, &clock, &config);
                   Append(d, config);
                   Append(d, user);
                   return rc;
                 }});
  ops.push_back({"available", false, [](NrkCameraBlock* b, std::vector<uint8_t>& d) {
                   char names[120];
                   const NrkStatus rc = NrkAlbumGetAvailable(b, names);
                   Append(d, names);
                   return rc;
                 }});
  ops.push_back({"albums", false, [](NrkCameraBlock* b, std::vector<uint8_t>& d) {
                   NrkAlbumEntry t[2];
                   const NrkStatus rc = NrkAlbumGetAllName(b, 0, t);
                   Append(d, t);
                   return rc;
                 }});
  // The name tables are sized from the status just before, as a caller sizes them.
  for (int memory : {0, 1})
    ops.push_back({memory ? "card names" : "names", false, [memory](NrkCameraBlock* b, std::vector<uint8_t>& d) {
                     NrkStatus48 s;
                     NrkStatus60 t;
                     NrkStatus rc = NrkGetStatus(b, &s, &t);
                     if (rc != NRK_OK) return rc;
                     d.assign(15 * static_cast<size_t>(memory ? s.picturesOnCard : s.picturesInMemory), 0);
                     return NrkAlbumGetPictureName(b, memory, -1, reinterpret_cast<char*>(d.data()));
                   }});
  ops.push_back({"info", false, [](NrkCameraBlock* b, std::vector<uint8_t>& d) {
                   ThumbnailInfo ti{};
                   ExtendedInfo e{};
                   const NrkStatus rc = NrkGetCameraPictInfo(b, 0, 1, 2, 0, &ti, &e);
                   Append(d, e);
                   Append(d, ti.nativeSize);
                   return rc;
                 }});
  ops.push_back({"thumbnail", false, [](NrkCameraBlock* b, std::vector<uint8_t>& d) {
                   std::vector<uint8_t> px(14400);
                   ThumbnailInfo ti{};
                   ti.thumbnail = px.data();
                   const NrkStatus rc = NrkGetCameraPictInfo(b, 0, 1, 2, 1, &ti, nullptr);
                   d = px;
                   return rc;
                 }});
  ops.push_back({"native", false, [](NrkCameraBlock* b, std::vector<uint8_t>& d) {
                   ThumbnailInfo ti{};
                   NrkStatus rc = NrkGetCameraPictInfo(b, 0, 0, 1, 0, &ti, nullptr);
                   if (rc != NRK_OK) return rc;
                   d.assign(static_cast<size_t>(ti.nativeSize), 0);
                   NrkBuffer nb{d.data(), ti.nativeSize, {0, 0}};
                   return NrkGetNativePicture(b, 0, 0, &ti, &nb, nullptr);
                 }});
  ops.push_back({"picture", false, [](NrkCameraBlock* b, std::vector<uint8_t>& d) {
                   NrkOutputWindow w{};
                   w.width = 320;
                   NrkSetOutputWindow(b, &w);
                   ThumbnailInfo ti{};
                   NrkStatus rc = NrkGetCameraPictInfo(b, 1, 1, 1, 0, &ti, nullptr);
                   if (rc != NRK_OK) return rc;
                   std::vector<uint8_t> raw(static_cast<size_t>(ti.rawSize));
                   d.assign(320 * 240 * 3, 0);
                   NrkBuffer rb{raw.data(), ti.rawSize, {0, 0}}, ob{d.data(), static_cast<int32_t>(d.size()), {0, 0}};
                   return NrkGetCameraPicture(b, 1, 1, &ti, &rb, &ob, nullptr);
                 }});
  ops.push_back({"set config", true, [](NrkCameraBlock* b, std::vector<uint8_t>&) {
                   NrkClockConfig clock{};
                   NrkCameraConfig config{};
                   NrkStatus rc = NrkGetConfig(b, &clock, &config);
                   if (rc != NRK_OK) return rc;
                   config.quality = config.quality == 2 ? 3 : 2;
                   return NrkSetConfig(b, nullptr, &config);
                 }});
  ops.push_back({"set active", true, [](NrkCameraBlock* b, std::vector<uint8_t>&) {
                   // The other of the first two available albums than the camera's active one.
                   const bool first = Snapshot(gDir).find("\nactive 1\n") != std::string::npos;
                   return NrkAlbumSetActive(b, first ? 2 : 1);
                 }});
  ops.push_back({"set available", true, [](NrkCameraBlock* b, std::vector<uint8_t>&) {
                   static int n = 0;
                   char names[120] = {};
                   std::snprintf(names, 15, "HOLIDAY");
                   std::snprintf(names + 15, 15, "PARTY");
                   std::snprintf(names + 30, 15, "ALBUM %d", ++n);
                   return NrkAlbumSetAvailable(b, names);
                 }});
  ops.push_back({"take", true, [](NrkCameraBlock* b, std::vector<uint8_t>&) {
                   ThumbnailInfo ti{};
                   return NrkTakePicture(b, 1, 0, &ti, nullptr);
                 }});
  ops.push_back({"delete", true, [](NrkCameraBlock* b, std::vector<uint8_t>&) {
                   NrkStatus48 s;
                   NrkStatus60 t;
                   const NrkStatus rc = NrkGetStatus(b, &s, &t);
                   if (rc != NRK_OK) return rc;
                   return NrkDeletePicture(b, 1, -1, s.picturesOnCard);
                 }});
  return ops;
}

struct FaultRow {
  const char* name;
  const char* faults;  // KEY=VALUE lines, as the emulator's control file takes them
  bool mustSucceed;    // a fault the driver rides out
  bool camera = false; // a condition of the camera, which shows in what it reports
};

// How many rounds the damaged-line rows run: a few by default, many in the long sweep.
int SweepRounds() {
  const char* n = std::getenv("NORRIK_FAULT_SWEEP_ROUNDS");
  return n ? std::max(1, std::atoi(n)) : 1;
}

class FaultMatrix : public DriverHostTest {};

TEST_F(FaultMatrix, EveryFaultAtEveryOperation) {
  gDir = dir;
  const std::vector<Operation> ops = Operations();
  const FaultRow rows[] = {
      {"none", "", true},
      {"no answer", "no_answer=1", false},
      {"pulled 1.5 s", "cut_after=0\ncut_ms=1500", false},
      {"pulled 20 s", "cut_after=0\ncut_ms=20000", false},
      {"2 replies lost", "drop_frames=2", true},
      {"3 replies damaged", "damage_frames=3", true},
      {"fragmented", "fragment=1", true},
      {"late 450 ms", "delay_ms=450", true},
      {"damage 1e-5", "damage_rate=0.00001", true},
      {"damage 8e-5", "damage_rate=0.00008", true},
      {"damage 1e-4", "damage_rate=0.0001", true},
      {"damage 1e-3", "damage_rate=0.001", false},
      {"flood", "flood_ms=2000", false},
      {"no card", "no_card=1", false, true},
      {"memory full", "memory_full=1", false, true},
      {"too many albums", "too_many_albums=1", false, true},
      {"flat battery", "flat_battery=1", false, true},
  };
  std::vector<std::vector<uint8_t>> reference(ops.size());
  std::printf("%-18s", "fault");
  for (const auto& op : ops) std::printf(" | %-13s", op.name);
  std::printf("\n");
  const int rounds = SweepRounds();
  int failedRiddenOut = 0;
  for (const FaultRow& row : rows) {
    const bool damage = std::strstr(row.faults, "damage_rate") != nullptr;
    for (int round = 0; round < (damage ? rounds : 1); ++round) {
      // Clean results to compare with; the changes of a row come after its reads.
      for (size_t i = 0; i < ops.size(); ++i) {
        reference[i].clear();
        if (!ops[i].changes) ASSERT_EQ(ops[i].run(&block, reference[i]), NRK_OK) << ops[i].name;
      }
      std::printf("%-18s", row.name);
      for (size_t i = 0; i < ops.size(); ++i) {
        const Operation& op = ops[i];
        tamber::LineFaults lf;
        camera->faults = {};
        const std::string kv = row.faults;
        for (size_t at = 0; at < kv.size();) {
          const size_t end = std::min(kv.find('\n', at), kv.size());
          ASSERT_TRUE(tamber::ApplyFault(kv.substr(at, end - at), lf, camera->faults)) << row.faults;
          at = end + 1;
        }
        lf.seed = static_cast<uint32_t>(1000 * round + i + 1);
        const std::string before = Snapshot(dir);
        line->SetFaults(lf);
        std::vector<uint8_t> data;
        const double start = line->microseconds;
        const NrkStatus rc = op.run(&block, data);
        const double ms = (line->microseconds - start) / 1000;
        line->SetFaults({});
        camera->faults = {};
        const std::string after = Snapshot(dir);
        std::printf(" | %5d %6.1fs", rc, ms / 1000);
        if (rc == NRK_OK && !op.changes && !row.camera) EXPECT_EQ(data, reference[i]) << row.name << " / " << op.name;
        if (rc == NRK_OK && op.changes) EXPECT_NE(after, before) << row.name << " / " << op.name;
        // A failed read never changes the camera; a failed change may have run
        // with only its answer lost (it then ran once).
        if (rc != NRK_OK && !op.changes) EXPECT_EQ(after, before) << row.name << " / " << op.name;
        if (row.mustSucceed && rc != NRK_OK) {
          ADD_FAILURE() << row.name << " / " << op.name << " gave " << rc;
          ++failedRiddenOut;
        }
        if (std::strcmp(row.name, "no answer") == 0) EXPECT_EQ(rc, NRK_ERR_NO_ANSWER) << op.name;
        EXPECT_LT(ms, 40000) << row.name << " / " << op.name;
        // The same session goes on once the fault is gone.
        line->microseconds += 25e6;
        NrkStatus48 s;
        NrkStatus60 t;
        EXPECT_EQ(NrkGetStatus(&block, &s, &t), NRK_OK) << "after " << row.name << " / " << op.name;
        if (!op.changes) {
          std::vector<uint8_t> again;
          EXPECT_EQ(op.run(&block, again), NRK_OK) << "again after " << row.name << " / " << op.name;
          EXPECT_EQ(again, reference[i]) << "again after " << row.name << " / " << op.name;
        }
      }
      std::printf("\n");
      // A take whose delete failed leaves one picture more: the next row starts as the first did.
      NrkStatus48 s;
      NrkStatus60 t;
      ASSERT_EQ(NrkGetStatus(&block, &s, &t), NRK_OK);
      for (int extra = s.picturesOnCard - 2; extra > 0; --extra)
        ASSERT_EQ(NrkDeletePicture(&block, 1, -1, 2 + extra), NRK_OK);
    }
  }
  EXPECT_EQ(failedRiddenOut, 0);
}

}  // namespace
