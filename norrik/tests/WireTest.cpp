// Host tests of what travels compressed and what the two ends agree on at
// hello: packed uncompressed pictures come back byte for byte on every kind of
// scene and any damage to them is an error, JPEG thumbnails keep their PSNR,
// older cameras and older drivers work with the newer other end and give the
// same pictures, a camera busy writing its memory is waited for but not for
// ever, and the piece size starts from what the line showed.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "HostFixture.h"
#include "Photographs.h"
#include "Thumbnails.h"
#include "common/ByteOrder.h"
#include "norrik/Norrik.h"
#include "norrik/driver/Driver.h"
#include "norrik/imaging/Imaging.h"
#include "norrik/protocol/Packed.h"
#include "norrik/zpt/PictureRecords.h"
#include "norrik/zpt/Zpt.h"

using namespace norrik::proto;
namespace img = norrik::imaging;
namespace zpt = norrik::zpt;
using hosttest::CameraFixture;
using hosttest::DriverHostTest;

namespace {

// Where scripts/setup puts a few real photographs; tests that use them say so
// and go on without where they are absent.
const char* kPhotoFolder = "/usr/share/backgrounds";

struct Scene {
  std::string name;
  img::Image image;
};

// Every kind of picture a camera may take: charts of several tints, smooth
// gradients with grain like a photograph, noise no predictor helps with, a
// flat field, odd sizes, and the installed photographs.
std::vector<Scene> Scenes(int width, int height) {
  std::vector<Scene> scenes;
  for (uint32_t seed : {1u, 4u, 7u}) {
    Scene s{"chart " + std::to_string(seed), {}};
    img::MakeScene(seed, width, height, s.image);
    scenes.push_back(std::move(s));
  }
  std::mt19937 rng(5);
  Scene grain{"gradient with grain", {}}, noise{"noise", {}}, flat{"flat", {}};
  for (Scene* s : {&grain, &noise, &flat}) {
    s->image.width = width;
    s->image.height = height;
    s->image.rgb.resize(static_cast<size_t>(width) * height * 3);
  }
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) {
        const size_t i = (static_cast<size_t>(y) * width + x) * 3 + c;
        grain.image.rgb[i] = static_cast<uint8_t>(std::clamp<int>((x * (c + 1) + y * 2) * 200 / (width + height) +
                                                                      static_cast<int>(rng() % 9) - 4, 0, 255));
        noise.image.rgb[i] = static_cast<uint8_t>(rng());
        flat.image.rgb[i] = 0x80;
      }
  scenes.push_back(std::move(grain));
  scenes.push_back(std::move(noise));
  scenes.push_back(std::move(flat));
  const auto photos = tamber::ListPhotographs(kPhotoFolder);
  for (size_t i = 0; i < photos.size() && i < 3; ++i) {
    Scene s{photos[i], {}};
    std::string error;
    if (tamber::LoadPhotograph(photos[i], width, height, s.image, error)) scenes.push_back(std::move(s));
  }
  if (photos.empty()) std::printf("no photographs in %s: charts and synthetic scenes only\n", kPhotoFolder);
  return scenes;
}

std::vector<uint8_t> RawZpt(const img::Image& image) {
  zpt::WriteRequest q;
  q.image = &image;
  q.attributes.quality = 0;
  q.attributes.whiteBalance = zpt::DefaultWhiteBalanceSets();
  std::vector<uint8_t> data;
  EXPECT_EQ(zpt::Write(q, data), zpt::Status::Ok);
  return data;
}

PackedRows RowsOf(const std::vector<uint8_t>& data) {
  zpt::Picture pic;
  EXPECT_EQ(zpt::Parse(data.data(), data.size(), pic), zpt::Status::Ok);
  return {static_cast<uint32_t>(pic.imageData - data.data()), static_cast<uint32_t>(pic.width) * 3,
          static_cast<uint32_t>(pic.height)};
}

bool AllZero(const std::vector<uint8_t>& v) {
  return std::all_of(v.begin(), v.end(), [](uint8_t b) { return b == 0; });
}

TEST(PackedPictures, RoundTripIsExactOnEveryScene) {
  for (const Scene& s : Scenes(1280, 960)) {
    const std::vector<uint8_t> data = RawZpt(s.image);
    std::vector<uint8_t> packed;
    ASSERT_TRUE(PackPicture(data.data(), data.size(), RowsOf(data), packed)) << s.name;
    EXPECT_LE(packed.size(), PackedBound(data.size())) << s.name;
    std::vector<uint8_t> back(data.size(), 0xEE);
    ASSERT_EQ(UnpackPicture(packed.data(), packed.size(), back.data(), back.size()), UnpackStatus::kOk) << s.name;
    EXPECT_TRUE(back == data) << s.name;
    std::printf("%-50s packed %7zu of %7zu bytes (%.2fx)\n", s.name.c_str(), packed.size(), data.size(),
                static_cast<double>(data.size()) / packed.size());
  }
  // Odd sizes, and data without rows.
  for (const auto& [w, h] : std::vector<std::pair<int, int>>{{16, 16}, {17, 33}, {1001, 17}}) {
    img::Image chart;
    img::MakeScene(3, w, h, chart);
    const std::vector<uint8_t> data = RawZpt(chart);
    for (const PackedRows& rows : {RowsOf(data), PackedRows{}}) {
      std::vector<uint8_t> packed, back(data.size());
      ASSERT_TRUE(PackPicture(data.data(), data.size(), rows, packed));
      ASSERT_EQ(UnpackPicture(packed.data(), packed.size(), back.data(), back.size()), UnpackStatus::kOk);
      EXPECT_TRUE(back == data) << w << " x " << h;
    }
  }
  // Rows that do not lie inside the data are refused.
  const std::vector<uint8_t> some(100, 1);
  std::vector<uint8_t> packed;
  EXPECT_FALSE(PackPicture(some.data(), some.size(), {10, 30, 4}, packed));
  EXPECT_FALSE(PackPicture(some.data(), some.size(), {0, 31, 1}, packed));
}

// Every byte changed, every cut and every other size gives an error, and the
// caller's buffer then holds zeros: never a picture other than the camera's.
// (A change deflate cannot see, in the lengths of codes the stream never
// uses, decodes to the very same bytes.)
TEST(PackedPictures, DamageAndOtherSizesAreErrorsThatLeaveNothing) {
  img::Image chart;
  img::MakeScene(2, 64, 48, chart);
  const std::vector<uint8_t> data = RawZpt(chart);
  std::vector<uint8_t> packed;
  ASSERT_TRUE(PackPicture(data.data(), data.size(), RowsOf(data), packed));
  std::vector<uint8_t> out(data.size());
  size_t unseen = 0;
  for (size_t i = 0; i < packed.size(); ++i) {
    for (uint8_t flip : {0x01, 0x80}) {
      std::vector<uint8_t> bad = packed;
      bad[i] ^= flip;
      if (UnpackPicture(bad.data(), bad.size(), out.data(), out.size()) == UnpackStatus::kOk) {
        EXPECT_TRUE(out == data) << "byte " << i;
        ++unseen;
      } else {
        EXPECT_TRUE(AllZero(out)) << "byte " << i;
      }
    }
  }
  EXPECT_LT(unseen, packed.size() / 50);
  for (size_t cut = 0; cut < packed.size(); cut += 7) {
    EXPECT_NE(UnpackPicture(packed.data(), cut, out.data(), out.size()), UnpackStatus::kOk) << "cut at " << cut;
    EXPECT_TRUE(AllZero(out));
  }
  // Data without rows that claims where its rows begin, past the end.
  std::vector<uint8_t> bytesOnly;
  ASSERT_TRUE(PackPicture(data.data(), data.size(), PackedRows{}, bytesOnly));
  bytesOnly[14] = 0x7F;
  EXPECT_EQ(UnpackPicture(bytesOnly.data(), bytesOnly.size(), out.data(), out.size()), UnpackStatus::kDamaged);
  std::vector<uint8_t> longer = packed;
  longer.push_back(0);
  EXPECT_EQ(UnpackPicture(longer.data(), longer.size(), out.data(), out.size()), UnpackStatus::kDamaged);
  std::vector<uint8_t> small(data.size() - 1), large(data.size() + 1);
  EXPECT_EQ(UnpackPicture(packed.data(), packed.size(), small.data(), small.size()), UnpackStatus::kWrongSize);
  EXPECT_EQ(UnpackPicture(packed.data(), packed.size(), large.data(), large.size()), UnpackStatus::kWrongSize);
  EXPECT_TRUE(AllZero(small) && AllZero(large));
}

// The fuzzer's seeds are sound inputs of the formats as they are, so that it
// starts from inside the decoders.
TEST(PackedPictures, TheFuzzersSeedsAreSound) {
  const auto read = [](const char* name) {
    std::ifstream in(std::string(TAMBER_WIRE_SEEDS) + "/" + name, std::ios::binary);
    std::vector<uint8_t> v((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(v.empty()) << name;
    if (!v.empty()) v.erase(v.begin());  // the decoder's selector
    return v;
  };
  const std::vector<uint8_t> packed = read("packed-rows");
  ASSERT_GE(packed.size(), kPackedHeaderSize);
  std::vector<uint8_t> out(byteorder::LoadLe16(packed.data() + 4));
  EXPECT_EQ(UnpackPicture(packed.data(), packed.size(), out.data(), out.size()), UnpackStatus::kOk);
  PictureRecord r;
  ASSERT_TRUE(DecodePictureRecord(read("record-jpeg"), r));
  img::Image thumb;
  EXPECT_EQ(img::DecodeJpeg(r.thumbnailJpeg.data(), r.thumbnailJpeg.size(), thumb), img::Status::Ok);
  EXPECT_EQ(thumb.width, 80);
  HelloReply h;
  ASSERT_TRUE(DecodeHelloReply(read("hello-capabilities"), h));
  EXPECT_TRUE(h.hasCapabilities);
  EXPECT_EQ(h.capabilities, kAllCapabilities);
}

TEST(JpegThumbnails, KeepTheirPsnrOnEveryScene) {
  for (const Scene& s : Scenes(1280, 960)) {
    img::Image thumb;
    ASSERT_EQ(img::Resize(s.image, zpt::kThumbWidth, zpt::kThumbHeight, thumb), img::Status::Ok);
    std::vector<uint8_t> jpeg;
    double psnr = 0;
    ASSERT_TRUE(tamber::EncodeThumbnailJpeg(thumb, jpeg, &psnr)) << s.name;
    img::Image decoded;
    ASSERT_EQ(img::DecodeJpeg(jpeg.data(), jpeg.size(), decoded), img::Status::Ok) << s.name;
    // What the driver decodes is what the camera measured.
    EXPECT_DOUBLE_EQ(tamber::Psnr(thumb, decoded), psnr) << s.name;
    EXPECT_GE(psnr, tamber::kThumbMinPsnr) << s.name;
    EXPECT_LT(jpeg.size(), zpt::kThumbBytes) << s.name;
    std::printf("%-50s thumbnail %5zu bytes, %.1f dB\n", s.name.c_str(), jpeg.size(), psnr);
  }
}

// The native data a picture's file holds, and its raw thumbnail.
struct Stored {
  std::vector<uint8_t> data;
  img::Image thumbnail;
};
Stored StoredPicture(const std::string& dir, const tamber::StoredPicture& p) {
  Stored s;
  std::ifstream in(dir + "/state/pictures/" + p.file, std::ios::binary);
  s.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  zpt::Picture pic;
  EXPECT_EQ(zpt::Parse(s.data.data(), s.data.size(), pic), zpt::Status::Ok);
  s.thumbnail = pic.thumbnail;
  return s;
}

// Thumbnail buffers are bottom-up BGR rows; back to top-down RGB.
img::Image FromThumbnailBuffer(const std::vector<uint8_t>& buffer) {
  img::Image out;
  out.width = NRK_THUMB_WIDTH;
  out.height = NRK_THUMB_HEIGHT;
  out.rgb.resize(buffer.size());
  const size_t row = NRK_THUMB_WIDTH * 3;
  for (int y = 0; y < NRK_THUMB_HEIGHT; ++y)
    for (int x = 0; x < NRK_THUMB_WIDTH; ++x)
      for (int c = 0; c < 3; ++c)
        out.rgb[y * row + x * 3 + c] = buffer[(NRK_THUMB_HEIGHT - 1 - y) * row + x * 3 + (2 - c)];
  return out;
}

class Capabilities : public CameraFixture {
 protected:
  void TearDown() override {
    norrik::SetOfferedCapabilities(kAllCapabilities);
    norrik::SetChannelOpener(nullptr);
    CameraFixture::TearDown();
  }
};

// The hello of each end with and without the capability word.
TEST_F(Capabilities, AreAgreedOnlyWhenBothEndsKnowThem) {
  struct Case {
    uint32_t offer, camera;
    bool replyHasWord;
    uint32_t agreed;
    bool strict = false;
  } cases[] = {
      {kAllCapabilities, 0, false, 0, true},                            // an older camera that refuses a longer hello
      {kAllCapabilities, kAllCapabilities, true, kAllCapabilities},
      {kAllCapabilities, 0, false, 0},                                  // an older camera
      {0, kAllCapabilities, false, 0},                                  // an older driver
      {kCapKeepAlive, kAllCapabilities, true, kCapKeepAlive},           // only what was offered
      {kAllCapabilities | 0x100, kCapJpegThumbnails, true, kCapJpegThumbnails},  // bits one end does not know
  };
  for (const Case& c : cases) {
    camera->faults.capabilities = c.camera;
    camera->faults.strictHello = c.strict;
    Link link(*line);
    link.set_offer(c.offer);
    HelloReply hello;
    ASSERT_EQ(link.Open(115200, hello), kLinkOk);
    EXPECT_EQ(hello.hasCapabilities, c.replyHasWord) << c.offer << " " << c.camera;
    EXPECT_EQ(link.capabilities(), c.agreed) << c.offer << " " << c.camera;
    EXPECT_EQ(camera->agreed(), c.agreed);
    // The first protocol's hello reply, byte for byte, for an older end.
    if (!c.replyHasWord) EXPECT_EQ(EncodeHelloReply(hello).size(), 4u + 2 + 2 + 2 + 33);
  }
}

// Old camera with the new driver, new camera with an old driver, and both new:
// the same native bytes for uncompressed and JPEG pictures, thumbnails exact or
// within the JPEG's PSNR, and the new path moves fewer bytes.
TEST_F(Capabilities, OldAndNewEndsGiveTheSamePictures) {
  hosttest::gLine = line.get();
  norrik::SetChannelOpener(&hosttest::OpenLoopback);
  struct Case {
    const char* ends;
    uint32_t offer, camera;
  } cases[] = {{"both new", kAllCapabilities, kAllCapabilities},
               {"older camera", kAllCapabilities, 0},
               {"older driver", 0, kAllCapabilities}};
  uint64_t wire[3][2] = {};
  for (int i = 0; i < 3; ++i) {
    const Case& c = cases[i];
    // Each case from a line the driver knows nothing of, whatever ran before
    // in this process: the piece size it draws from the port's history would
    // otherwise change the bytes the cases compare.
    norrik::ForgetLines();
    norrik::SetOfferedCapabilities(c.offer);
    camera->faults.capabilities = c.camera;
    NrkDriverBlock driver{};
    int16_t version = NRK_VERSION;
    ASSERT_EQ(NrkOpenDriver(&version, &driver), NRK_OK);
    NrkCameraBlock block{};
    block.driver = &driver;
    block.port = 1;
    block.mode = NRK_MODE_CAMERA;
    block.speed = 2304;
    ASSERT_EQ(NrkOpenCamera(&block), NRK_OK) << c.ends;
    if (i == 0) {
      // An uncompressed picture beside the first six.
      NrkCameraConfig config{};
      NrkClockConfig clock{};
      ASSERT_EQ(NrkGetConfig(&block, &clock, &config), NRK_OK);
      config.quality = 0;
      ASSERT_EQ(NrkSetConfig(&block, nullptr, &config), NRK_OK);
      ThumbnailInfo taken{};
      ASSERT_EQ(NrkTakePicture(&block, 0, 0, &taken, nullptr), NRK_OK);
    }
    const auto& pictures = camera->memory(0).pictures;
    const int raw = static_cast<int>(pictures.size());  // the uncompressed one, last across the memory
    for (int n : {1, raw}) {
      const Stored truth = StoredPicture(dir, pictures[static_cast<size_t>(n - 1)]);
      std::vector<uint8_t> thumb(NRK_THUMB_WIDTH * NRK_THUMB_HEIGHT * 3, 0);
      ThumbnailInfo ti{};
      ti.thumbnail = thumb.data();
      const uint64_t before = line->lineBytes;
      ASSERT_EQ(NrkGetCameraPictInfo(&block, 0, -1, n, 1, &ti, nullptr), NRK_OK) << c.ends;
      if (n == raw) wire[i][0] = line->lineBytes - before;
      // The raw thumbnail with the session's processing, as the driver gives it from the file.
      std::vector<uint8_t> expected(thumb.size(), 0);
      ThumbnailInfo fromFile{};
      fromFile.thumbnail = expected.data();
      NrkBuffer file{const_cast<uint8_t*>(truth.data.data()), static_cast<int32_t>(truth.data.size()), {0, 0}};
      ASSERT_EQ(NrkGetNativePictInfo(&block, &file, 1, &fromFile, nullptr), NRK_OK);
      const double psnr = tamber::Psnr(FromThumbnailBuffer(expected), FromThumbnailBuffer(thumb));
      if (i == 0)
        EXPECT_GE(psnr, tamber::kThumbMinPsnr) << c.ends;
      else
        EXPECT_TRUE(thumb == expected) << c.ends << ": the raw thumbnail, exactly";
      std::vector<uint8_t> data(static_cast<size_t>(ti.nativeSize), 0);
      NrkBuffer nb{data.data(), ti.nativeSize, {0, 0}};
      const uint64_t start = line->lineBytes;
      ASSERT_EQ(NrkGetNativePicture(&block, 0, -1, &ti, &nb, nullptr), NRK_OK) << c.ends << " picture " << n;
      if (n == raw) wire[i][1] = line->lineBytes - start;
      EXPECT_TRUE(data == truth.data) << c.ends << " picture " << n;
    }
    ASSERT_EQ(NrkCloseDriver(&driver), NRK_OK);
  }
  for (int i = 1; i < 3; ++i) {
    EXPECT_EQ(wire[i][0], wire[1][0]) << "older ends move the same bytes";
    EXPECT_LT(wire[0][0] * 4, wire[i][0]) << "a JPEG thumbnail";
    EXPECT_LT(wire[0][1] * 3, wire[i][1] * 2) << "a packed chart";
  }
}

class KeepAlive : public DriverHostTest {};

// A slow write to the camera's memory: the keep-alives hold the driver, which
// neither resends nor gives up, and the call takes the camera's time.
TEST_F(KeepAlive, ASlowMemoryIsWaitedForAndNotAskedAgain) {
  camera->faults.busyMs = 3000;
  const double start = line->microseconds;
  const uint64_t keepAlives = line->keepAlives;
  EXPECT_EQ(NrkAlbumSetActive(&block, 1), NRK_OK);
  const double seconds = (line->microseconds - start) / 1e6;
  EXPECT_GT(line->keepAlives - keepAlives, 15u);
  EXPECT_GE(seconds, 3.0);
  EXPECT_LT(seconds, 3.2);
  EXPECT_EQ(line->repeats(), 0u) << "asked again";
  // With damage on the line, a damaged keep-alive still counts as one.
  tamber::LineFaults f;
  f.damageRate = 0.02;
  line->SetFaults(f);
  EXPECT_EQ(NrkAlbumSetActive(&block, 2), NRK_OK);
}

// An older camera says nothing while it works: the driver asks again, as it
// always has, and the repeat is answered without running twice.
TEST_F(KeepAlive, AnOlderCameraIsAskedAgainAsBefore) {
  camera->faults.capabilities = 0;
  ASSERT_EQ(NrkOpenCamera(&block), NRK_OK);
  camera->faults.busyMs = 700;  // longer than the command's time-out
  const uint64_t keepAlives = line->keepAlives;
  EXPECT_EQ(NrkAlbumSetActive(&block, 1), NRK_OK);
  EXPECT_EQ(line->keepAlives, keepAlives);
  EXPECT_GT(line->repeats(), 0u);
}

// A camera that says it is working for ever holds the driver for a bounded
// time only, then the call fails with the line-fault code.
TEST_F(KeepAlive, ACameraBusyForEverIsGivenUpOn) {
  camera->faults.busyMs = 1 << 30;
  const double start = line->microseconds;
  EXPECT_EQ(NrkAlbumSetActive(&block, 1), NRK_ERR_NO_ANSWER);
  const double seconds = (line->microseconds - start) / 1e6;
  EXPECT_GT(seconds, 30.0);
  EXPECT_LT(seconds, 32.0);
}

// The pieces of a session's first picture start from what the line showed:
// from the port's previous session where there was one, else from a middling
// guess, and follow the line within the first picture.
TEST_F(Capabilities, PiecesStartFromWhatTheLineShowed) {
  hosttest::gLine = line.get();
  norrik::SetChannelOpener(&hosttest::OpenLoopback);
  norrik::ForgetLines();
  NrkDriverBlock driver{};
  int16_t version = NRK_VERSION;
  ASSERT_EQ(NrkOpenDriver(&version, &driver), NRK_OK);
  NrkCameraBlock block{};
  block.driver = &driver;
  block.mode = NRK_MODE_CAMERA;
  block.speed = 1152;
  struct Pieces {
    uint16_t first, last;
  };
  // One session on a port: the first picture fetched whole.
  const auto session = [&](int port) {
    block.port = port;
    Pieces p{};
    EXPECT_EQ(NrkOpenCamera(&block), NRK_OK);
    ThumbnailInfo ti{};
    EXPECT_EQ(NrkGetCameraPictInfo(&block, 0, 0, 1, 0, &ti, nullptr), NRK_OK);
    std::vector<uint8_t> data(static_cast<size_t>(ti.nativeSize));
    NrkBuffer nb{data.data(), ti.nativeSize, {0, 0}};
    EXPECT_EQ(NrkGetNativePicture(&block, 0, 0, &ti, &nb, nullptr), NRK_OK);
    p.first = camera->firstPiece();
    p.last = camera->lastPiece();
    EXPECT_EQ(NrkCloseCamera(&block), NRK_OK);
    return p;
  };
  tamber::LineFaults noisy;
  noisy.damageRate = 8e-5;
  noisy.seed = 3;
  line->SetFaults(noisy);
  // A port the driver knows nothing of: neither the clean line's 4096 nor a noisy one's.
  const Pieces fresh = session(2);
  EXPECT_EQ(fresh.first, 1024);
  EXPECT_GE(fresh.last, 256);
  EXPECT_LE(fresh.last, 640) << "followed the noisy line";
  // The next session on the port starts where the last one ended.
  const Pieces again = session(2);
  EXPECT_GE(again.first, 256);
  EXPECT_LE(again.first, 640);
  // A clean line on another port grows its pieces.
  line->SetFaults(tamber::LineFaults{});
  const Pieces clean = session(3);
  EXPECT_EQ(clean.first, 1024);
  EXPECT_GE(clean.last, 2048);
  ASSERT_EQ(NrkCloseDriver(&driver), NRK_OK);
}

}  // namespace
