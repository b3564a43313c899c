// Decimal text to number conversions used for profile values and dialog
// fields: the leading numeric part counts, anything after it is ignored.
#pragma once
#include <cstdint>
#include <string_view>

namespace fw {

// Leading blanks, an optional sign and decimal digits; no digits gives 0.
// Values beyond the 32-bit range saturate instead of wrapping.
int32_t ParseDecimalInt(std::string_view text);

// Leading blanks, an optional sign, digits with an optional fraction and an
// optional exponent. *found tells whether there was a numeric part at all;
// without one the result is 0.0. Words such as "inf" or "nan" and hex forms
// are not numbers here. A value too large for a double gives +-infinity.
double ParseDecimalReal(std::string_view text, bool* found = nullptr);

}  // namespace fw
