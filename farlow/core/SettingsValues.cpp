// Settings values: corrections and text formats, free of any platform header.
#include "farlow/core/SettingsValues.h"

#include <cmath>
#include <charconv>
#include <cstdio>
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
  if (!IsOfferedSpeed(value)) return kDefaultBaudRate;
  return static_cast<int16_t>(value);
}

bool IsOfferedSpeed(int32_t speed) {
  for (int16_t s : kSpeeds)
    if (s == speed) return true;
  return false;
}

namespace {
// Typed values have at most four decimals: the bounds count in ten-thousandths,
// so that a bound such as x + y < 1 does not depend on how the sum of two
// binary fractions rounds (x87 keeps extra precision). Values far outside any
// bound are decided before they are scaled.
constexpr double kLargest = 1e9;
long long TenThousandths(double v) { return std::llround(v * 10000.0); }
}  // namespace

int CheckColourValues(const double (&v)[8]) {
  for (int i = 0; i < 8; ++i)
    if (!(std::isfinite(v[i]) && v[i] > 0.0 && v[i] < kLargest)) return i;
  const long long gamma = TenThousandths(v[kGammaField]);
  if (!(gamma >= 1100 && gamma < 40000)) return kGammaField;
  const double white = v[kWhiteTempField];
  if (!(white >= 4500.0 && white <= 9500.0) || static_cast<long>(white) % 100 != 0) return kWhiteTempField;
  for (int x = 0; x < 6; x += 2) {
    const long long sum = TenThousandths(v[x]) + TenThousandths(v[x + 1]);
    if (!(sum > 0 && sum < 10000)) return x;
  }
  return -1;
}

void HealPreferences(SettingsRecord& record, std::vector<std::string>& corrections) {
  double values[8];
  for (int i = 0; i < 8; ++i) values[i] = record.*kColourKeys[i].field;
  auto heal = [&](int i) {
    char text[96];
    std::snprintf(text, sizeof text, "%s %g -> %g", kColourKeys[i].key, values[i], kColourKeys[i].factory);
    corrections.push_back(text);
    values[i] = kColourKeys[i].factory;
  };
  // The factory values pass the rule: each refusal is healed at its field (a
  // phosphor at both of its fields) until none is left.
  for (int field = CheckColourValues(values); field >= 0; field = CheckColourValues(values)) {
    const bool single = !(std::isfinite(values[field]) && values[field] > 0.0 && values[field] < kLargest);
    if (single || field >= kGammaField) {
      heal(field);
    } else {
      if (values[field] != kColourKeys[field].factory) heal(field);
      if (values[field + 1] != kColourKeys[field + 1].factory) heal(field + 1);
    }
  }
  for (int i = 0; i < 8; ++i) record.*kColourKeys[i].field = values[i];
  if (!IsOfferedSpeed(record.BaudRate)) {
    corrections.push_back("BaudRate " + std::to_string(record.BaudRate) + " -> " + std::to_string(kDefaultBaudRate));
    record.BaudRate = kDefaultBaudRate;
  }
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

ColourValues ColoursOf(const SettingsRecord& record) {
  ColourValues values{};
  for (size_t i = 0; i < values.size(); ++i) values[i] = record.*kColourKeys[i].field;
  return values;
}

void SetColours(SettingsRecord& record, const ColourValues& values) {
  for (size_t i = 0; i < values.size(); ++i) record.*kColourKeys[i].field = values[i];
}

}  // namespace settings
