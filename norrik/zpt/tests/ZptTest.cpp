// Host tests of the ZPT files: round trips of the three camera types, the
// older-file classification, and damaged, truncated and foreign input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "common/ByteOrder.h"
#include "norrik/zpt/Zpt.h"

namespace norrik::zpt {
namespace {

using imaging::Image;

Attributes SampleAttributes(int quality) {
  Attributes a;
  a.taken = {2026, 12, 18, 9, 41, 7};
  a.flash = true;
  a.quality = quality;
  a.exposureMicroseconds = 16667;
  a.apertureTenths = 28;
  a.whiteBalance = DefaultWhiteBalanceSets();
  a.whiteBalance.asShot = {1.05, 1.0, 1.2};
  a.name = "TAMB0042";
  return a;
}

// A ZPT file of the given type and quality holding `scene`.
std::vector<uint8_t> FileOf(const Image& scene, int type, int quality) {
  WriteRequest q;
  q.cameraType = type;
  q.image = &scene;
  q.attributes = SampleAttributes(quality);
  std::vector<uint8_t> file;
  EXPECT_EQ(Write(q, file), Status::Ok) << type << "/" << quality;
  return file;
}

std::vector<uint8_t> MakeFile(int type, int quality, int width = 160, int height = 120,
                              uint32_t seed = 11) {
  Image scene;
  EXPECT_EQ(imaging::MakeScene(seed, width, height, scene), imaging::Status::Ok);
  return FileOf(scene, type, quality);
}

double MeanError(const Image& a, const Image& b) {
  double e = 0;
  for (size_t i = 0; i < a.rgb.size(); ++i) e += std::abs(a.rgb[i] - b.rgb[i]);
  return e / a.rgb.size();
}

// Position of a tag's 12-byte entry in the directory at dirOffset.
size_t EntryOf(const std::vector<uint8_t>& f, bool little, size_t dirOffset, uint16_t tag) {
  auto u16 = [&](size_t at) { return byteorder::Load16(&f[at], little); };
  const uint16_t n = u16(dirOffset);
  for (size_t i = 0; i < n; ++i) {
    const size_t at = dirOffset + 2 + i * 12;
    if (u16(at) == tag) return at;
  }
  ADD_FAILURE() << "no tag " << tag;
  return 0;
}

void Put16(std::vector<uint8_t>& f, size_t at, uint16_t v, bool little) { byteorder::Store16(&f[at], v, little); }
void Put32(std::vector<uint8_t>& f, size_t at, uint32_t v, bool little) { byteorder::Store32(&f[at], v, little); }
uint32_t Get32(const std::vector<uint8_t>& f, size_t at, bool little) { return byteorder::Load32(&f[at], little); }

TEST(ZptRoundTrip, EveryTypeAndQuality) {
  struct Case { int type, quality; ImageCoding coding; int thumbW, thumbH; double maxError; };
  const Case cases[] = {
      {kCameraTamber, 0, ImageCoding::Raw, 80, 60, 0.0},
      // Mean error per channel value; the sharp edges of the chart at this
      // small size are the hardest case for chroma subsampling.
      {kCameraTamber, 1, ImageCoding::Jpeg, 80, 60, 4.5},
      {kCameraTamber, 2, ImageCoding::Jpeg, 80, 60, 6.0},
      {kCameraTamber, 3, ImageCoding::Jpeg, 80, 60, 8.0},
      {kCameraWendle, 0, ImageCoding::Jpeg, 96, 64, 5.5},
      {kCameraWendle, 2, ImageCoding::Jpeg, 96, 64, 8.0},
      {kCameraBrask, 0, ImageCoding::Jpeg, 96, 64, 5.5},
      {kCameraBrask, 1, ImageCoding::Jpeg, 96, 64, 10.0},
  };
  Image scene;
  ASSERT_EQ(imaging::MakeScene(11, 160, 120, scene), imaging::Status::Ok);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " quality " << c.quality);
    const std::vector<uint8_t> file = MakeFile(c.type, c.quality);
    int type = 0;
    ASSERT_EQ(ReadCameraType(file.data(), file.size(), type), Status::Ok);
    EXPECT_EQ(type, c.type);
    Picture p;
    ASSERT_EQ(Parse(file.data(), file.size(), p), Status::Ok);
    EXPECT_EQ(p.cameraType, c.type);
    EXPECT_EQ(p.width, 160);
    EXPECT_EQ(p.height, 120);
    EXPECT_EQ(p.coding, c.coding);
    EXPECT_EQ(p.thumbnail.width, c.thumbW);
    EXPECT_EQ(p.thumbnail.height, c.thumbH);
    const Attributes want = SampleAttributes(c.quality);
    const Attributes& a = p.attributes;
    EXPECT_EQ(a.quality, c.quality);
    EXPECT_EQ(a.taken.year, 2026);
    EXPECT_EQ(a.taken.month, 12);
    EXPECT_EQ(a.taken.day, 18);
    EXPECT_EQ(a.taken.hour, 9);
    EXPECT_EQ(a.taken.minute, 41);
    EXPECT_EQ(a.taken.second, 7);
    EXPECT_TRUE(a.flash);
    EXPECT_EQ(a.exposureMicroseconds, 16667u);
    EXPECT_EQ(a.apertureTenths, 28);
    EXPECT_EQ(a.name, "TAMB0042");
    if (c.type == kCameraBrask) {
      // Type 100 carries no factor sets: neutral ones are reported.
      EXPECT_EQ(a.whiteBalance.tungsten.blue, 1.0);
    } else {
      EXPECT_EQ(a.whiteBalance.asShot.blue, want.whiteBalance.asShot.blue);
      EXPECT_EQ(a.whiteBalance.tungsten.red, want.whiteBalance.tungsten.red);
      EXPECT_EQ(a.whiteBalance.fluorescent.blue, want.whiteBalance.fluorescent.blue);
    }
    Image thumb;
    ASSERT_EQ(imaging::Resize(scene, c.thumbW, c.thumbH, thumb), imaging::Status::Ok);
    EXPECT_EQ(p.thumbnail.rgb, thumb.rgb);
    Image decoded;
    ASSERT_EQ(DecodeImage(p, decoded), Status::Ok);
    EXPECT_LE(MeanError(decoded, scene), c.maxError);
  }
}

TEST(ZptRoundTrip, GivenThumbnailIsKeptAsItIs) {
  Image scene, thumb;
  ASSERT_EQ(imaging::MakeScene(2, 64, 48, scene), imaging::Status::Ok);
  ASSERT_EQ(imaging::MakeImage(96, 64, thumb), imaging::Status::Ok);
  for (size_t i = 0; i < thumb.rgb.size(); ++i) thumb.rgb[i] = uint8_t(i * 7);
  WriteRequest q;
  q.cameraType = kCameraWendle;
  q.image = &scene;
  q.thumbnail = &thumb;
  q.attributes = SampleAttributes(1);
  std::vector<uint8_t> file;
  ASSERT_EQ(Write(q, file), Status::Ok);
  Picture p;
  ASSERT_EQ(Parse(file.data(), file.size(), p), Status::Ok);
  EXPECT_EQ(p.thumbnail.rgb, thumb.rgb);
}

TEST(ZptWrite, RequestsOutOfRangeAreRefused) {
  Image scene, small, wrongThumb;
  ASSERT_EQ(imaging::MakeScene(1, 64, 48, scene), imaging::Status::Ok);
  ASSERT_EQ(imaging::MakeImage(8, 8, small), imaging::Status::Ok);
  ASSERT_EQ(imaging::MakeImage(80, 60, wrongThumb), imaging::Status::Ok);
  struct Case { const char* what; int type; const Image* image; int quality; void (*change)(WriteRequest&); };
  const Case cases[] = {
      {"no image", kCameraTamber, nullptr, 1, nullptr},
      {"image 8 x 8", kCameraTamber, &small, 1, nullptr},
      {"camera type 102", 102, &scene, 1, nullptr},
      {"type 104 quality 4", kCameraTamber, &scene, 4, nullptr},
      {"type 101 quality 3", kCameraWendle, &scene, 3, nullptr},
      {"type 100 quality 2", kCameraBrask, &scene, 2, nullptr},
      {"name of 17 characters", kCameraTamber, &scene, 1, [](WriteRequest& q) { q.attributes.name = "ABCDEFGHIJKLMNOPQ"; }},
      {"month 13", kCameraTamber, &scene, 1, [](WriteRequest& q) { q.attributes.taken.month = 13; }},
      {"factor 0", kCameraTamber, &scene, 1, [](WriteRequest& q) { q.attributes.whiteBalance.daylight.red = 0; }},
      {"thumbnail 80 x 60 for type 100", kCameraBrask, &scene, 0, nullptr},
  };
  for (const Case& c : cases) {
    WriteRequest q;
    q.cameraType = c.type;
    q.image = c.image;
    q.attributes = SampleAttributes(c.quality);
    if (std::strcmp(c.what, "thumbnail 80 x 60 for type 100") == 0) q.thumbnail = &wrongThumb;
    if (c.change) c.change(q);
    std::vector<uint8_t> out = {1, 2, 3};
    EXPECT_EQ(Write(q, out), Status::InvalidArgument) << c.what;
    EXPECT_EQ(out.size(), 3u) << c.what;
  }
}

TEST(ZptClassify, MarkersOfOlderFiles) {
  // Our type 100 files carry the mode marker where the classification looks.
  const std::vector<uint8_t> fine = MakeFile(kCameraBrask, 0);
  EXPECT_EQ(ClassifyOlder(fine.data(), fine.size()), 0);
  const std::vector<uint8_t> economy = MakeFile(kCameraBrask, 1);
  EXPECT_EQ(ClassifyOlder(economy.data(), economy.size()), 1);
  // Type 101: the sub-directory's tag 273 leads to the JPEG stream, which
  // carries no marker, so the file size decides.
  const std::vector<uint8_t> wendle = MakeFile(kCameraWendle, 0);
  ASSERT_LT(wendle.size(), 60000u);
  EXPECT_EQ(ClassifyOlder(wendle.data(), wendle.size()), 1);
  const std::vector<uint8_t> bigWendle = MakeFile(kCameraWendle, 0, 1280, 960);
  ASSERT_GE(bigWendle.size(), 60000u);
  EXPECT_EQ(ClassifyOlder(bigWendle.data(), bigWendle.size()), 0);

  // Hand-made files: a big-endian directory at 8 and whatever lies at 1152.
  auto file = [](size_t size, uint8_t a, uint8_t b) {
    std::vector<uint8_t> f(size, 0);
    f[0] = 'M', f[1] = 'M', f[3] = 42, f[7] = 8;
    f[9] = 1;                   // one entry
    f[10] = 0x01, f[11] = 0x00;  // tag 256
    f[13] = 3, f[17] = 1;        // SHORT, count 1
    f[18] = 0x01, f[19] = 0x40;  // value 320 in the upper half
    f[1152] = a, f[1153] = b;
    return f;
  };
  struct Case { const char* what; std::vector<uint8_t> bytes; int want; };
  std::vector<Case> cases = {
      {"fine marker at 1152", file(5000, 0x51, 0x45), 0},
      {"economy marker at 1152", file(70000, 0x1C, 0x71), 1},
      {"no marker, small file", file(59999, 0xFF, 0xD8), 1},
      {"no marker, large file", file(60000, 0xFF, 0xD8), 0},
      {"too short for the offset", std::vector<uint8_t>(100, 0), 1},
  };
  {
    // Tag 256 with value 0 switches to little-endian: the next entry, a
    // little-endian tag 330, leads to a sub-directory whose tag 273 points at
    // an economy marker at 4000.
    std::vector<uint8_t> f = file(80000, 0x51, 0x45);
    f[9] = 2;
    f[18] = 0, f[19] = 0;                                  // tag 256 value 0
    const uint8_t entry330[12] = {0x4A, 0x01, 4, 0, 1, 0, 0, 0, 0x00, 0x08, 0, 0};  // sub at 2048
    std::memcpy(&f[22], entry330, 12);
    const uint8_t sub[14] = {1, 0, 0x11, 0x01, 4, 0, 1, 0, 0, 0, 0xA0, 0x0F, 0, 0};  // 273 -> 4000
    std::memcpy(&f[2048], sub, 14);
    f[4000] = 0x1C, f[4001] = 0x71;
    cases.push_back({"little-endian switch", f, 1});
  }
  {
    // A sub-directory offset outside the file falls back to 1152.
    std::vector<uint8_t> f = file(70000, 0x51, 0x45);
    f[9] = 2;
    const uint8_t entry330[12] = {0x01, 0x4A, 0, 4, 0, 0, 0, 1, 0, 0, 0x10, 0x00};  // sub at 4096
    std::memcpy(&f[22], entry330, 12);
    const uint8_t sub[14] = {0, 1, 0x01, 0x11, 0, 4, 0, 0, 0, 1, 0x7F, 0, 0, 0};  // 273 -> far outside
    std::memcpy(&f[4096], sub, 14);
    cases.push_back({"strip offset outside the file", f, 0});
  }
  for (const Case& c : cases) EXPECT_EQ(ClassifyOlder(c.bytes.data(), c.bytes.size()), c.want) << c.what;
}

TEST(ZptReader, ForeignAndUnknownFiles) {
  const std::vector<uint8_t> tamber = MakeFile(kCameraTamber, 1);
  auto with = [&](size_t at, std::initializer_list<uint8_t> bytes) {
    std::vector<uint8_t> f = tamber;
    std::copy(bytes.begin(), bytes.end(), f.begin() + at);
    return f;
  };
  std::vector<uint8_t> otherMaker = MakeFile(kCameraWendle, 0);
  {
    // Rename the maker: "Wendle" becomes "Wendel".
    const size_t at = EntryOf(otherMaker, false, 8, 271);
    const uint32_t text = Get32(otherMaker, at + 8, false);
    otherMaker[text + 4] = 'e', otherMaker[text + 5] = 'l';
  }
  struct Case { const char* what; std::vector<uint8_t> bytes; Status want; };
  const Case cases[] = {
      {"empty", {}, Status::Foreign},
      {"three bytes of our header", {'I', 'I', 42}, Status::Truncated},
      {"Windows bitmap", {'B', 'M', 0x36, 0, 0, 0, 0, 0, 0, 0, 0x36, 0, 0, 0, 40, 0}, Status::Foreign},
      {"PNG", {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13}, Status::Foreign},
      {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '\n'}, Status::Foreign},
      {"little-endian TIFF", with(8, {'T', 'I', 'F', 'F'}), Status::Foreign},
      {"big-endian TIFF of another maker", otherMaker, Status::Foreign},
      {"camera type 105", with(12, {105, 0}), Status::UnknownCamera},
      {"format version 2", with(14, {2, 0}), Status::Damaged},
  };
  for (const Case& c : cases) {
    Picture p;
    int type = -1;
    EXPECT_EQ(Parse(c.bytes.data(), c.bytes.size(), p), c.want) << c.what;
    EXPECT_EQ(ReadCameraType(c.bytes.data(), c.bytes.size(), type), c.want) << c.what;
    EXPECT_EQ(type, -1) << c.what;
  }
}

TEST(ZptReader, EveryTruncationIsReported) {
  for (auto [type, quality] : {std::pair{kCameraTamber, 0}, {kCameraTamber, 2}, {kCameraWendle, 1}, {kCameraBrask, 0}}) {
    const std::vector<uint8_t> file = MakeFile(type, quality, 64, 48);
    const size_t step = file.size() / 300 + 1;
    for (size_t n = 1; n < file.size(); n += (n + 64 >= file.size() ? 1 : step)) {
      // A copy of exactly n bytes, so that the sanitizer sees any read beyond.
      const std::vector<uint8_t> cut(file.begin(), file.begin() + n);
      Picture p;
      ASSERT_EQ(Parse(cut.data(), cut.size(), p), Status::Truncated) << "type " << type << " cut at " << n;
    }
  }
}

TEST(ZptReader, DamagedFieldsOfType104) {
  const std::vector<uint8_t> good = MakeFile(kCameraTamber, 2);
  using Lookup = size_t (*)(std::vector<uint8_t>&, uint16_t);
  struct Case { const char* what; void (*change)(std::vector<uint8_t>&, Lookup); Status want; };
  // The value field of a tag in the directory at 16.
  const Lookup field = [](std::vector<uint8_t>& f, uint16_t tag) { return EntryOf(f, true, 16, tag) + 8; };
  const Case cases[] = {
      {"thumbnail 81 wide", [](auto& f, auto at) { Put16(f, at(f, 50001), 81, true); }, Status::Damaged},
      {"thumbnail byte count", [](auto& f, auto at) { Put32(f, at(f, 50002), 14399, true); }, Status::Damaged},
      {"quality 0 with JPEG data", [](auto& f, auto at) { Put16(f, at(f, 50011), 0, true); }, Status::Damaged},
      {"compression 5", [](auto& f, auto at) { Put16(f, at(f, 259), 5, true); }, Status::Damaged},
      {"width 0", [](auto& f, auto at) { Put32(f, at(f, 256), 0, true); }, Status::Damaged},
      {"width 5000", [](auto& f, auto at) { Put32(f, at(f, 256), 5000, true); }, Status::Damaged},
      {"width differs from the JPEG stream", [](auto& f, auto at) { Put32(f, at(f, 256), 159, true); }, Status::BadImage},
      {"image offset beyond the end", [](auto& f, auto at) { Put32(f, at(f, 273), 0x7FFFFFF0, true); }, Status::Truncated},
      {"image byte count wraps", [](auto& f, auto at) { Put32(f, at(f, 279), 0xFFFFFFFF, true); }, Status::Truncated},
      {"image not a JPEG stream", [](auto& f, auto at) { const uint32_t o = Get32(f, at(f, 273), true); f[o] = 0; }, Status::BadImage},
      {"factor not a number", [](auto& f, auto at) { const uint32_t o = Get32(f, at(f, 50014), true); std::memset(&f[o], 0xFF, 8); }, Status::Damaged},
      {"month 13", [](auto& f, auto at) { const uint32_t o = Get32(f, at(f, 306), true); f[o + 5] = '1', f[o + 6] = '3'; }, Status::Damaged},
      {"date without its NUL", [](auto& f, auto at) { const uint32_t o = Get32(f, at(f, 306), true); f[o + 19] = '0'; }, Status::Damaged},
      {"directory of 0 entries", [](auto& f, auto) { Put16(f, 16, 0, true); }, Status::Damaged},
      {"directory of 1000 entries", [](auto& f, auto) { Put16(f, 16, 1000, true); }, Status::Damaged},
      {"directory offset beyond the end", [](auto& f, auto) { Put32(f, 4, 0x10000000, true); }, Status::Truncated},
      {"tags out of order", [](auto& f, auto) { std::swap_ranges(&f[18], &f[30], &f[30]); }, Status::Damaged},
      {"value count huge", [](auto& f, auto at) { Put32(f, at(f, 306) - 4, 0x40000000, true); }, Status::Damaged},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> f = good;
    c.change(f, field);
    Picture p;
    EXPECT_EQ(Parse(f.data(), f.size(), p), c.want) << c.what;
  }
}

TEST(ZptReader, DamagedOlderFiles) {
  struct Case { const char* what; int type; void (*change)(std::vector<uint8_t>&); Status want; };
  const Case cases[] = {
      {"100: unknown mode marker", kCameraBrask, [](auto& f) { f[1152] = 0x12; }, Status::Damaged},
      {"100: compression 1", kCameraBrask, [](auto& f) { Put16(f, EntryOf(f, false, 8, 259) + 8, 1, false); }, Status::Damaged},
      {"100: thumbnail 80 wide", kCameraBrask, [](auto& f) { Put16(f, EntryOf(f, false, 8, 50001) + 8, 80, false); }, Status::Damaged},
      {"101: no sub-directory", kCameraWendle, [](auto& f) { Put16(f, EntryOf(f, false, 8, 330), 331, false); }, Status::Damaged},
      {"101: sub-directory outside", kCameraWendle, [](auto& f) { Put32(f, EntryOf(f, false, 8, 330) + 8, 0x00FFFFFF, false); }, Status::Truncated},
      {"101: sub-directory is the first one", kCameraWendle, [](auto& f) { Put32(f, EntryOf(f, false, 8, 330) + 8, 8, false); }, Status::Damaged},
      {"101: quality 3", kCameraWendle, [](auto& f) { Put16(f, EntryOf(f, false, 8, 50011) + 8, 3, false); }, Status::Damaged},
      {"101: thumbnail 64 high missing bytes", kCameraWendle, [](auto& f) { Put32(f, EntryOf(f, false, 8, 279) + 8, 100, false); }, Status::Damaged},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> f = MakeFile(c.type, 0);
    c.change(f);
    Picture p;
    EXPECT_EQ(Parse(f.data(), f.size(), p), c.want) << c.what;
  }
}

TEST(ZptReader, CutImageStreamFailsOnlyAtDecoding) {
  // The container is consistent but holds only the first half of the JPEG
  // stream: parsing succeeds, decoding reports the damage.
  struct Case { int type; bool little; bool inSubDirectory; };
  for (const Case& c : {Case{kCameraTamber, true, false}, Case{kCameraWendle, false, true},
                        Case{kCameraBrask, false, false}}) {
    std::vector<uint8_t> f = MakeFile(c.type, 1, 160, 120);
    size_t dir = c.little ? 16 : 8;
    if (c.inSubDirectory) dir = Get32(f, EntryOf(f, c.little, dir, 330) + 8, c.little);
    const size_t bytesField = EntryOf(f, c.little, dir, 279) + 8;
    Put32(f, bytesField, Get32(f, bytesField, c.little) / 2, c.little);
    Picture p;
    ASSERT_EQ(Parse(f.data(), f.size(), p), Status::Ok) << c.type;
    Image out;
    EXPECT_EQ(DecodeImage(p, out), Status::BadImage) << c.type;
    EXPECT_EQ(out.width, 0) << c.type;
  }
}

// The per-pixel loops of one path while it lives, then the processor's best.
struct LoopsOf {
  explicit LoopsOf(imaging::PixelPath path) { imaging::UsePixelPath(path); }
  ~LoopsOf() { imaging::UsePlainPixelLoops(false); }
};

// Every path of loops this processor can run, the plain one first.
std::vector<imaging::PixelPath> Paths() {
  std::vector<imaging::PixelPath> paths;
  for (int path = 0; path <= static_cast<int>(imaging::BestPixelPath()); ++path)
    paths.push_back(static_cast<imaging::PixelPath>(path));
  return paths;
}

TEST(ZptRender, SameBytesAsDecodeThenProcess) {
  // Render decodes straight into the rows when it can; every way, with
  // every set of loops the processor can run, must give the bytes of
  // DecodeImage followed by Process.
  Image cast;
  ASSERT_EQ(imaging::MakeScene(21, 160, 120, cast), imaging::Status::Ok);
  for (size_t i = 0; i < cast.rgb.size(); i += 3) cast.rgb[i + 2] = uint8_t(cast.rgb[i + 2] * 3 / 4);
  for (auto [type, quality] : {std::pair{kCameraTamber, 1}, {kCameraTamber, 0}, {kCameraWendle, 1}}) {
    WriteRequest q;
    q.cameraType = type;
    q.image = &cast;
    q.attributes = SampleAttributes(quality);
    std::vector<uint8_t> file;
    ASSERT_EQ(Write(q, file), Status::Ok);
    Picture p;
    ASSERT_EQ(Parse(file.data(), file.size(), p), Status::Ok);
    Image decoded;
    ASSERT_EQ(DecodeImage(p, decoded), Status::Ok);
    // Factory monitor (per-channel tables; custom changes blue alone, the
    // fluorescent set red and blue) and other phosphors (the full matrix).
    for (bool factory : {true, false})
    for (int mode = 0; mode <= 5; ++mode)
      for (int rotation = 0; rotation < 4; ++rotation)
        // Same size, boxes of 2, 4 and 8, an uneven shrink and growth.
        for (auto [window, colour] :
             {std::pair{160, true}, {160, false}, {80, true}, {40, false}, {20, true}, {100, true}, {200, false}}) {
          SCOPED_TRACE(testing::Message() << "type " << type << " mode " << mode << " rotation " << rotation
                                          << " window " << window << (colour ? " colour" : " grey")
                                          << (factory ? " factory" : " other phosphors"));
          imaging::Processing proc;
          proc.whiteBalanceMode = mode;
          proc.rotation = rotation;
          proc.colour = colour;
          proc.custom = {1.0, 1.0, 1.3};
          if (!factory) proc.monitor.greenX = 0.28;
          const int h = window * 3 / 4;
          const size_t size = imaging::BitmapRowBytes(rotation % 2 ? h : window, colour ? 24 : 8) *
                              (rotation % 2 ? window : h);
          std::vector<uint8_t> want(size), got(size, 0xEE);
          imaging::ProcessResult wr, gr;
          ASSERT_EQ(imaging::Process(decoded, p.attributes.whiteBalance, proc, window, h, want.data(), size, 0, &wr),
                    imaging::Status::Ok);
          for (imaging::PixelPath path : Paths()) {
            LoopsOf loops(path);
            ASSERT_EQ(Render(p, proc, window, h, got.data(), size, 0, &gr), imaging::Status::Ok);
            ASSERT_EQ(got, want) << imaging::PixelPathName(path) << " loops";
            EXPECT_EQ(gr.factors.red, wr.factors.red);
            EXPECT_EQ(gr.width, wr.width);
          }
        }
  }
}

TEST(ZptRender, SameBytesForManyGainsAndGammas) {
  // Per-channel tables that fit a linear form run in vector lanes; every
  // gain and gamma must still give the table's bytes, including gains that
  // clip and gains below 1, on both colour paths of the full-size picture.
  Image scene;
  ASSERT_EQ(imaging::MakeScene(5, 160, 120, scene), imaging::Status::Ok);
  for (size_t i = 0; i < scene.rgb.size(); ++i) scene.rgb[i] = uint8_t((scene.rgb[i] + i * 7) & 255);  // every value
  const std::vector<uint8_t> file = FileOf(scene, kCameraTamber, 1);
  ASSERT_FALSE(file.empty());
  Picture p;
  ASSERT_EQ(Parse(file.data(), file.size(), p), Status::Ok);
  Image decoded;
  ASSERT_EQ(DecodeImage(p, decoded), Status::Ok);
  uint32_t seed = 99;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) / double(1 << 24);
  };
  for (int round = 0; round < 60; ++round) {
    imaging::Processing proc;
    proc.whiteBalanceMode = imaging::kWhiteBalanceCustom;
    proc.rotation = round % 4;
    proc.custom = {0.2 + 7.8 * next(), 0.5 + 1.5 * next(), 0.05 + 63.9 * next() * next()};
    if (round % 3 == 1) proc.monitor.gamma = 1.6 + 1.4 * next();
    if (round % 5 == 2) proc.monitor.whiteTemp = 5000 + 4000 * next();
    SCOPED_TRACE(testing::Message() << "round " << round << " gains " << proc.custom.red << " "
                                    << proc.custom.green << " " << proc.custom.blue);
    const size_t size = imaging::BitmapRowBytes(proc.rotation % 2 ? 120 : 160, 24) * (proc.rotation % 2 ? 160 : 120);
    std::vector<uint8_t> want(size), got(size, 0xEE);
    ASSERT_EQ(imaging::Process(decoded, p.attributes.whiteBalance, proc, 160, 120, want.data(), size, 0),
              imaging::Status::Ok);
    for (imaging::PixelPath path : Paths()) {
      LoopsOf loops(path);
      ASSERT_EQ(Render(p, proc, 160, 120, got.data(), size, 0), imaging::Status::Ok);
      ASSERT_EQ(got, want) << imaging::PixelPathName(path) << " loops";
    }
  }
}

TEST(ZptRender, FlatRowsThroughTheFullMatrix) {
  // Rows whose pixels mostly repeat take a repeated pixel's result again;
  // rows of a chart wide enough for that test, with single pixels that
  // differ, must still give Process's bytes.
  // Flat patches of 64 x 16 pixels (JPEG keeps them flat), a few pixels apart.
  Image scene;
  ASSERT_EQ(imaging::MakeImage(320, 240, scene), imaging::Status::Ok);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      uint8_t* px = &scene.rgb[(size_t(y) * 320 + x) * 3];
      const int patch = (y / 16) * 5 + x / 64;
      px[0] = uint8_t(40 + patch * 37 % 200);
      px[1] = uint8_t(30 + patch * 53 % 210);
      px[2] = uint8_t(20 + patch * 71 % 220);
    }
  for (int y = 3; y < 240; y += 16) scene.rgb[(size_t(y) * 320 + (y * 13) % 320) * 3 + 1] ^= 0x55;
  const std::vector<uint8_t> file = FileOf(scene, kCameraTamber, 1);
  ASSERT_FALSE(file.empty());
  Picture p;
  ASSERT_EQ(Parse(file.data(), file.size(), p), Status::Ok);
  Image decoded;
  ASSERT_EQ(DecodeImage(p, decoded), Status::Ok);
  for (int mode : {imaging::kWhiteBalanceNone, imaging::kWhiteBalanceAuto})
    for (int rotation : {0, 2}) {
      imaging::Processing proc;
      proc.whiteBalanceMode = mode;
      proc.rotation = rotation;
      proc.monitor.greenX = 0.28;
      const size_t size = imaging::BitmapRowBytes(320, 24) * 240;
      std::vector<uint8_t> want(size), got(size, 0xEE);
      ASSERT_EQ(imaging::Process(decoded, p.attributes.whiteBalance, proc, 320, 240, want.data(), size, 0),
                imaging::Status::Ok);
      for (imaging::PixelPath path : Paths()) {
        LoopsOf loops(path);
        ASSERT_EQ(Render(p, proc, 320, 240, got.data(), size, 0), imaging::Status::Ok);
        ASSERT_EQ(got, want) << "mode " << mode << " rotation " << rotation << ", " << imaging::PixelPathName(path);
      }
    }
}

TEST(ZptRender, HalfTurnOfEveryRowWidth) {
  // A half turn reverses each decoded row, in place 16 bytes and then a
  // word from each end a step (every width modulo 32 meets the middle
  // differently), or from a ring of rows to their place: rows that start on
  // 16-byte boundaries (offset 0) are decoded through the ring, rows that
  // all lie off them (offset 8) in place.
  for (int width = 16; width < 48; ++width)
  for (size_t offset : {0, 8}) {
    SCOPED_TRACE(testing::Message() << "width " << width << " offset " << offset);
    Image scene;
    ASSERT_EQ(imaging::MakeScene(uint32_t(width), width, 16, scene), imaging::Status::Ok);
    const std::vector<uint8_t> file = FileOf(scene, kCameraTamber, 1);
    ASSERT_FALSE(file.empty());
    Picture p;
    ASSERT_EQ(Parse(file.data(), file.size(), p), Status::Ok);
    Image decoded;
    ASSERT_EQ(DecodeImage(p, decoded), Status::Ok);
    for (int mode : {imaging::kWhiteBalanceNone, imaging::kWhiteBalanceAuto}) {
      imaging::Processing proc;
      proc.rotation = 2;
      proc.whiteBalanceMode = mode;
      const size_t rowBytes = (size_t(width) * 3 + 15) / 16 * 16, size = rowBytes * 16;
      std::vector<uint8_t> want(size), buffer(size + 32, 0xEE);
      uint8_t* got = buffer.data() + (16 - reinterpret_cast<uintptr_t>(buffer.data()) % 16) % 16 + offset;
      ASSERT_EQ(imaging::Process(decoded, p.attributes.whiteBalance, proc, width, 16, want.data(), size, rowBytes),
                imaging::Status::Ok);
      for (imaging::PixelPath path : Paths()) {
        LoopsOf loops(path);
        ASSERT_EQ(Render(p, proc, width, 16, got, size, rowBytes), imaging::Status::Ok);
        ASSERT_TRUE(std::equal(want.begin(), want.end(), got)) << "mode " << mode << ", " << imaging::PixelPathName(path);
      }
    }
  }
}

TEST(ZptRender, CutStreamAndSmallBufferAreErrors) {
  std::vector<uint8_t> f = MakeFile(kCameraTamber, 1, 160, 120);
  const size_t field = EntryOf(f, true, 16, 279) + 8;
  Put32(f, field, Get32(f, field, true) / 2, true);
  Picture p;
  ASSERT_EQ(Parse(f.data(), f.size(), p), Status::Ok);
  std::vector<uint8_t> out(160 * 120 * 3);
  imaging::Processing proc;
  EXPECT_EQ(Render(p, proc, 160, 120, out.data(), out.size(), 0), imaging::Status::BadJpeg);
  EXPECT_EQ(Render(p, proc, 160, 120, out.data(), out.size() - 1, 0), imaging::Status::BufferTooSmall);
}

TEST(ZptReader, RandomDamageNeverEscapesTheBuffer) {
  // Flipped bytes anywhere: whatever Parse answers, a picture it accepts
  // points inside the buffer and decodes or fails cleanly.
  std::mt19937 rng(2026);
  for (int type : {kCameraTamber, kCameraWendle, kCameraBrask}) {
    const std::vector<uint8_t> good = MakeFile(type, type == kCameraTamber ? 0 : 1, 32, 24);
    int accepted = 0;
    for (int round = 0; round < 300; ++round) {
      std::vector<uint8_t> f = good;
      const int flips = 1 + round % 8;
      for (int i = 0; i < flips; ++i) f[rng() % std::min<size_t>(f.size(), 600)] ^= uint8_t(1 + rng() % 255);
      Picture p;
      const Status s = Parse(f.data(), f.size(), p);
      if (s != Status::Ok) continue;
      ++accepted;
      ASSERT_GE(p.imageData, f.data());
      ASSERT_LE(p.imageData + p.imageSize, f.data() + f.size());
      Image out;
      const Status d = DecodeImage(p, out);
      ASSERT_TRUE(d == Status::Ok || d == Status::BadImage) << StatusName(d);
      if (d == Status::Ok) {
        ASSERT_TRUE(out.IsValid());
      }
    }
    EXPECT_GT(accepted, 0) << "some damage lands in values that stay valid";
  }
}

}  // namespace
}  // namespace norrik::zpt
