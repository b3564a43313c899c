// An in-process serial line to the emulated camera, with a virtual clock: what
// the driver writes reaches the camera's responder at once, the camera's answer
// waits to be read, and waiting for bytes that never come costs no real time.
// Faults can lose, damage or split frames in either direction.
#pragma once
#include <cstdint>
#include <deque>
#include <vector>

#include "CameraModel.h"
#include "norrik/protocol/Link.h"
#include "norrik/protocol/Responder.h"

namespace tamber {

class LoopbackLine final : public norrik::proto::ByteChannel {
 public:
  explicit LoopbackLine(CameraModel& camera) : camera_(camera) {}

  int dropReplies = 0;      // lose the next N replies
  int damageReplies = 0;    // damage one byte of each of the next N replies
  int damageRequests = 0;   // damage one byte of each of the next N requests
  bool silent = false;      // the camera hears nothing
  size_t readPiece = 0;     // hand out at most this many bytes per read (0: all)
  uint64_t lineBytes = 0;   // bytes that crossed the line, both ways
  uint64_t microseconds = 0;

  int Read(uint8_t* buffer, size_t size, int timeoutMs) override {
    if (inbox_.empty()) {
      microseconds += static_cast<uint64_t>(timeoutMs) * 1000;
      return 0;
    }
    size_t n = std::min(size, inbox_.size());
    if (readPiece) n = std::min(n, readPiece);
    for (size_t i = 0; i < n; ++i) {
      buffer[i] = inbox_.front();
      inbox_.pop_front();
    }
    Spend(n);
    return static_cast<int>(n);
  }

  bool Write(const uint8_t* data, size_t size) override {
    Spend(size);
    if (silent) return true;
    std::vector<uint8_t> request(data, data + size);
    if (damageRequests > 0 && size > 10) {
      --damageRequests;
      request[size - 6] ^= 0x10;
    }
    std::vector<uint8_t> out;
    responder_.Feed(request.data(), request.size(), out,
                    [&](const norrik::proto::Frame& rq, norrik::proto::Frame& rp) { camera_.Handle(rq, rp); });
    if (out.empty()) return true;
    if (dropReplies > 0) {
      --dropReplies;
      return true;
    }
    if (damageReplies > 0) {
      --damageReplies;
      out[out.size() / 2] ^= 0x01;
    }
    inbox_.insert(inbox_.end(), out.begin(), out.end());
    camera_.TakePendingSpeed();
    return true;
  }

  bool SetSpeed(uint32_t bps) override {
    speed_ = bps;
    return true;
  }
  uint32_t NowMs() override { return static_cast<uint32_t>(microseconds / 1000); }
  uint32_t speed() const { return speed_; }

 private:
  void Spend(size_t bytes) {
    lineBytes += bytes;
    microseconds += static_cast<uint64_t>(bytes) * 10'000'000ull / speed_;
  }
  CameraModel& camera_;
  norrik::proto::Responder responder_;
  std::deque<uint8_t> inbox_;
  uint32_t speed_ = 9600;
};

}  // namespace tamber
