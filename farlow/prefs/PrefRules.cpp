// The Preferences pages' rules on ports, speeds, display values and sizes.
#include "farlow/prefs/PrefRules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "farlow/core/SettingsValues.h"
#include "framework/TextNumbers.h"
#include "hestrum/ResourceIds.h"

namespace prefs {

namespace {
using settings::kSpeeds;
constexpr size_t kTypedChars = 5;
}  // namespace

std::vector<int> OfferedPorts(const uint8_t* available, size_t count) {
  std::vector<int> ports;
  for (size_t n = 0; n < count; ++n)
    if (available[n]) ports.push_back(static_cast<int>(n));
  return ports;
}

std::string PortName(int n, const std::string& comOneText) {
  const size_t one = comOneText.rfind('1');
  if (one == std::string::npos) return comOneText + " " + std::to_string(n);
  return comOneText.substr(0, one) + std::to_string(n) + comOneText.substr(one + 1);
}

int PortEntryFor(const std::vector<int>& offered, int port) {
  for (size_t i = 0; i < offered.size(); ++i)
    if (offered[i] == port) return static_cast<int>(i);
  return 0;
}

int PortForEntry(const std::vector<int>& offered, int entry) {
  if (entry < 0 || static_cast<size_t>(entry) >= offered.size()) return 0;
  return offered[static_cast<size_t>(entry)];
}

int SpeedEntryFor(int speed) {
  for (int i = 1; i < 6; ++i)
    if (kSpeeds[i] == speed) return i;
  return 0;
}

int16_t SpeedForEntry(int entry) { return entry >= 1 && entry < 6 ? kSpeeds[entry] : kSpeeds[0]; }

std::string TrimFraction(std::string text) {
  if (text.find('.') == std::string::npos) return text;
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

std::string DisplayValueText(int field, double value) {
  const char* format = "%6.4f";
  size_t chars = 5;
  if (field == kGammaField) {
    format = "%3.2f";
    chars = 4;
  } else if (field == kWhiteTempField) {
    format = "%6.1f";
    chars = 4;
  }
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  std::string shown(text);
  if (shown.size() > chars) shown.resize(chars);
  return TrimFraction(shown);
}

TypedValue ReadTypedValue(std::string_view text) {
  text = text.substr(0, kTypedChars);
  if (text.empty() || text.front() == '.') return {false, 0.0};
  for (char c : text)
    if (!(c == '.' || (c >= '0' && c <= '9'))) return {false, 0.0};
  const double value = fw::ParseDecimalReal(text);
  return {value > 0.0, value};
}

DisplayCheck CheckDisplayTexts(const std::array<std::string, kDisplayValues>& texts) {
  DisplayCheck check{-1, {}};
  for (int i = 0; i < kDisplayValues; ++i) {
    const TypedValue typed = ReadTypedValue(texts[static_cast<size_t>(i)]);
    if (!typed.ok) {
      check.errorField = i;
      return check;
    }
    check.values[static_cast<size_t>(i)] = typed.value;
  }
  // The values themselves follow the rule the settings file is read by.
  double values[kDisplayValues];
  std::copy(check.values.begin(), check.values.end(), values);
  check.errorField = settings::CheckColourValues(values);
  return check;
}

unsigned OutOfRangeMessageFor(int errorField) {
  if (errorField == kGammaField) return IDS_MSG_GAMMA_OUT_OF_RANGE;
  if (errorField == kWhiteTempField) return IDS_MSG_WHITE_TEMP_OUT_OF_RANGE;
  return IDS_MSG_PHOSPHOR_OUT_OF_RANGE;
}

bool PictureSizeFor(int transferSize, int32_t& width, int32_t& height) {
  static constexpr int32_t kSizes[4][2] = {{1280, 960}, {960, 720}, {640, 480}, {320, 240}};
  if (transferSize < 0 || transferSize > 3) return false;
  width = kSizes[transferSize][0];
  height = kSizes[transferSize][1];
  return true;
}

bool IsTamberThumbnail(int32_t thumbnailWidth) { return thumbnailWidth == 80 || thumbnailWidth == 60; }

}  // namespace prefs
