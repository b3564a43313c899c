// The emulator's command line: its options, their check and the usage text.
#pragma once
#include <string>
#include <vector>

namespace tamber {

struct Options {
  std::string prefix, state, control, pidFile, photos;
  bool oldCamera = false;
  int com = 0;
  bool pacing = true;
  std::vector<std::string> faults;
};

// Prints the usage text to stderr.
void Usage();
// False for an unknown option, a missing value, or a missing prefix, state
// folder or port number (COM1-COM256).
bool ParseOptions(int argc, char** argv, Options& o);

}  // namespace tamber
