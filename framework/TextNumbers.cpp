// Decimal conversions over plain text, free of any platform header.
#include "framework/TextNumbers.h"

#include <charconv>
#include <limits>

namespace fw {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int32_t ParseDecimalInt(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > kLimit) value = kLimit;  // saturate, keep consuming digits
  }
  if (negative) return static_cast<int32_t>(-value);
  return value > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                     : static_cast<int32_t>(value);
}

double ParseDecimalReal(std::string_view text, bool* found) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  const size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  }
  if (digits == 0) {
    if (found) *found = false;
    return 0.0;
  }
  // An exponent counts only when at least one digit follows it.
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < text.size() && IsDigit(text[j])) {
      while (j < text.size() && IsDigit(text[j])) ++j;
      i = j;
    }
  }
  // The scanned prefix is a plain decimal number. from_chars reads it the same
  // whatever C locale the host application has set.
  const bool negative = text[start] == '-';
  size_t from = start + ((text[start] == '+' || text[start] == '-') ? 1 : 0);
  double value = 0.0;
  auto [end, error] = std::from_chars(text.data() + from, text.data() + i, value);
  (void)end;
  if (error == std::errc::result_out_of_range) {
    // Too large becomes infinity, too small becomes zero.
    const bool tiny = text.substr(from, i - from).find("e-") != std::string_view::npos ||
                      text.substr(from, i - from).find("E-") != std::string_view::npos;
    value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
  }
  if (found) *found = true;
  return negative ? -value : value;
}

}  // namespace fw
