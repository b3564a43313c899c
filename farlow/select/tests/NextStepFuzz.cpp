// Fuzz target: the tree's next-step test, the wanted prefix and the
// extension rules on arbitrary targets and names.
#include <cstddef>
#include <cstdint>
#include <string>

#include "farlow/select/FinderRules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int step = data[0] % 8;
  const bool away = data[1] & 1;
  // Fields separated by '|': target, display name, parsing name, desktop dir, special names.
  std::string fields[7];
  int f = 0;
  for (size_t i = 2; i < size && f < 7; ++i) {
    if (data[i] == '|') ++f;
    else fields[f] += static_cast<char>(data[i]);
  }
  finder::ShellNames names{fields[3], fields[4], fields[5], fields[6]};
  bool flag = away;
  const bool next = finder::IsNextStep(fields[0], names, {fields[1], fields[2], step}, flag);
  if (step == 1 && !away && !next) __builtin_trap();  // the first desktop entry always qualifies
  const std::string prefix = finder::WantedPrefix(fields[0], step);
  if (!finder::StartsWith(fields[0], prefix)) __builtin_trap();
  const std::string with = finder::WithFilterExtension(fields[0], "*.ZPT");
  if (!finder::StartsWith(with, fields[0])) __builtin_trap();
  (void)finder::MatchesFilter("*.ZPT", fields[2]);
  (void)finder::SelectedListText(fields[1], away);
  return 0;
}
