// Norrik's picture processing: the JPEG codec, white balance, colour
// correction to the user's monitor, quarter turns, scaling to the output
// window and bitmap row output. Pure C++, no Win32; nothing here throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace norrik::imaging {

// Results of this library; the driver maps every failure to its own code
// (a damaged stream or bad settings to "image processing failed", memory to
// "out of memory").
enum class Status : int {
  Ok = 0,
  InvalidArgument,   // a size, rotation, mode or factor outside its range
  BadMonitor,        // monitor colour values that describe no monitor
  BufferTooSmall,    // the caller's output buffer cannot hold the result
  BadJpeg,           // the JPEG stream is damaged, truncated or not baseline
  TooLarge,          // a picture larger than kMaxDimension on a side
  OutOfMemory,
};
const char* StatusName(Status status);

constexpr int kMaxDimension = 4096;

// A picture in memory: rows top-down, each width * 3 bytes of red, green,
// blue, no padding.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;

  bool IsValid() const {
    return width > 0 && height > 0 &&
           rgb.size() == static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
  }
};

// New image of the given size filled with one colour.
Status MakeImage(int width, int height, Image& out);

// ---- JPEG (baseline, libjpeg-turbo) ----

// quality is libjpeg's 1-100 scale. Output is a complete JFIF stream.
Status EncodeJpeg(const Image& image, int quality, std::vector<uint8_t>& out);
// Decodes a sequential (baseline) JPEG stream, colour or grey, to RGB. A
// damaged or truncated stream, and a progressive or arithmetic-coded one,
// give BadJpeg (never a partial picture, never an exit).
Status DecodeJpeg(const uint8_t* data, size_t size, Image& out);
// Reads only the header: picture size and component count.
Status ReadJpegSize(const uint8_t* data, size_t size, int& width, int& height);

// ---- Processing ----

// White-balance modes, as the driver's processing record numbers them.
enum WhiteBalanceMode : int {
  kWhiteBalanceAuto = 0,         // estimates the scene's white from the picture
  kWhiteBalanceDaylight = 1,     // the picture's daylight / flash set
  kWhiteBalanceTungsten = 2,     // the picture's tungsten set
  kWhiteBalanceFluorescent = 3,  // the picture's fluorescent set
  kWhiteBalanceNone = 4,         // colours as the camera recorded them
  kWhiteBalanceCustom = 5,       // Processing::custom
};

// Gains for the red, green and blue channels, applied to linear light.
// (1, 1, 1) changes nothing.
struct Factors {
  double red = 1.0;
  double green = 1.0;
  double blue = 1.0;
};

// The factor sets a picture carries (ZPT attributes; ExtendedInfo 56, 80,
// 104 and 128).
struct WhiteBalanceSets {
  Factors asShot;
  Factors daylight;
  Factors tungsten;
  Factors fluorescent;
};

// The eight monitor colour values, in the order of the settings and of the
// processing record (byte 48 on): phosphor chromaticities x, y of red, green
// and blue, the monitor's gamma and its white temperature in kelvin.
// The defaults are the factory values: an ordinary sRGB-like monitor, for
// which the correction is near-neutral.
struct MonitorColour {
  double redX = 0.64, redY = 0.33;
  double greenX = 0.30, greenY = 0.60;
  double blueX = 0.15, blueY = 0.06;
  double gamma = 2.3;
  double whiteTemp = 6500.0;
};

struct Processing {
  int rotation = 0;          // quarter turns counter-clockwise, 0-3
  bool colour = true;        // true: 24-bit blue, green, red; false: 8-bit grey
  int whiteBalanceMode = kWhiteBalanceAuto;  // 0-5
  Factors custom;            // used in mode 5 only; each factor in (0, 64]
  MonitorColour monitor;
};

// Bytes per row of a Windows bitmap: rows padded to a multiple of 4 bytes.
size_t BitmapRowBytes(int width, int bitsPerPixel);

// Size of the processed picture for an output window of windowWidth x
// windowHeight: the window itself for rotations 0 and 2, turned (height x
// width) for 1 and 3.
void OutputSize(int windowWidth, int windowHeight, int rotation, int& width, int& height);

// Height of the output window for a width: 1280 -> 960, 960 -> 720, 640 -> 480,
// 320 -> 240.
inline int WindowHeightForWidth(int width) { return width * 3 / 4; }

// What Process used, for the caller's records.
struct ProcessResult {
  int width = 0;            // output width and height in pixels (after turning)
  int height = 0;
  size_t rowBytes = 0;      // stride used
  Factors factors;          // white-balance gains applied (mode 0: the estimate)
};

// Scales src to windowWidth x windowHeight (area average when shrinking,
// bilinear when growing; the aspect is not kept), applies white balance and
// the colour correction, turns it by p.rotation quarter turns and writes
// bottom-up rows (the first row in out is the picture's bottom row), ready to
// follow a bitmap header: 3 bytes blue, green, red per pixel, or 1 byte grey.
// rowBytes is the distance between rows in out; 0 means BitmapRowBytes of the
// output width. outSize must hold rowBytes * output height bytes, else
// BufferTooSmall and out is untouched. Padding bytes are written as 0.
// A thumbnail is processed the same way with the thumbnail's own size as the
// window and rotation 0.
Status Process(const Image& src, const WhiteBalanceSets& sets, const Processing& p,
               int windowWidth, int windowHeight, uint8_t* out, size_t outSize,
               size_t rowBytes, ProcessResult* result = nullptr);

// True when DecodeJpegInPlace can serve a stream of width x height: the
// picture is the window's size (no scaling), the output is colour and the
// rotation is 0 or 2.
bool CanDecodeInPlace(int width, int height, const Processing& p, int windowWidth, int windowHeight);

// DecodeJpeg followed by Process, giving the same bytes, for the case
// CanDecodeInPlace accepts: libjpeg writes the rows straight into out and
// the processing runs there, so no decoded copy of the picture is held.
// Other requests give InvalidArgument. On BadJpeg out may hold part of the
// picture.
Status DecodeJpegInPlace(const uint8_t* data, size_t size, const WhiteBalanceSets& sets, const Processing& p,
                         int windowWidth, int windowHeight, uint8_t* out, size_t outSize, size_t rowBytes,
                         ProcessResult* result = nullptr);

// DecodeJpeg followed by Process, giving the same bytes, for any request:
// the in-place path where CanDecodeInPlace accepts it; otherwise the
// decoded rows are processed as they come (a k x k box shrink is folded in
// a ring of rows, so no full-size copy is held; with the gains known before,
// rows are rendered while still in the cache). On BadJpeg out may hold part
// of the picture.
Status DecodeJpegAndProcess(const uint8_t* data, size_t size, const WhiteBalanceSets& sets, const Processing& p,
                            int windowWidth, int windowHeight, uint8_t* out, size_t outSize, size_t rowBytes,
                            ProcessResult* result = nullptr);

// The per-pixel work runs one of three sets of loops that give the same
// bytes: plain ones, ones for processors with SSE2 and ones for processors
// with SSSE3 too, chosen at run time; each path can run those before it.
enum class PixelPath { Plain, Sse2, Ssse3 };
PixelPath BestPixelPath();    // what this processor can run
PixelPath ActivePixelPath();  // what the processing uses now
const char* PixelPathName(PixelPath path);
// The loops of this path from now on, or of the best this processor can run
// where it cannot run them (for tests and benchmarks).
void UsePixelPath(PixelPath path);
// true: UsePixelPath(PixelPath::Plain); false: the best again.
void UsePlainPixelLoops(bool plain);

// The gains that mode 0 would use for this picture.
Factors EstimateWhiteBalance(const Image& src);

// Plain scaling of an image (area average / bilinear as above), for thumbnails.
Status Resize(const Image& src, int width, int height, Image& out);

// Copies an image into bottom-up blue, green, red rows of rowBytes each
// (0: BitmapRowBytes), with no processing: the layout of a thumbnail buffer.
Status ToBitmapRows(const Image& src, uint8_t* out, size_t outSize, size_t rowBytes);

// ---- Scenes for the camera emulator ----

// A recognisable picture: a 6 x 4 colour chart with a grey ramp, a frame and
// the number (seed % 10000) in large digits in its middle, with colours that
// vary a little with the seed. width and height 16 to kMaxDimension.
Status MakeScene(uint32_t seed, int width, int height, Image& out);

}  // namespace norrik::imaging
