// An in-process serial line to the emulated camera, with a virtual clock: what
// the driver writes reaches the camera's responder at once, the camera's answer
// waits to be read, and waiting for bytes that never come costs no real time.
// Line time is charged for every byte both ways, ten bit times a byte, plus a
// turnaround per request. Faults can lose, damage or split frames in either
// direction; the emulator's line faults (LineFaults) apply here as on its pty.
#pragma once
#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "CameraModel.h"
#include "LineFaults.h"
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
  uint64_t turnaroundUs = 0;  // the camera's time between a request and its answer
  uint64_t lineBytes = 0;   // bytes that crossed the line, both ways
  uint64_t keepAlives = 0;  // keep-alive frames the camera sent
  double microseconds = 0;    // the virtual clock
  int requests[256] = {};     // requests the camera answered, by command

  // The emulator's faults, as its control file would set them.
  void SetFaults(const LineFaults& f) { line_.Arm(f, camera_.bulkBytesSent()); }

  int Read(uint8_t* buffer, size_t size, int timeoutMs) override {
    // Bytes become readable once the line has carried them; a read takes what
    // has arrived by the time its last byte is there.
    const double limit = microseconds + timeoutMs * 1000.0;
    KeepAlivesUntil(limit);
    if (inbox_.empty() || inbox_.front().due > limit) {
      microseconds = limit;
      Revive();
      return 0;
    }
    size_t n = 0;
    const size_t most = readPiece ? std::min(size, readPiece) : size;
    while (n < most && !inbox_.empty() && inbox_.front().due <= limit) {
      microseconds = std::max(microseconds, inbox_.front().due);
      buffer[n++] = inbox_.front().byte;
      inbox_.pop_front();
    }
    return static_cast<int>(n);
  }

  bool Write(const uint8_t* data, size_t size) override {
    lineBytes += size;
    const double heard = microseconds + ByteUs() * static_cast<double>(size);  // the camera has all of it
    microseconds = heard;  // the driver's write returns once the bytes are out
    Revive();
    if (silent || cutUntil_ > microseconds || line_.faults.noAnswer) return true;
    std::vector<uint8_t> request(data, data + size);
    if (damageRequests > 0 && size > 10) {
      --damageRequests;
      request[size - 6] ^= 0x10;
    }
    line_.DamageRequest(request.data(), request.size());
    std::vector<uint8_t> out;
    int workMs = 0;
    bool keepAlive = false;
    uint8_t command = 0, sequence = 0;
    responder_.Feed(request.data(), request.size(), out,
                    [&](const norrik::proto::Frame& rq, std::vector<norrik::proto::Frame>& rp) {
                      if (sessionLost_ && rq.command != norrik::proto::kHello) {
                        rp[0].flags = norrik::proto::kSilent;
                        return;
                      }
                      sessionLost_ = false;
                      keepAlive = (camera_.agreed() & norrik::proto::kCapKeepAlive) && rq.command != norrik::proto::kHello;
                      command = rq.command;
                      sequence = rq.sequence;
                      ++requests[rq.command];
                      camera_.Handle(rq, rp);
                      workMs += camera_.TakeWorkMs();
                    });
    if (camera_.TakeLostReply()) {
      // The line drops the reply and the session with it.
      sessionLost_ = true;
      responder_.Reset();
      return true;
    }
    if (out.empty()) return true;
    const double workUs = workMs * 1000.0;
    if (workMs > 0 && keepAlive) {
      // The camera says it is working every kKeepAliveUs until it answers.
      busyFrom_ = std::max(heard, lastDue_);
      busyUntil_ = busyFrom_ + workUs;
      busyNext_ = busyFrom_ + kKeepAliveUs;
      busyCommand_ = command;
      busySequence_ = sequence;
    }
    if (dropReplies > 0) {
      --dropReplies;
      return true;
    }
    if (damageReplies > 0) {
      --damageReplies;
      out[out.size() / 2] ^= 0x01;
    }
    if (line_.faults.floodMs > 0) out = line_.Flood(speed_ / 10 * static_cast<size_t>(line_.faults.floodMs) / 1000);
    bool cut = false;
    const size_t send = line_.ShapeReply(out, camera_.bulkBytesSent(), cut);
    double at = std::max(heard, lastDue_) + static_cast<double>(turnaroundUs) + line_.faults.delayMs * 1000.0 + workUs;
    for (size_t i = 0; i < send; ++i) {
      at += ByteUs();
      inbox_.push_back({out[i], at});
    }
    lineBytes += send;
    lastDue_ = at;
    if (cut) cutUntil_ = at + line_.faults.cutMs * 1000.0;
    if (const uint32_t s = camera_.TakePendingSpeed()) cameraSpeed_ = s;
    return true;
  }

  bool SetSpeed(uint32_t bps) override {
    speed_ = bps;
    return true;
  }
  uint32_t NowMs() override { return static_cast<uint32_t>(microseconds / 1000); }
  uint32_t speed() const { return speed_; }
  size_t repeats() const { return responder_.repeats(); }  // requests answered again from the last reply

 private:
  struct Byte {
    uint8_t byte;
    double due;  // when its last bit has arrived
  };
  double ByteUs() const { return 10'000'000.0 / speed_; }
  static constexpr double kKeepAliveUs = 150'000;
  // Puts the keep-alives the working camera has sent by limit among the bytes
  // due, in the order of their arrival.
  void KeepAlivesUntil(double limit) {
    while (busyNext_ < busyUntil_ && busyNext_ <= limit) {
      std::vector<uint8_t> frame;
      norrik::proto::AppendFrame(frame, busyCommand_, norrik::proto::kReply | norrik::proto::kBusy, busySequence_,
                                 nullptr, 0);
      line_.DamageExtra(frame.data(), frame.size());
      double due = busyNext_;
      auto at = std::upper_bound(inbox_.begin(), inbox_.end(), due, [](double d, const Byte& b) { return d < b.due; });
      for (uint8_t byte : frame) {
        due += ByteUs();
        at = inbox_.insert(at, Byte{byte, due}) + 1;
      }
      lineBytes += frame.size();
      ++keepAlives;
      busyNext_ += kKeepAliveUs;
    }
  }
  // A pulled line that is plugged back: the camera has lost its session.
  void Revive() {
    if (cutUntil_ > 0 && microseconds >= cutUntil_) {
      cutUntil_ = 0;
      sessionLost_ = true;
      responder_.Reset();
    }
  }
  CameraModel& camera_;
  norrik::proto::Responder responder_;
  FaultyLine line_;
  std::deque<Byte> inbox_;
  uint32_t speed_ = 9600;
  uint32_t cameraSpeed_ = 9600;
  double lastDue_ = 0;
  double cutUntil_ = 0;
  bool sessionLost_ = false;
  double busyFrom_ = 0, busyUntil_ = 0, busyNext_ = 0;
  uint8_t busyCommand_ = 0, busySequence_ = 0;
};

// The line the driver opens in host tests and benchmarks: whatever in-process
// line gLine points at, installed with norrik::SetChannelOpener(&OpenLoopback).
inline LoopbackLine* gLine = nullptr;

class BorrowedLine final : public norrik::proto::ByteChannel {
 public:
  int Read(uint8_t* b, size_t n, int t) override { return gLine->Read(b, n, t); }
  bool Write(const uint8_t* d, size_t n) override { return gLine->Write(d, n); }
  bool SetSpeed(uint32_t bps) override { return gLine->SetSpeed(bps); }
  uint32_t NowMs() override { return gLine->NowMs(); }
};

inline std::unique_ptr<norrik::proto::ByteChannel> OpenLoopback(int, int16_t& status) {
  status = 0;
  return std::make_unique<BorrowedLine>();
}

}  // namespace tamber
