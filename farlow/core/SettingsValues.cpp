// Settings values: corrections and text formats, free of any platform header.
#include "farlow/core/SettingsValues.h"

#include <cmath>
#include <charconv>
#include <limits>

#include "framework/TextNumbers.h"

namespace settings {
namespace {
bool FitsInt16(int32_t v) { return v >= std::numeric_limits<int16_t>::min() && v <= std::numeric_limits<int16_t>::max(); }
}  // namespace

int16_t CorrectComPort(int32_t value) {
  if (!FitsInt16(value) || value < 0) return kDefaultComPort;
  return static_cast<int16_t>(value);
}

int16_t CorrectBaudRate(int32_t value) {
  if (value < 96 || value > 2304) return kDefaultBaudRate;
  return static_cast<int16_t>(value);
}

int16_t CorrectTransferSize(int32_t value) {
  if (!FitsInt16(value) || value < 0) return kDefaultTransferSize;
  return static_cast<int16_t>(value);
}

double ColourValueFromText(std::string_view text, double factory) {
  double value = -1.0;
  if (!text.empty()) value = fw::ParseDecimalReal(text);
  if (value >= 0.0 && std::isfinite(value)) return value;
  return factory;
}

std::string FormatColourValue(double value) {
  // The text of "%f" (six decimals), but always with a point: printf would
  // follow a C locale that the host application may have set. The largest
  // double takes 316 characters, so the buffer never cuts.
  char text[400];
  auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
  if (error != std::errc()) return "0.000000";
  return std::string(text, end);
}

void SetFactoryColours(SettingsRecord& record) {
  for (const auto& key : kColourKeys) record.*key.field = key.factory;
}

}  // namespace settings
