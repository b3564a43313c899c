// The emulator's line loop: reads requests from the pty, answers them through
// the camera model (telling the driver, while the camera works, that it is
// still working), paces both directions at the agreed speed, and applies the
// line and camera faults: the control file's changes, restarts, the pulled
// line, lost replies, delays, floods and fragments.
#pragma once
#include <signal.h>

#include <cstdint>
#include <string>
#include <vector>

#include "CameraModel.h"
#include "LineFaults.h"
#include "Options.h"
#include "Pacer.h"
#include "norrik/protocol/Responder.h"

namespace tamber {

// Set by SIGTERM and SIGINT: the loop ends, and blocked writes give up.
extern volatile sig_atomic_t gStop;

// Writes all n bytes to fd, waiting while it is full; false on an error or a stop.
bool WriteAll(int fd, const uint8_t* p, size_t n);

class LineLoop {
 public:
  // base: the line faults of the command line; the camera's faults as they are
  // now are what every change of the control file starts from.
  LineLoop(const Options& o, CameraModel& camera, std::vector<std::string> photos, const LineFaults& base);
  // Serves the pty's master side until a signal, or until a restart cannot
  // read the state folder (which it says on stderr).
  void Run(int master);

 private:
  // Answers one request (the responder's handler).
  void Answer(const norrik::proto::Frame& rq, std::vector<norrik::proto::Frame>& rp);
  // Sends a keep-alive for the request the camera is working on.
  void KeepAlive(const norrik::proto::Frame& rq);
  void SetSpeed(uint32_t bps);
  // The camera has lost the session: only a hello is understood, at the opening speed.
  void LoseSession();

  // The faults' part (LoopFaults.cpp).
  // A pulled line comes back once its time is up: the session is lost.
  void EndCutWhenDue();
  // Applies the control file afresh over the command line's faults; a new
  // restart value restarts the camera. False when the restart failed.
  bool ApplyControl();
  // Sends a reply as the faults shape it: late, drowned in noise, cut short
  // (the line is pulled from then on), damaged, in fragments.
  void SendReply(std::vector<uint8_t>& out);

  const Options& o_;
  CameraModel& camera_;
  const std::vector<std::string> photos_;
  const LineFaults base_;
  const CameraFaults baseCamera_;
  const HostileFaults baseHostile_;
  FaultyLine line_;
  LineFaults& faults_ = line_.faults;
  ControlFile control_;
  norrik::proto::Responder responder_;
  const norrik::proto::Responder::Handler handler_;
  Pacer pacer_;
  uint32_t speed_ = 0;
  Clock::time_point cutUntil_{};
  bool cutActive_ = false;
  bool sessionLost_ = false;  // after a pulled line only a hello is understood
  int restarts_ = 0;
  int master_ = -1;
};

}  // namespace tamber
