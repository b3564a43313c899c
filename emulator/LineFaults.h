// Faults the emulator injects on request, from its command line and from a
// control file that tests rewrite while it runs (read again when it changes).
#pragma once
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "CameraModel.h"

namespace tamber {

struct LineFaults {
  bool noAnswer = false;   // the camera hears nothing and says nothing
  int64_t cutAfter = -1;   // pull the line once this many picture bytes have gone out
  int cutMs = 3000;        // how long a pulled line stays dead
  double damageRate = 0;   // chance that a byte is damaged, on its way to the camera and back
  int damageFrames = 0;    // damage one byte in each of the next N replies
  int dropFrames = 0;      // lose the next N replies entirely
  bool fragment = false;   // send replies in pieces of a few bytes
  int delayMs = 0;         // wait before each reply
  int floodMs = 0;         // answer each request with this long a stream of noise and stale frames
  uint32_t seed = 1;       // for the damage positions
  int restart = 0;         // a new value restarts the camera: it reads its state folder again and waits for a hello
};

// Applies one KEY=VALUE; false for an unknown key or a bad value.
bool ApplyFault(const std::string& keyValue, LineFaults& line, CameraFaults& camera, HostileFaults& hostile);
bool ApplyFault(const std::string& keyValue, LineFaults& line, CameraFaults& camera);

// What the faults do to the bytes on the line, apart from time: the emulator on
// its pty and the tests' in-process line share it.
class FaultyLine {
 public:
  LineFaults faults;
  void Arm(const LineFaults& f, uint64_t bulkBytesNow) {
    faults = f;
    rng_.seed(f.seed);
    cutBase_ = bulkBytesNow;
  }
  // Damages bytes on their way to the camera.
  void DamageRequest(uint8_t* p, size_t n);
  // Damages a frame the camera sends outside a reply (a keep-alive).
  void DamageExtra(uint8_t* p, size_t n) { Damage(p, n); }
  // Shapes a reply about to go out: how many of its bytes are sent (a pulled
  // line sends half, a lost reply none), with damage applied. cut tells that the
  // line is pulled from here on.
  size_t ShapeReply(std::vector<uint8_t>& out, uint64_t bulkBytesNow, bool& cut);
  // Noise with stale frames mixed in, n bytes of it.
  std::vector<uint8_t> Flood(size_t n);
  uint32_t Random() { return rng_(); }

 private:
  void Damage(uint8_t* p, size_t n);
  std::mt19937 rng_{1};
  uint64_t cutBase_ = 0;
};

class ControlFile {
 public:
  explicit ControlFile(std::string path) : path_(std::move(path)) {}
  // True when the file appeared, changed or vanished since the last call.
  bool Changed();
  // Applies every KEY=VALUE line of the file (unknown lines are ignored).
  void Apply(LineFaults& line, CameraFaults& camera, HostileFaults& hostile) const;

 private:
  std::string path_;
  bool seen_ = false;
  int64_t mtimeNs_ = 0, size_ = -1, inode_ = 0;
};

}  // namespace tamber
