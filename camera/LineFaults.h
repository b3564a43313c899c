// Faults the emulator injects on request, from its command line and from a
// control file that tests rewrite while it runs (read again when it changes).
#pragma once
#include <cstdint>
#include <string>

#include "CameraModel.h"

namespace tamber {

struct LineFaults {
  bool noAnswer = false;   // the camera hears nothing and says nothing
  int64_t cutAfter = -1;   // pull the line once this many picture bytes have gone out
  int cutMs = 3000;        // how long a pulled line stays dead
  double damageRate = 0;   // chance that a sent byte is damaged
  int damageFrames = 0;    // damage one byte in each of the next N replies
  int dropFrames = 0;      // lose the next N replies entirely
  bool fragment = false;   // send replies in pieces of a few bytes
  int delayMs = 0;         // wait before each reply
  uint32_t seed = 1;       // for the damage positions
};

// Applies one KEY=VALUE; false for an unknown key or a bad value.
bool ApplyFault(const std::string& keyValue, LineFaults& line, CameraFaults& camera);

class ControlFile {
 public:
  explicit ControlFile(std::string path) : path_(std::move(path)) {}
  // True when the file appeared, changed or vanished since the last call.
  bool Changed();
  // Applies every KEY=VALUE line of the file (unknown lines are ignored).
  void Apply(LineFaults& line, CameraFaults& camera) const;

 private:
  std::string path_;
  bool seen_ = false;
  int64_t mtimeNs_ = 0, size_ = -1, inode_ = 0;
};

}  // namespace tamber
