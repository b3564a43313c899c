// Host tests of Norrik's imaging: colour correction, white balance, turns,
// scaling, bitmap rows and the JPEG codec against libjpeg's own decoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include <jpeglib.h>

#include "norrik/imaging/Imaging.h"

namespace norrik::imaging {
namespace {

// Every path of loops this processor can run, the plain one first.
std::vector<PixelPath> Paths() {
  std::vector<PixelPath> paths;
  for (int path = 0; path <= static_cast<int>(BestPixelPath()); ++path) paths.push_back(static_cast<PixelPath>(path));
  return paths;
}

// Feeds small synthetic pictures through the imaging functions and compares the results with
// values worked out by hand, with libjpeg or with recorded checksums. Successful runs of Process
// mostly go through RunProcess, which sizes the buffer, expects Status::Ok and returns an Output
// for reading pixels in picture coordinates. Tests of refusals call Process directly, on a buffer
// prefilled with a known byte that must survive. Formula-based checks allow a small tolerance,
// while checksum tests hold the exact bytes, so their inputs have to be reproducible: they come
// from MakeScene with a fixed seed or from Photo.
Image Solid(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  Image img;
  EXPECT_EQ(MakeImage(w, h, img), Status::Ok);
  for (size_t i = 0; i < img.rgb.size(); i += 3) {
    img.rgb[i] = r;
    img.rgb[i + 1] = g;
    img.rgb[i + 2] = b;
  }
  return img;
}

// Output of Process with its layout, read back in picture coordinates
// (x to the right, y down), whatever the bottom-up row order.
struct Output {
  std::vector<uint8_t> bytes;
  ProcessResult result;
  int bpp = 3;
  const uint8_t* At(int x, int y) const {
    // Memory starts with the bottom row, so picture row y is stored row height - 1 - y. With
    // height 2 and rowBytes 8, At(5, 1) of a grey output is byte 8 * 0 + 5 = 5. Coordinates are
    // not checked against the size.
    return bytes.data() + result.rowBytes * (result.height - 1 - y) + size_t(x) * bpp;
  }
  // Pixels are stored blue, green, red. These three accessors suit 24-bit output; with bpp 1,
  // offsets 1 and 2 would land on neighbouring pixels, so grey output is read through At.
  int R(int x, int y) const { return At(x, y)[2]; }
  int G(int x, int y) const { return At(x, y)[1]; }
  int B(int x, int y) const { return At(x, y)[0]; }
};

Output RunProcess(const Image& src, const Processing& p, int winW, int winH,
           const WhiteBalanceSets& sets = {}, size_t rowBytes = 0) {
  Output o;
  o.bpp = p.colour ? 3 : 1;
  int w, h;
  // A quarter turn exchanges width and height, so the stride must come from the output width w,
  // not from winW.
  OutputSize(winW, winH, p.rotation, w, h);
  // A rowBytes of 0 sizes the buffer with the minimum stride here but is still handed to Process
  // as 0, which leaves the stride to Process.
  const size_t stride = rowBytes ? rowBytes : BitmapRowBytes(w, o.bpp * 8);
  // The filler is neither 0 nor a likely result, so padding that Process fails to clear shows up
  // as 0xAB instead of passing for zero.
  o.bytes.assign(stride * h, 0xAB);
  // EXPECT is needed because gtest's ASSERT macros return without a value and do not compile in a
  // function that returns one. After a failure the caller therefore still goes on with this
  // Output.
  EXPECT_EQ(Process(src, sets, p, winW, winH, o.bytes.data(), o.bytes.size(), rowBytes, &o.result),
            Status::Ok);
  return o;
}

// A default Processing has mode 0, which derives its factors from the picture. Tests of other
// steps switch that off so that the picture's content cannot shift their colours.
Processing NoBalance() {
  Processing p;
  p.whiteBalanceMode = kWhiteBalanceNone;
  return p;
}

// What a channel value becomes after a gain in linear light, for the camera's
// gamma 2.3 and a monitor of gamma `gamma`.
int Expected(int value, double gain, double gamma) {
  // The gain is applied in linear light and clipped at full scale before the monitor's gamma is
  // undone. For value 100, gain 2 and gamma 2.3, the linear value 0.116 becomes 0.232, which
  // encodes to 135. With gain 1 and gamma 2.3 the value comes back unchanged.
  const double lin = std::min(1.0, std::pow(value / 255.0, 2.3) * gain);
  return static_cast<int>(std::lround(255.0 * std::pow(lin, 1.0 / gamma)));
}

TEST(ImagingColour, FactoryValuesAreNearNeutral) {
  Image scene;
  ASSERT_EQ(MakeScene(42, 320, 240, scene), Status::Ok);
  // The window equals the scene's size, so no scaling blurs the pixel-by-pixel comparison.
  const Output o = RunProcess(scene, NoBalance(), 320, 240);
  int worst = 0;
  double total = 0;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      const uint8_t* s = scene.rgb.data() + (size_t(y) * 320 + x) * 3;
      const int d[3] = {std::abs(o.R(x, y) - s[0]), std::abs(o.G(x, y) - s[1]), std::abs(o.B(x, y) - s[2])};
      for (int c : d) {
        worst = std::max(worst, c);
        total += c;
      }
    }
  EXPECT_LE(worst, 2);
  // The mean catches a general drift that the limit on the worst value lets through: if each
  // channel were off by 1, worst would pass but the mean of 1.0 would fail.
  EXPECT_LT(total / (320.0 * 240 * 3), 0.6);
}

TEST(ImagingColour, WhiteTemperatureWarmsOrCoolsNeutralGrey) {
  // A bluer monitor white (higher temperature) needs less blue and more red
  // to show the picture's white; a redder one the opposite. White keeps its
  // brightest channel at full scale.
  struct Case { double kelvin; int minRedMinusBlue, maxRedMinusBlue; };
  // Each row gives the allowed range of red minus blue on mid grey. 6500 is the neutral point,
  // where the two may differ by at most 1.
  const Case cases[] = {{5000, -40, -8}, {6500, -1, 1}, {9300, 12, 45}};
  const Image grey = Solid(8, 8, 128, 128, 128), white = Solid(8, 8, 255, 255, 255);
  // Lies below any possible difference of two bytes (-255 at the least), so the first case passes
  // the growth check.
  int previous = -1000;
  for (const Case& c : cases) {
    Processing p = NoBalance();
    p.monitor.whiteTemp = c.kelvin;
    const Output g = RunProcess(grey, p, 8, 8), w = RunProcess(white, p, 8, 8);
    const int diff = g.R(3, 3) - g.B(3, 3);
    EXPECT_GE(diff, c.minRedMinusBlue) << c.kelvin;
    EXPECT_LE(diff, c.maxRedMinusBlue) << c.kelvin;
    EXPECT_GT(diff, previous) << "red over blue grows with the temperature, at " << c.kelvin;
    previous = diff;
    // Balancing for another white may lower channels but must leave the strongest one at 255,
    // otherwise the whole picture would lose brightness.
    EXPECT_EQ(std::max({w.R(0, 0), w.G(0, 0), w.B(0, 0)}), 255) << c.kelvin;
  }
}

TEST(ImagingColour, MonitorGammaMovesMidtonesOnly) {
  // A monitor of lower gamma shows midtones brighter, so they are sent darker.
  const double gammas[] = {1.8, 2.3, 2.8};
  for (double gamma : gammas) {
    Processing p = NoBalance();
    p.monitor.gamma = gamma;
    // 0 and 255 are fixed points of any gamma curve, so the ends of the range must stay put while
    // the values between them move.
    for (int v : {0, 64, 128, 192, 255}) {
      const Output o = RunProcess(Solid(4, 4, v, v, v), p, 4, 4);
      EXPECT_NEAR(o.G(1, 1), Expected(v, 1.0, gamma), 1) << "gamma " << gamma << " value " << v;
    }
  }
  Processing low = NoBalance(), high = NoBalance();
  low.monitor.gamma = 1.8;
  high.monitor.gamma = 2.8;
  const Image mid = Solid(4, 4, 128, 128, 128);
  // The formula in Expected takes 128 to about 106 at gamma 1.8 and about 145 at gamma 2.8, so the
  // limits of 113 and 138 test the direction with room for rounding.
  EXPECT_LT(RunProcess(mid, low, 4, 4).G(0, 0), 128 - 15);
  EXPECT_GT(RunProcess(mid, high, 4, 4).G(0, 0), 128 + 10);
}

TEST(ImagingWhiteBalance, ModesUseTheirFactors) {
  WhiteBalanceSets sets;
  // The red factors differ from set to set, and so do the blue ones, so a mode that picked the
  // wrong set would fail.
  sets.asShot = {1.5, 1.0, 1.5};
  sets.daylight = {1.2, 1.0, 0.8};
  sets.tungsten = {0.7, 1.0, 1.6};
  sets.fluorescent = {1.1, 1.0, 1.25};
  struct Case { int mode; Factors want; };
  const Case cases[] = {
      {kWhiteBalanceDaylight, sets.daylight},
      {kWhiteBalanceTungsten, sets.tungsten},
      {kWhiteBalanceFluorescent, sets.fluorescent},
      {kWhiteBalanceNone, {1, 1, 1}},
      {kWhiteBalanceCustom, {2.0, 1.0, 3.0}},
  };
  // Grey 100 leaves headroom: even the largest factor here, 3.0, gives about 161, so no channel
  // clips and hides an error.
  const Image grey = Solid(6, 4, 100, 100, 100);
  for (const Case& c : cases) {
    Processing p;
    p.whiteBalanceMode = c.mode;
    p.custom = {2.0, 1.0, 3.0};
    const Output o = RunProcess(grey, p, 6, 4, sets);
    EXPECT_NEAR(o.R(2, 2), Expected(100, c.want.red, 2.3), 1) << "mode " << c.mode;
    EXPECT_NEAR(o.G(2, 2), Expected(100, c.want.green, 2.3), 1) << "mode " << c.mode;
    EXPECT_NEAR(o.B(2, 2), Expected(100, c.want.blue, 2.3), 1) << "mode " << c.mode;
    // The reported factors must be the ones supplied, not rescaled; the pixel checks above, with
    // their tolerance of 1, would miss a small change.
    EXPECT_DOUBLE_EQ(o.result.factors.red, c.want.red) << "mode " << c.mode;
    EXPECT_DOUBLE_EQ(o.result.factors.blue, c.want.blue) << "mode " << c.mode;
  }
}

TEST(ImagingWhiteBalance, AutoRemovesACast) {
  // The scene seen under a reddish light: red x 1.4, blue x 0.7 in linear light.
  Image scene;
  ASSERT_EQ(MakeScene(7, 320, 240, scene), Status::Ok);
  Image cast = scene;
  for (size_t i = 0; i < cast.rgb.size(); i += 3) {
    // Decodes with gamma 2.3, multiplies in linear light and encodes again, because a gain on the
    // stored bytes would not act like a change of light.
    auto apply = [](uint8_t v, double gain) {
      return static_cast<uint8_t>(std::lround(255.0 * std::min(1.0, std::pow(std::pow(v / 255.0, 2.3) * gain, 1 / 2.3))));
    };
    // The common 0.6 brings the red gain to 0.84. If red clipped, the ratio between the channels
    // would be lost in the bright areas.
    cast.rgb[i] = apply(cast.rgb[i], 1.4 * 0.6);  // white stays below clipping
    cast.rgb[i + 1] = apply(cast.rgb[i + 1], 0.6);
    cast.rgb[i + 2] = apply(cast.rgb[i + 2], 0.7 * 0.6);
  }
  Processing p;  // mode 0
  const Output o = RunProcess(cast, p, 320, 240);
  // The expected factors undo the cast relative to green: 1 / 1.4 is about 0.714 and 1 / 0.7 about
  // 1.429. The common 0.6 hit green as well, so it does not appear in them.
  EXPECT_NEAR(o.result.factors.red, 1 / 1.4, 0.05);
  EXPECT_NEAR(o.result.factors.blue, 1 / 0.7, 0.08);
  // The white frame comes out neutral again; without balance it is not.
  EXPECT_LE(std::abs(o.R(1, 1) - o.B(1, 1)), 3);
  // Guards against an empty success: frame white of 243, 243, 242 becomes about 225 in red and 166
  // in blue under the cast, a gap near 59 that has to be visible when nothing corrects it.
  const Output none = RunProcess(cast, NoBalance(), 320, 240);
  EXPECT_GT(none.R(1, 1) - none.B(1, 1), 40);
}

TEST(ImagingGeometry, QuarterTurnsAreCounterClockwise) {
  // A 3 x 2 picture of greys 20, 50, 80 / 110, 140, 170.
  Image src = Solid(3, 2, 0, 0, 0);
  // Filling three equal bytes makes a grey pixel. Steps of 30 between pixels are far above the
  // tolerance of 1, so a misplaced pixel cannot pass for the right one.
  for (int i = 0; i < 6; ++i) std::memset(&src.rgb[i * 3], 20 + 30 * i, 3);
  auto grey = [&](int x, int y) { return 20 + 30 * (y * 3 + x); };
  for (int rotation = 0; rotation < 4; ++rotation) {
    Processing p = NoBalance();
    p.rotation = rotation;
    const Output o = RunProcess(src, p, 3, 2);
    // ASSERT stops here on a wrong size, since the loops below would otherwise read pixels outside
    // the output.
    ASSERT_EQ(o.result.width, rotation % 2 ? 2 : 3);
    ASSERT_EQ(o.result.height, rotation % 2 ? 3 : 2);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) {
        // With rotation 1 the top right source pixel (2, 0), grey 80, lands at (0, 0), and the top
        // left one at (0, 2), the bottom left corner: a counter-clockwise quarter turn.
        int ox = x, oy = y;  // where source (x, y) must land
        if (rotation == 1) { ox = y; oy = 2 - x; }
        if (rotation == 2) { ox = 2 - x; oy = 1 - y; }
        if (rotation == 3) { ox = 1 - y; oy = x; }
        EXPECT_NEAR(o.G(ox, oy), grey(x, y), 1) << "rotation " << rotation << " source " << x << "," << y;
      }
  }
}

TEST(ImagingGeometry, OutputWindowSizesAndBufferChecks) {
  const Image src = Solid(64, 48, 90, 120, 150);
  for (int width : {1280, 960, 640, 320})
    for (int rotation : {0, 1}) {
      Processing p = NoBalance();
      p.rotation = rotation;
      const int height = WindowHeightForWidth(width);
      int w, h;
      OutputSize(width, height, rotation, w, h);
      EXPECT_EQ(w, rotation ? height : width);
      const size_t need = BitmapRowBytes(w, 24) * h;
      // Rows are padded to 4 bytes, so a 24-bit row is unpadded only if its width is a multiple of
      // 4. As a quarter turn makes the window height the row width, this must hold for both sides.
      EXPECT_EQ(need, size_t(width) * height * 3) << "standard windows need no padding";
      // One byte short is the tightest case. The intact filler afterwards shows that the size is
      // checked before anything is written.
      std::vector<uint8_t> out(need - 1, 0x5A);
      EXPECT_EQ(Process(src, {}, p, width, height, out.data(), out.size(), 0), Status::BufferTooSmall);
      EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t b) { return b == 0x5A; }));
      out.resize(need);
      ProcessResult r;
      ASSERT_EQ(Process(src, {}, p, width, height, out.data(), out.size(), 0, &r), Status::Ok);
      EXPECT_EQ(r.width, w);
      EXPECT_EQ(r.height, h);
    }
}

TEST(ImagingGeometry, ScalingAveragesWhenShrinkingAndKeepsSolidAreas) {
  // Left half 0, right half 200; shrunk by 4 and grown by 2.5.
  Image src = Solid(16, 8, 0, 0, 0);
  // Starts at column 8 of each 16-pixel row and covers the remaining 8 pixels, so the edge falls
  // on a block boundary of the 4:1 shrink and no output pixel mixes the halves.
  for (int y = 0; y < 8; ++y) std::memset(&src.rgb[(y * 16 + 8) * 3], 200, 8 * 3);
  Image small, big;
  ASSERT_EQ(Resize(src, 4, 2, small), Status::Ok);
  EXPECT_EQ(small.rgb[0], 0);
  EXPECT_EQ(small.rgb[3 * 3], 200);
  // A 2:1 shrink of a checkerboard averages to the middle value.
  Image checker = Solid(4, 4, 0, 0, 0);
  // Column plus row decides the colour, so each 2 x 2 block holds two pixels of 0 and two of 200,
  // whose mean is exactly 100. Picking a single pixel instead of averaging would give 0 or 200.
  for (int i = 0; i < 16; ++i)
    if (((i % 4) + (i / 4)) % 2) std::memset(&checker.rgb[i * 3], 200, 3);
  ASSERT_EQ(Resize(checker, 2, 2, small), Status::Ok);
  for (uint8_t v : small.rgb) EXPECT_EQ(v, 100);
  // Only opposite corners are checked after growing: they lie far from the edge between the
  // halves, where blending is legitimate.
  ASSERT_EQ(Resize(src, 40, 20, big), Status::Ok);
  EXPECT_EQ(big.rgb[0], 0);
  EXPECT_EQ(big.rgb[(19 * 40 + 39) * 3], 200);
}

TEST(ImagingRows, GreyAndPaddedRows) {
  const Image src = Solid(6, 2, 200, 100, 50);
  Processing p = NoBalance();
  p.colour = false;
  const Output grey = RunProcess(src, p, 6, 2);
  // Six grey bytes are rounded up to the next multiple of 4.
  EXPECT_EQ(grey.result.rowBytes, 8u);
  // The weights add up to 256 and 128 rounds the shift: (15400 + 15000 + 1450 + 128) >> 8 = 124.
  // The tolerance of 2 leaves room for the colour correction.
  const int luma = (77 * 200 + 150 * 100 + 29 * 50 + 128) >> 8;
  EXPECT_NEAR(grey.At(5, 1)[0], luma, 2);
  EXPECT_EQ(grey.bytes[6], 0);
  EXPECT_EQ(grey.bytes[7], 0);
  // 24-bit rows with a stride larger than needed: padding is cleared.
  const Output wide = RunProcess(src, NoBalance(), 6, 2, {}, 32);
  EXPECT_EQ(wide.result.rowBytes, 32u);
  // Six pixels use bytes 0 to 17, so the padding of a 32-byte row starts at 18.
  for (int i = 18; i < 32; ++i) EXPECT_EQ(wide.bytes[i], 0) << i;
  EXPECT_NEAR(wide.B(0, 0), 50, 2);
  // Plain copy: first row in memory is the picture's bottom row.
  Image two = Solid(1, 2, 0, 0, 0);
  two.rgb = {1, 2, 3, 4, 5, 6};
  uint8_t rows[8] = {};
  ASSERT_EQ(ToBitmapRows(two, rows, sizeof rows, 0), Status::Ok);
  // The bottom pixel 4, 5, 6 comes first with its channels reversed, and each 3-byte row gets one
  // zero byte of padding.
  const uint8_t want[8] = {6, 5, 4, 0, 3, 2, 1, 0};
  EXPECT_EQ(0, std::memcmp(rows, want, 8));
}

TEST(ImagingErrors, BadArgumentsAreRefusedAndOutputUntouched) {
  const Image src = Solid(8, 6, 10, 20, 30);
  struct Case { const char* what; Processing p; int winW; Status want; };
  std::vector<Case> cases;
  // Each case starts from valid settings and breaks one thing, so the status can be traced to that
  // change. The auto parameter lets every lambda, each of its own type, be passed.
  auto add = [&](const char* what, auto change, Status want, int winW = 8) {
    Processing p = NoBalance();
    change(p);
    cases.push_back({what, p, winW, want});
  };
  add("rotation 4", [](Processing& p) { p.rotation = 4; }, Status::InvalidArgument);
  add("mode 6", [](Processing& p) { p.whiteBalanceMode = 6; }, Status::InvalidArgument);
  add("custom factor 0", [](Processing& p) { p.whiteBalanceMode = 5; p.custom.green = 0; }, Status::InvalidArgument);
  // Comparisons with NaN are false, so a check written as "factor <= 0" would let it through.
  add("custom factor NaN", [](Processing& p) { p.whiteBalanceMode = 5; p.custom.red = std::nan(""); }, Status::InvalidArgument);
  add("window width 0", [](Processing&) {}, Status::InvalidArgument, 0);
  add("chromaticity 0", [](Processing& p) { p.monitor.redY = 0; }, Status::BadMonitor);
  // The third chromaticity coordinate is z = 1 - x - y, which is 0 here although x and y look
  // reasonable on their own.
  add("x + y = 1", [](Processing& p) { p.monitor.redX = 0.64; p.monitor.redY = 0.36; }, Status::BadMonitor);
  // With green and blue at the same point the matrix of phosphor chromaticities is singular and
  // has no inverse.
  add("all phosphors alike", [](Processing& p) { p.monitor.greenX = 0.64; p.monitor.greenY = 0.33; p.monitor.blueX = 0.64; p.monitor.blueY = 0.33; }, Status::BadMonitor);
  add("gamma 0", [](Processing& p) { p.monitor.gamma = 0; }, Status::BadMonitor);
  add("white temperature 0", [](Processing& p) { p.monitor.whiteTemp = 0; }, Status::BadMonitor);
  for (const Case& c : cases) {
    // Exactly the size of the valid 8 x 6 output (24-byte rows need no padding), so a short buffer
    // cannot be the cause of a refusal.
    std::vector<uint8_t> out(8 * 6 * 3, 0x77);
    EXPECT_EQ(Process(src, {}, c.p, c.winW, 6, out.data(), out.size(), 0), c.want) << c.what;
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t b) { return b == 0x77; })) << c.what;
  }
  // Picture factor sets are checked like custom ones.
  WhiteBalanceSets bad;
  bad.tungsten.blue = -1;
  Processing p;
  p.whiteBalanceMode = kWhiteBalanceTungsten;
  std::vector<uint8_t> out(8 * 6 * 3);
  EXPECT_EQ(Process(src, bad, p, 8, 6, out.data(), out.size(), 0), Status::InvalidArgument);
}

// ---- JPEG ----

// libjpeg's own decode of a valid stream, for comparison.
std::vector<uint8_t> ReferenceDecode(const std::vector<uint8_t>& jpeg, int& w, int& h) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  // The standard handler ends the process on a fatal error, so a broken stream here would stop the
  // whole test program instead of failing one test.
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, jpeg.data(), jpeg.size());
  jpeg_read_header(&cinfo, TRUE);
  // Must follow jpeg_read_header, which sets the default colour space, and precede
  // jpeg_start_decompress, which fixes it. Grey streams would otherwise come out with one
  // component, too few for this buffer.
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  w = cinfo.output_width;
  h = cinfo.output_height;
  std::vector<uint8_t> pixels(size_t(w) * h * 3);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = pixels.data() + size_t(cinfo.output_scanline) * w * 3;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return pixels;
}

uint64_t Fnv(const std::vector<uint8_t>& bytes) {
  uint64_t h = 1469598103934665603ull;
  // Exclusive or comes before the multiplication, which wraps modulo 2^64. The starting value and
  // the multiplier enter the recorded checksums, so changing either one invalidates them;
  // RecordedChecksumsOfProcessing repeats both.
  for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
  return h;
}

// A stream written by libjpeg with our own settings (progressive or grey).
std::vector<uint8_t> EncodeWith(const Image& img, bool progressive, bool grey) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  // A null buffer of size 0 makes libjpeg allocate the memory itself. The caller owns it, hence
  // the free at the end.
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buf, &size);
  cinfo.image_width = img.width;
  cinfo.image_height = img.height;
  cinfo.input_components = grey ? 1 : 3;
  cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  // Reads in_color_space, so that must be set first; it also resets the other parameters, so
  // progression has to be chosen afterwards.
  jpeg_set_defaults(&cinfo);
  if (progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<uint8_t> row(size_t(img.width) * 3);
  while (cinfo.next_scanline < cinfo.image_height) {
    const uint8_t* s = img.rgb.data() + size_t(cinfo.next_scanline) * img.width * 3;
    // The grey stream takes the green channel as its samples. For a colour stream this row is
    // filled but not used.
    for (int x = 0; x < img.width; ++x) row[x] = s[x * 3 + 1];
    // libjpeg's row type is not const, but the compressor only reads the samples.
    JSAMPROW r = grey ? row.data() : const_cast<uint8_t*>(s);
    jpeg_write_scanlines(&cinfo, &r, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  // buf and size are final only after jpeg_finish_compress, and buf may have moved as the stream
  // grew.
  std::vector<uint8_t> out(buf, buf + size);
  free(buf);
  return out;
}

TEST(ImagingJpeg, DecodeMatchesLibjpegAndRoundTripIsClose) {
  Image scene;
  ASSERT_EQ(MakeScene(3, 333, 201, scene), Status::Ok);  // odd sizes: partial MCUs
  std::vector<uint8_t> jpeg;
  ASSERT_EQ(EncodeJpeg(scene, 90, jpeg), Status::Ok);
  Image decoded;
  ASSERT_EQ(DecodeJpeg(jpeg.data(), jpeg.size(), decoded), Status::Ok);
  int w = 0, h = 0;
  const std::vector<uint8_t> reference = ReferenceDecode(jpeg, w, h);
  ASSERT_EQ(decoded.width, w);
  ASSERT_EQ(decoded.height, h);
  // Equality of the bytes, not closeness: both sides decode the same stream, so the loss of JPEG
  // plays no part.
  EXPECT_EQ(Fnv(decoded.rgb), Fnv(reference));
  double error = 0;
  for (size_t i = 0; i < scene.rgb.size(); ++i) error += std::abs(scene.rgb[i] - decoded.rgb[i]);
  // Compares with the scene before encoding, so here the loss at quality 90 counts: on average
  // under 4 levels per channel.
  EXPECT_LT(error / scene.rgb.size(), 4.0);
  EXPECT_EQ(ReadJpegSize(jpeg.data(), jpeg.size(), w, h), Status::Ok);
  EXPECT_EQ(w, 333);
  EXPECT_EQ(h, 201);
}

TEST(ImagingJpeg, RecordedChecksumOfSceneAndCodec) {
  // Pins the scene generator and the codec, identical in both build trees.
  Image scene;
  ASSERT_EQ(MakeScene(1234, 96, 72, scene), Status::Ok);
  std::vector<uint8_t> jpeg;
  ASSERT_EQ(EncodeJpeg(scene, 85, jpeg), Status::Ok);
  Image decoded;
  ASSERT_EQ(DecodeJpeg(jpeg.data(), jpeg.size(), decoded), Status::Ok);
  // Checked apart from the decoded picture, so a failure tells a changed generator from a changed
  // codec. The actual value is printed in hex.
  EXPECT_EQ(Fnv(scene.rgb), 0x7ce9f7c37a1dfa2bull) << std::hex << Fnv(scene.rgb);
  EXPECT_EQ(Fnv(decoded.rgb), 0xbcdf3aac154f46f9ull) << std::hex << Fnv(decoded.rgb);
}

TEST(ImagingJpeg, DamagedAndUnsupportedStreamsAreRefused) {
  Image scene;
  ASSERT_EQ(MakeScene(5, 64, 48, scene), Status::Ok);
  std::vector<uint8_t> good;
  ASSERT_EQ(EncodeJpeg(scene, 80, good), Status::Ok);
  struct Case { const char* what; std::vector<uint8_t> bytes; Status want; };
  std::vector<Case> cases;
  cases.push_back({"empty", {}, Status::BadJpeg});
  cases.push_back({"not JPEG", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, Status::BadJpeg});
  cases.push_back({"header only", std::vector<uint8_t>(good.begin(), good.begin() + 200), Status::BadJpeg});
  cases.push_back({"cut in the middle", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2), Status::BadJpeg});
  {
    std::vector<uint8_t> bad = good;
    // The pattern depends on the position alone, so the same stream is damaged in the same way on
    // each run.
    for (size_t i = bad.size() / 2; i < bad.size() / 2 + 40; ++i) bad[i] = uint8_t(i * 37);
    cases.push_back({"damaged entropy data", bad, Status::BadJpeg});
  }
  {
    // Height in the frame header set to 5000 (> kMaxDimension).
    std::vector<uint8_t> big = good;
    // Looks for the baseline frame marker FF C0. Two length bytes and a precision byte follow, so
    // the height is at i + 5 and i + 6, high byte first: 5000 is 0x13, 0x88. The bound i + 8 keeps
    // these accesses inside the stream.
    for (size_t i = 0; i + 8 < big.size(); ++i)
      if (big[i] == 0xFF && big[i + 1] == 0xC0) {
        big[i + 5] = 5000 >> 8;
        big[i + 6] = 5000 & 0xFF;
        break;
      }
    cases.push_back({"too large", big, Status::TooLarge});
  }
  // A valid stream, but progressive coding is refused with the same status as damage.
  cases.push_back({"progressive", EncodeWith(scene, true, false), Status::BadJpeg});
  for (const Case& c : cases) {
    Image out;
    EXPECT_EQ(DecodeJpeg(c.bytes.data(), c.bytes.size(), out), c.want) << c.what;
    // A refused stream must leave the output image empty, even when decoding had already begun.
    EXPECT_EQ(out.width, 0) << c.what;
  }
  // A grey stream decodes to equal red, green and blue.
  const std::vector<uint8_t> grey = EncodeWith(scene, false, true);
  Image out;
  ASSERT_EQ(DecodeJpeg(grey.data(), grey.size(), out), Status::Ok);
  for (size_t i = 0; i < out.rgb.size(); i += 3) {
    ASSERT_EQ(out.rgb[i], out.rgb[i + 1]);
    ASSERT_EQ(out.rgb[i], out.rgb[i + 2]);
  }
}


// ---- Recorded output of the whole processing ----

// A photograph-like picture: smooth warm gradients in every channel, a
// texture of integer noise and a few saturated and clipped patches, so that
// every channel's table and every clamp is exercised. Integer arithmetic
// only: both build trees make the same bytes.
Image Photo(int w, int h) {
  Image img;
  EXPECT_EQ(MakeImage(w, h, img), Status::Ok);
  uint32_t seed = 12345;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Unsigned arithmetic wraps modulo 2^32 by definition. The generator steps once per pixel in
      // row order, so changing the loops would change the picture and the checksums recorded from
      // it.
      seed = seed * 1664525u + 1013904223u;
      // The top 4 bits give 0 to 15, hence noise from -8 to 7. The first pixel gets -8 and becomes
      // 32, 16, 18.
      const int noise = static_cast<int>(seed >> 28) - 8;
      int r = 40 + 200 * x / w + noise, g = 20 + 150 * y / h + noise / 2, b = 10 + 90 * (x + y) / (w + h) - noise;
      // For the 150 x 110 picture this covers columns 76 to 86 of rows 0 to 35; the saturated
      // patch below takes columns 0 to 29 from row 56 down.
      if (x > w / 2 && x < w / 2 + 12 && y < h / 3) r = g = b = 255;    // clipped highlight
      if (x < w / 5 && y > h / 2) { r = 230; g = 30; b = 200; }          // saturated patch
      uint8_t* p = &img.rgb[(size_t(y) * w + x) * 3];
      p[0] = uint8_t(std::clamp(r, 0, 255));
      p[1] = uint8_t(std::clamp(g, 0, 255));
      p[2] = uint8_t(std::clamp(b, 0, 255));
    }
  return img;
}

TEST(ImagingColour, EverySettingOfTheTablesTakesItsOwnTables) {
  // The tables made for one monitor and set of gains are kept for the next
  // requests with the same settings: a change of any one value the tables
  // depend on must give other bytes, and the first settings again (after
  // more other settings than are kept) the first bytes again.
  const Image photo = Photo(48, 32);
  Processing base;
  base.whiteBalanceMode = kWhiteBalanceCustom;
  base.custom = {1.2, 0.9, 1.4};
  struct Change {
    const char* what;
    void (*apply)(Processing&);
  };
  const Change changes[] = {
      {"red x", [](Processing& p) { p.monitor.redX = 0.62; }},
      {"red y", [](Processing& p) { p.monitor.redY = 0.34; }},
      {"green x", [](Processing& p) { p.monitor.greenX = 0.28; }},
      {"green y", [](Processing& p) { p.monitor.greenY = 0.62; }},
      {"blue x", [](Processing& p) { p.monitor.blueX = 0.16; }},
      {"blue y", [](Processing& p) { p.monitor.blueY = 0.07; }},
      {"gamma", [](Processing& p) { p.monitor.gamma = 2.0; }},
      {"white", [](Processing& p) { p.monitor.whiteTemp = 9300; }},
      {"red gain", [](Processing& p) { p.custom.red = 1.3; }},
      {"green gain", [](Processing& p) { p.custom.green = 1.0; }},
      {"blue gain", [](Processing& p) { p.custom.blue = 1.5; }},
  };
  const std::vector<uint8_t> first = RunProcess(photo, base, 48, 32).bytes;
  for (const Change& c : changes) {
    Processing changed = base;
    c.apply(changed);
    EXPECT_NE(RunProcess(photo, changed, 48, 32).bytes, first) << c.what;
    EXPECT_EQ(RunProcess(photo, base, 48, 32).bytes, first) << "after " << c.what;
  }
  for (const Change& c : changes) {
    Processing changed = base;
    c.apply(changed);
    RunProcess(photo, changed, 48, 32);
  }
  EXPECT_EQ(RunProcess(photo, base, 48, 32).bytes, first) << "after every change";
}

TEST(ImagingRows, DecodingPathsGiveTheBytesOfProcess) {
  // The streamed decoding folds boxes, resamples and turns in loops of its
  // own, many pixels a step: on a width whose rows end in part steps (204:
  // 12 steps of 16 pixels and 12) and one whose rows end in whole steps with
  // no padding after them (208), for box factors 2 and 4, an uneven shrink,
  // the 4:3 shrink (four source rows at a time, from the ring), growth,
  // quarter turns of the whole picture (bands of ring rows; with 162
  // rows the last band is a whole one of evenly spaced rows) and grey, each
  // loop set must give the bytes of Process on the decoded picture. From
  // 64k pixels on (320 x 208) the in-place loops also take linear forms
  // and the full matrix its memo and the pieces that repeat the row before.
  // Modes: the automatic balance (tables made after decoding), the full
  // matrix, and tables known before decoding.
  const int sizes[][2] = {{204, 128}, {208, 128}, {208, 162}, {320, 208}};
  for (const auto& size : sizes) {
  const int width = size[0], height = size[1];
  const Image photo = Photo(width, height);
  std::vector<uint8_t> jpeg;
  ASSERT_EQ(EncodeJpeg(photo, 90, jpeg), Status::Ok);
  Image decoded;
  ASSERT_EQ(DecodeJpeg(jpeg.data(), jpeg.size(), decoded), Status::Ok);
  const WhiteBalanceSets sets;
  std::vector<std::pair<int, int>> windows = {{width, height}, {150, 90}, {250, 150}};
  for (int k : {2, 4})
    if (height % k == 0) windows.push_back({width / k, height / k});
  if (width % 4 == 0 && height % 4 == 0) windows.push_back({width / 4 * 3, height / 4 * 3});
  for (PixelPath path : Paths()) {
    UsePixelPath(path);
    for (const auto& win : windows)
      for (int rotation = 0; rotation < 4; ++rotation)
        for (int mode : {kWhiteBalanceAuto, kWhiteBalanceTungsten, kWhiteBalanceCustom})
          for (bool colour : {true, false}) {
            Processing p;
            p.whiteBalanceMode = mode;
            p.rotation = rotation;
            p.colour = colour;
            if (mode == kWhiteBalanceTungsten) p.monitor.greenX = 0.28;  // the full matrix
            p.custom = {1.2, 1.0, 1.4};  // tables known before decoding, green the identity
            const Output want = RunProcess(decoded, p, win.first, win.second, sets);
            // Rows on 16-byte boundaries are decoded through a ring, rows
            // that all lie off them (offset 8, rows of a multiple of 16
            // bytes) where they belong.
            for (size_t offset : {0, 8}) {
              std::vector<uint8_t> buffer(want.bytes.size() + 32, 0xAB);
              uint8_t* got = buffer.data() + (16 - reinterpret_cast<uintptr_t>(buffer.data()) % 16) % 16 + offset;
              ASSERT_EQ(DecodeJpegAndProcess(jpeg.data(), jpeg.size(), sets, p, win.first, win.second, got,
                                             want.bytes.size(), 0, nullptr),
                        Status::Ok);
              EXPECT_TRUE(std::equal(want.bytes.begin(), want.bytes.end(), got))
                  << PixelPathName(ActivePixelPath()) << " loops, window " << win.first << " x " << win.second
                  << ", rotation " << rotation << ", mode " << mode << (colour ? ", colour" : ", grey")
                  << ", offset " << offset;
            }
          }
  }
  }
  UsePlainPixelLoops(false);
}

TEST(ImagingRows, MatrixOnRepeatedPiecesGivesTheBytesOfProcess) {
  // A chart's flat patches repeat most pieces of the row before them, which
  // the in-place matrix takes from that row's results: upright and turned a
  // half, with the gains known before (rows mapped as decoded) and
  // estimated (mapped last first), each loop set must give Process's bytes.
  Image scene;
  ASSERT_EQ(MakeScene(9, 320, 240, scene), Status::Ok);
  std::vector<uint8_t> jpeg;
  ASSERT_EQ(EncodeJpeg(scene, 90, jpeg), Status::Ok);
  Image decoded;
  ASSERT_EQ(DecodeJpeg(jpeg.data(), jpeg.size(), decoded), Status::Ok);
  const WhiteBalanceSets sets;
  for (PixelPath path : Paths()) {
    UsePixelPath(path);
    for (int rotation : {0, 2})
      for (int mode : {kWhiteBalanceAuto, kWhiteBalanceTungsten}) {
        Processing p;
        p.whiteBalanceMode = mode;
        p.rotation = rotation;
        p.monitor.greenX = 0.28;
        const Output want = RunProcess(decoded, p, 320, 240, sets);
        std::vector<uint8_t> got(want.bytes.size(), 0xAB);
        ASSERT_EQ(DecodeJpegAndProcess(jpeg.data(), jpeg.size(), sets, p, 320, 240, got.data(), got.size(), 0,
                                       nullptr),
                  Status::Ok);
        EXPECT_EQ(got, want.bytes) << PixelPathName(path) << " loops, rotation " << rotation << ", mode " << mode;
      }
  }
  UsePlainPixelLoops(false);
}

TEST(ImagingGeometry, ResamplingLoopSetsAgree) {
  // The SSE2 set's first pass runs the 4:3 shrink's runs of three
  // outputs, or steps of eight values whose taps lie in one or two places,
  // then two outputs a step, then the plain loop, and the second pass blends
  // rows in 16-bit lanes where the weights allow it; the SSSE3 set takes
  // the 4:3 shrink in one pass of whole periods of nine vectors, then single
  // vectors, then values one by one. Every mix of them must give the plain
  // set's bytes: the 4:3 shrink of a full row (its last vector by itself),
  // of one whose width is not a multiple of 8 and of one too short for a
  // period, shrinks whose steps end early (taps in three places, three
  // taps), growths, and an axis of 4:3 beside one of another ratio.
  const int sizes[][4] = {{1280, 24, 960, 18}, {212, 40, 159, 30}, {8, 4, 6, 3},     {211, 97, 158, 73},
                          {211, 97, 210, 96},  {211, 97, 53, 24},  {150, 60, 100, 40}, {99, 40, 300, 121},
                          {212, 40, 159, 31}};
  for (const auto& s : sizes) {
    const Image photo = Photo(s[0], s[1]);
    Image plain, other;
    UsePixelPath(PixelPath::Plain);
    ASSERT_EQ(Resize(photo, s[2], s[3], plain), Status::Ok);
    for (PixelPath path : Paths()) {
      UsePixelPath(path);
      ASSERT_EQ(Resize(photo, s[2], s[3], other), Status::Ok);
      EXPECT_EQ(other.rgb, plain.rgb) << PixelPathName(path) << " loops, " << s[0] << " x " << s[1] << " to "
                                      << s[2] << " x " << s[3];
    }
    UsePlainPixelLoops(false);
  }
}

TEST(ImagingRows, RecordedChecksumsOfProcessing) {
  // Pins the bytes of Process for every mode, turn and output form, on four
  // monitors and four window sizes (same size, a 2:1 box, an uneven shrink,
  // growth), identical in both build trees: a faster formulation of any
  // step must not change a byte.
  const Image photo = Photo(150, 110);
  WhiteBalanceSets sets;
  sets.daylight = {1.05, 1.0, 0.95};
  sets.tungsten = {0.70, 1.0, 1.60};
  sets.fluorescent = {1.10, 1.0, 1.25};
  struct Case {
    int monitor, winW, winH;
    uint64_t want;
  };
  const Case cases[] = {
      {0, 150, 110, 0x923f4022c79660fbull}, {0, 75, 55, 0x1b8f65079fd4e03bull},
      {0, 100, 73, 0x4c1c094fba9bd601ull}, {0, 190, 140, 0x75229b160f2ab973ull},
      {1, 150, 110, 0x29a32b7577e68c63ull}, {1, 75, 55, 0x9e1b520c39fcb36bull},
      {1, 100, 73, 0x7c15ddd1819220ffull}, {1, 190, 140, 0x4ded5b03abe325ebull},
      {2, 150, 110, 0x57aa01af98e77387ull}, {2, 75, 55, 0x55173b240150a1c3ull},
      {2, 100, 73, 0xa4b457eb8d6febafull}, {2, 190, 140, 0x60dcca02ddcd654full},
      {3, 150, 110, 0x25370ba578f080b3ull}, {3, 75, 55, 0x0b9449434963b687ull},
      {3, 100, 73, 0x1a35928324c43b71ull}, {3, 190, 140, 0x7b3eded3854a706full},
  };
  // The same bytes from every set of loops the processor can run (the
  // machines the tests run on, x86-64 ones, all have SSE2: a failed
  // detection would leave the 32-bit build on the plain loops).
#if defined(__i386__) || defined(__x86_64__)
  EXPECT_GE(static_cast<int>(BestPixelPath()), static_cast<int>(PixelPath::Sse2));
#endif
  for (PixelPath path : Paths()) {
  UsePixelPath(path);
  for (const Case& c : cases) {
    uint64_t h = 1469598103934665603ull;
    for (int mode = 0; mode <= 5; ++mode)
      for (int rotation = 0; rotation < 4; ++rotation)
        for (bool colour : {true, false}) {
          Processing p;
          p.whiteBalanceMode = mode;
          p.rotation = rotation;
          p.colour = colour;
          p.custom = {1.2, 0.9, 1.4};
          if (c.monitor == 1) p.monitor.greenX = 0.28;                    // other phosphors
          if (c.monitor == 2) p.monitor.gamma = 1.8;                      // another gamma
          if (c.monitor == 3) { p.monitor.whiteTemp = 9300; p.monitor.redX = 0.62; }
          const Output o = RunProcess(photo, p, c.winW, c.winH, sets);
          for (uint8_t b : o.bytes) h = (h ^ b) * 1099511628211ull;
        }
    EXPECT_EQ(h, c.want) << PixelPathName(ActivePixelPath()) << " loops, monitor " << c.monitor << " window "
                         << c.winW << " x " << c.winH << ": 0x" << std::hex << h << "ull";
  }
  }
  UsePlainPixelLoops(false);
}

}  // namespace
}  // namespace norrik::imaging
