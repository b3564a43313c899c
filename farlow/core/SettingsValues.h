// The preferences record and the conversions between its fields and the
// texts of the settings file: defaults, corrections and formats.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct SettingsRecord {
  int16_t ComPort;       // 0 Auto Search, 1-4 COM1-COM4
  int16_t BaudRate;      // hundreds of bit/s: 96, 192, 384, 576, 1152, 2304
  int16_t TransferSize;  // 0 1280x960, 1 960x720, 2 640x480, 3 320x240
  int16_t spare;
  double RedX, RedY, GrnX, GrnY, BluX, BluY;  // monitor phosphor chromaticities
  double CRTGamma;
  double WhiteTemp;  // kelvin
};

namespace settings {

constexpr char kSection[] = "Preferences";
constexpr char kEraseSection[] = "EraseCamera";

constexpr int kDefaultComPort = 0;
constexpr int kDefaultBaudRate = 96;
constexpr int kDefaultTransferSize = 0;

// The eight colour keys in the order they are read and written.
struct ColourKey {
  const char* key;
  const char* defaultText;
  double factory;
  double SettingsRecord::*field;
};
inline constexpr ColourKey kColourKeys[8] = {
    {"RedXChroma", "0.64", 0.64, &SettingsRecord::RedX}, {"RedYChroma", "0.33", 0.33, &SettingsRecord::RedY},
    {"GrnXChroma", "0.30", 0.30, &SettingsRecord::GrnX}, {"GrnYChroma", "0.60", 0.60, &SettingsRecord::GrnY},
    {"BluXChroma", "0.15", 0.15, &SettingsRecord::BluX}, {"BluYChroma", "0.06", 0.06, &SettingsRecord::BluY},
    {"CRTGamma", "2.3", 2.3, &SettingsRecord::CRTGamma},  {"WhiteTemp", "6500", 6500.0, &SettingsRecord::WhiteTemp},
};

// Corrections of the integers read from the file. A value that does not fit
// the record's 16-bit field reads as the default.
int16_t CorrectComPort(int32_t value);       // negative -> 0
int16_t CorrectBaudRate(int32_t value);      // not one of the offered speeds -> 96
int16_t CorrectTransferSize(int32_t value);  // negative -> 0

// A colour value from its text: an empty text or a negative (or infinite)
// value gives the factory value; a text without a number reads as 0.0.
double ColourValueFromText(std::string_view text, double factory);
// "%f": six decimals (0.64 -> "0.640000").
std::string FormatColourValue(double value);

// The eight factory colour values put into a record.
void SetFactoryColours(SettingsRecord& record);
// The eight colour values of a record, in the order of kColourKeys.
using ColourValues = std::array<double, 8>;
ColourValues ColoursOf(const SettingsRecord& record);
void SetColours(SettingsRecord& record, const ColourValues& values);

// The speeds the Connection Setup page offers, in hundreds of bit/s.
inline constexpr int16_t kSpeeds[6] = {96, 192, 384, 576, 1152, 2304};
bool IsOfferedSpeed(int32_t speed);

// The rule the Display Setup page applies to the eight colour values (in the
// order of kColourKeys): each must be a number above 0; gamma from 0.11 to
// below 4.0; the white temperature a multiple of 100 from 4500 to 9500; each
// phosphor's x + y above 0 and below 1 (the x field is the error field).
// Returns the first field that breaks it, or -1.
constexpr int kGammaField = 6;
constexpr int kWhiteTempField = 7;
int CheckColourValues(const double (&values)[8]);

// Replaces every colour value that rule refuses by its factory value (both
// values of a phosphor whose sum is out of range) and a speed that is not
// offered by 9600 bit/s. Each replacement is described in corrections, as
// "CRTGamma 0 -> 2.3".
void HealPreferences(SettingsRecord& record, std::vector<std::string>& corrections);

}  // namespace settings
