// The driver's state for one opened driver block (NrkSession) and the policy
// that keeps its camera session going: the registry of live sessions, the
// opening of the line (one port, or a search of every port), recovery of a
// camera that stopped answering and the retry of a command after it, the
// estimate of the line's damage that sizes the pieces and bursts of the burst
// reader, and the cache of the last picture information. Session.cpp holds it;
// Driver.cpp's exports, BurstReader.cpp and Pictures.cpp use it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "diag/DiagLog.h"
#include "norrik/Norrik.h"
#include "norrik/protocol/Link.h"

struct NrkSession {
  bool cameraOpen = false;
  int mode = NRK_MODE_NO_CAMERA;
  std::unique_ptr<norrik::proto::ByteChannel> channel;
  std::unique_ptr<norrik::proto::Link> link;
  ImageProcessingRecord processing{};
  NrkOutputWindow window{};
  // Table sizes the caller allocated from the last status and album table:
  // the driver never writes more entries than those, whatever the camera says.
  int albumCount[2] = {-1, -1};
  int memoryPictures[2] = {-1, -1};  // pictures of each memory, for album -1
  std::vector<int> pictureCount[2];
  bool busy = false;  // inside a call that runs the progress function
  uint32_t bps = 0;       // the speed the session was opened at
  bool lost = false;      // the camera stopped answering: greet it again before the next command
  int port = 0;           // the port the camera answered on
  // What the line showed of its damage: frames that came damaged or not at
  // all, against the bytes that crossed (the previous session's on the port,
  // weighed down, to start with). The piece size and the burst length follow.
  double lineDamaged = 0, lineBytes = 0;
  norrik::proto::LinkStats seen;  // the link's counters when they were last taken in
  // The last picture information the camera gave, reused for the same
  // address while nothing can have changed it: a take, a delete, a setting
  // or album written, a reopening or recovery of the session, a failed
  // exchange and a status whose counts moved all forget it.
  struct {
    bool valid = false;
    int32_t memory = 0, album = 0, picture = 0;
    uint8_t thumbnail = 0;  // the thumbnail kind the record was asked with
    norrik::proto::PictureRecord record;
  } info;
  int32_t statusCounts[7] = {-1, -1, -1, -1, -1, -1, -1};  // of the last status read
};

namespace norrik {
namespace driver {

// Runs a function body; memory exhaustion and anything unexpected become codes.
// While the diagnostic log is on, each call leaves a line with its result.
template <typename F>
NrkStatus Guard(F&& body, const char* function = __builtin_FUNCTION()) {
  NrkStatus rc;
  try {
    rc = body();
  } catch (const std::bad_alloc&) {
    rc = NRK_ERR_NO_MEMORY;
  } catch (...) {
    rc = NRK_ERR_PROCESSING;
  }
  DIAG_LOG("Norrik", "%s -> %d", function, rc);
  return rc;
}

// The live session of a driver call's camera block (NRK_ERR_STATE for a stale
// or foreign one, NRK_ERR_REENTERED from inside a progress function).
NrkStatus SessionOf(NrkCameraBlock* camera, NrkSession*& s);
// The session of a camera call that needs the camera on the line.
NrkStatus CameraOf(NrkCameraBlock* camera, NrkSession*& s);

// Live sessions: only a registered pointer is taken for a session.
void AddSession(NrkSession* s);
void RemoveSession(NrkSession* s);
bool IsSession(const NrkSession* s);

// Closes the line of a session's camera and forgets everything learnt from it,
// as opening the camera again starts a fresh session.
void ResetSession(NrkSession* s);
// Opens the camera's line at bps: on port, or with port 0 a search of the
// system's ports in number order, the first camera that answers taken. On
// success the session holds the line, on the port found, with what that port's
// last session showed of its damage; hello holds the camera's answer.
NrkStatus OpenLine(NrkSession* s, int port, uint32_t bps, proto::HelloReply& hello);
// The ports a search tries and NrkProbePorts probes.
std::vector<int> Ports();

bool IsLineFailure(NrkStatus rc);
// Brings a camera that stopped answering back into the session.
NrkStatus Recover(NrkSession* s);

// Runs a command's exchanges. A camera lost earlier is greeted again first; a
// line failure brings the session back once, and a command that may run twice
// (it reads, or sets what it sets again) is then tried again. A take or delete
// is not: the camera may have run it and lost only its answer.
template <typename F>
NrkStatus Converse(NrkSession* s, bool repeatable, F&& command) {
  if (s->lost) {
    const NrkStatus rc = Recover(s);
    if (rc != NRK_OK) return IsLineFailure(rc) ? rc : static_cast<NrkStatus>(NRK_ERR_NO_ANSWER);
  }
  NrkStatus rc = command();
  if (!IsLineFailure(rc) || s->lost) return rc;  // lost: the command's own try to recover failed
  if (s->link->gaveUpBusy()) {
    // Still working after the longest wait: greeted again before the next command, not now.
    s->lost = true;
    return rc;
  }
  if (Recover(s) == NRK_OK && repeatable) rc = command();
  return rc;
}

// Marks the session busy for the length of a call that runs the progress function.
class BusyScope {
 public:
  explicit BusyScope(NrkSession* s) : s_(s) { s_->busy = true; }
  ~BusyScope() { s_->busy = false; }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  NrkSession* s_;
};

// Reports progress; only the answer to a step can cancel.
class Progress {
 public:
  Progress(NrkProgressHook* hook, int part) : hook_(hook), part_(part) {}
  void Start() { Call(NRK_PROGRESS_START, 0); }
  bool Step(int percent) {
    if (percent == last_) return true;
    last_ = percent;
    return Call(NRK_PROGRESS_STEP, percent) != 0;
  }
  void Done() { Call(NRK_PROGRESS_DONE, 100); }
  void Failed() { Call(NRK_PROGRESS_FAILED, last_ < 0 ? 0 : last_); }

 private:
  int32_t Call(int phase, int percent) {
    if (!hook_ || !hook_->function) return 1;
    return hook_->function(phase, percent, part_, hook_->kind);
  }
  NrkProgressHook* hook_;
  int part_;
  int last_ = -1;
};


NrkStatus ValidMemory(int32_t memory);
// A picture's address as the calls take it: a memory, an album (-1 for all) and a picture from 1.
NrkStatus CheckAddress(int32_t memory, int32_t album, int32_t picture);
proto::PictureAddress AddressOf(int32_t memory, int32_t album, int32_t picture);

// A picture's record, without its thumbnail's pixels or (kThumbJpeg, for a
// camera that agreed to it) with the thumbnail as a JPEG stream. The last
// record is kept and answers the same question again until ForgetInfo.
NrkStatus GetInfo(NrkSession* s, int32_t memory, int32_t album, int32_t picture, proto::PictureRecord& r,
                  uint8_t thumbnail = proto::kThumbNone);
void ForgetInfo(NrkSession* s);

// The line's damage, as the session has seen it: the burst reader takes in
// what each burst showed, and sizes the next burst and its pieces from it.
void TakeInLine(NrkSession* s, double damaged, double bytes);
void TakeInExchanges(NrkSession* s);
size_t PieceFor(const NrkSession* s);
uint32_t BurstBytes(const NrkSession* s, size_t piece);

}  // namespace driver
}  // namespace norrik
