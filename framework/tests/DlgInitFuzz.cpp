// Fuzz target: dialog initialisation data and decimal number text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "framework/DlgInit.h"
#include "framework/TextNumbers.h"

// Feeds the fuzzer's bytes to the dialog data and number parsers and traps when an entry's text is
// longer than the whole input it was read from.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto entries = fw::ParseDlgInit(data, size);
  for (const auto& e : entries)
    if (e.text.size() > size) __builtin_trap();
  std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)fw::ParseDecimalInt(text);
  bool found = false;
  (void)fw::ParseDecimalReal(text, &found);
  return 0;
}
