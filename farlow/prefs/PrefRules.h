// The rules of the Preferences pages that need no window: which serial ports
// the port list offers and which entry it selects, the speed list's entries,
// the display values' texts (how they are shown, how typed text is read and
// which value is out of range), and the picture sizes of the transfer sizes.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace prefs {

// ---- Connection Setup ----

// The port numbers the port list offers, in number order: each n from 0
// (Auto Search) to count - 1 whose available flag is set.
std::vector<int> OfferedPorts(const uint8_t* available, size_t count);
// The entry to select for a port: its place among the offered ports, or 0
// when it is not offered.
int PortEntryFor(const std::vector<int>& offered, int port);
// The text of port n (from 1) in the list: the text of "COM 1" with its number
// replaced, so that every port reads as COM1-COM4 do ("COM 12").
std::string PortName(int n, const std::string& comOneText);
// The port an entry stands for; 0 (Auto Search) for an entry that is none.
int PortForEntry(const std::vector<int>& offered, int entry);

// The speed list "9600", "19200", "38400", "57600", "115200", "230400" and
// the speeds in hundreds of bit/s: an unknown speed selects 9600, an unknown
// entry stands for 9600.
int SpeedEntryFor(int speed);
int16_t SpeedForEntry(int entry);

// ---- Display Setup ----

// The eight values in edit order: RedX, RedY, GrnX, GrnY, BluX, BluY,
// gamma, white temperature.
constexpr int kDisplayValues = 8;
constexpr int kGammaField = 6;
constexpr int kWhiteTempField = 7;

// The text an edit shows for a value: chromaticities "%6.4f" cut to 5
// characters, gamma "%3.2f" cut to 4, white temperature "%6.1f" cut to 4;
// then the trailing zeros of a fraction go, and its point when nothing
// follows it ("0.6400" -> "0.64", "6500.0" -> "6500", "0.0000" -> "0").
std::string DisplayValueText(int field, double value);
// Removes the trailing zeros of a number's fraction, and the point when only
// it is left. A text without a point is kept.
std::string TrimFraction(std::string text);

// Typed text of one edit: at most its first 5 characters count; they must
// be digits and points, must not begin with a point, and their value (the
// leading number: "1.2.3" reads 1.2) must be greater than 0.
struct TypedValue {
  bool ok;
  double value;
};
TypedValue ReadTypedValue(std::string_view text);

// The check of Apply: the first edit whose text is unreadable, then gamma
// (0.11 to below 4.0), then white temperature (a multiple of 100 from 4500
// to 9500), then each phosphor's x + y (above 0 and below 1; the x edit is
// the error edit). errorField -1: all values good and in `values`.
struct DisplayCheck {
  int errorField;
  std::array<double, kDisplayValues> values;
};
DisplayCheck CheckDisplayTexts(const std::array<std::string, kDisplayValues>& texts);
// The message string shown for an error field: phosphor, gamma or white
// temperature out of range.
unsigned OutOfRangeMessageFor(int errorField);

// ---- Transfer Resolution ----

// The picture size of a transfer size index 0-3 (1280 x 960 to 320 x 240);
// false for any other index.
bool PictureSizeFor(int transferSize, int32_t& width, int32_t& height);
// Whether a picture with this thumbnail width comes from this camera (80 or
// 60 pixels) and so is delivered at the transfer size.
bool IsTamberThumbnail(int32_t thumbnailWidth);

}  // namespace prefs
