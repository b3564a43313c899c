// The line loop's faults: the control file read again when it changes (over
// the command line's faults), the camera switched off and on, the pulled line
// and its return, and each reply shaped by the faults on its way out.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "LineLoop.h"

namespace tamber {

void LineLoop::EndCutWhenDue() {
  if (cutActive_ && Clock::now() >= cutUntil_) {
    // The line comes back: the camera has lost the session and waits for a hello.
    cutActive_ = false;
    LoseSession();
  }
}

bool LineLoop::ApplyControl() {
  LineFaults next = base_;
  camera_.faults = baseCamera_;
  camera_.hostile = baseHostile_;
  control_.Apply(next, camera_.faults, camera_.hostile);
  line_.Arm(next, camera_.bulkBytesSent());
  if (next.restart == restarts_) return true;
  // Switched off and on: everything the camera holds comes from its state folder again.
  restarts_ = next.restart;
  CameraModel fresh(o_.state);
  fresh.SetPhotographs(photos_);
  std::string error;
  if (!fresh.Load(error)) {
    std::fprintf(stderr, "tamber-camera: restart: %s\n", error.c_str());
    return false;
  }
  fresh.faults = camera_.faults;
  fresh.hostile = camera_.hostile;
  camera_ = std::move(fresh);
  LoseSession();
  return true;
}

void LineLoop::SendReply(std::vector<uint8_t>& out) {
  if (faults_.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(faults_.delayMs));
  if (faults_.floodMs > 0) {
    // A camera gone mad: noise for a while instead of its answer.
    const size_t bytes = o_.pacing ? std::max<size_t>(64, speed_ / 10 * faults_.floodMs / 1000) : 200000;
    out = line_.Flood(bytes);
  }
  bool cut = false;
  const size_t sendBytes = line_.ShapeReply(out, camera_.bulkBytesSent(), cut);
  if (cut) {
    cutActive_ = true;
    cutUntil_ = Clock::now() + std::chrono::milliseconds(faults_.cutMs);
  }
  size_t at = 0;
  while (at < sendBytes && !gStop) {
    size_t piece = std::min<size_t>(sendBytes - at, 256);
    if (faults_.fragment) piece = std::min<size_t>(piece, 1 + line_.Random() % 31);
    pacer_.Send(piece);
    if (!WriteAll(master_, out.data() + at, piece)) break;
    at += piece;
    if (faults_.fragment) std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
}

}  // namespace tamber
