// The emulator's line loop: requests in, answers out, keep-alives while the
// camera works, and the line's speed (the faults' part is LoopFaults.cpp).
#include "LineLoop.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>

namespace tamber {

using namespace norrik::proto;

volatile sig_atomic_t gStop = 0;

bool WriteAll(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) {
        if (gStop) return false;
        continue;
      }
      if (errno == EAGAIN) {
        pollfd pf{fd, POLLOUT, 0};
        ::poll(&pf, 1, 100);
        if (gStop) return false;
        continue;
      }
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

LineLoop::LineLoop(const Options& o, CameraModel& camera, std::vector<std::string> photos, const LineFaults& base)
    : o_(o),
      camera_(camera),
      photos_(std::move(photos)),
      base_(base),
      baseCamera_(camera.faults),
      baseHostile_(camera.hostile),
      control_(o.control),
      handler_([this](const Frame& rq, std::vector<Frame>& rp) { Answer(rq, rp); }),
      restarts_(base.restart) {
  line_.Arm(base, 0);
  SetSpeed(kOpeningSpeed);
}

void LineLoop::SetSpeed(uint32_t bps) {
  speed_ = bps;
  pacer_.SetSpeed(o_.pacing ? speed_ : 0);
}

void LineLoop::LoseSession() {
  sessionLost_ = true;
  responder_.Reset();
  SetSpeed(kOpeningSpeed);
}

void LineLoop::KeepAlive(const Frame& rq) {
  std::vector<uint8_t> frame;
  AppendFrame(frame, rq.command, kReply | kBusy, rq.sequence, nullptr, 0);
  line_.DamageExtra(frame.data(), frame.size());
  pacer_.Send(frame.size());
  WriteAll(master_, frame.data(), frame.size());
}

void LineLoop::Answer(const Frame& rq, std::vector<Frame>& rp) {
  if (sessionLost_ && rq.command != kHello) {
    rp[0].flags = kSilent;
    return;
  }
  sessionLost_ = false;
  // The camera works on the request in a thread of its own, while this one
  // tells a driver that agreed to it, every kKeepAliveEvery, that the camera
  // is still working; a slow memory (busy_ms) is waited out the same way.
  const bool keepAlive = (camera_.agreed() & kCapKeepAlive) && rq.command != kHello;
  const auto busy = [&] {
    if (!keepAlive || gStop) return;
    KeepAlive(rq);
  };
  constexpr auto kKeepAliveEvery = std::chrono::milliseconds(150);
  auto work = std::async(std::launch::async, [&] { camera_.Handle(rq, rp); });
  while (work.wait_for(kKeepAliveEvery) != std::future_status::ready) busy();
  work.get();
  const auto until = Clock::now() + std::chrono::milliseconds(camera_.TakeWorkMs());
  while (Clock::now() < until && !gStop) {
    std::this_thread::sleep_for(std::min<Clock::duration>(kKeepAliveEvery, until - Clock::now()));
    if (Clock::now() < until) busy();
  }
}

void LineLoop::Run(int master) {
  master_ = master;
  std::vector<uint8_t> in(4096), out;
  while (!gStop) {
    pollfd pf{master, POLLIN, 0};
    const int pr = ::poll(&pf, 1, 200);
    EndCutWhenDue();
    if (pr <= 0) continue;
    const ssize_t n = ::read(master, in.data(), in.size());
    if (n <= 0) {
      if (n < 0 && errno != EAGAIN && errno != EINTR) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    if (control_.Changed() && !ApplyControl()) break;
    if (cutActive_ || faults_.noAnswer) continue;  // the line is dead: bytes vanish
    pacer_.Receive(static_cast<size_t>(n));
    line_.DamageRequest(in.data(), static_cast<size_t>(n));
    out.clear();
    responder_.Feed(in.data(), static_cast<size_t>(n), out, handler_);
    if (camera_.TakeLostReply()) {
      // The cable was pulled as the reply went out: nothing arrives, and the
      // camera, plugged back, waits for a hello at the opening speed.
      out.clear();
      LoseSession();
    }
    if (out.empty()) continue;
    SendReply(out);
    if (const uint32_t s = camera_.TakePendingSpeed()) SetSpeed(s);
  }
}

}  // namespace tamber
