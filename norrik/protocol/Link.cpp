// Stop-and-wait exchanges over the serial line.
#include "Link.h"

namespace norrik::proto {

int Link::TimeoutFor(size_t lineBytes, int workMs) const {
  // Ten bit times per byte (start, eight data bits, stop), twice over for slack.
  const uint64_t lineMs = (static_cast<uint64_t>(lineBytes) * 10 * 1000 * 2) / (speed_ ? speed_ : 9600);
  return baseTimeoutMs_ + workMs + static_cast<int>(lineMs);
}

int16_t Link::Exchange(Command command, const std::vector<uint8_t>& request, std::vector<uint8_t>& reply,
                       size_t replyBytes, int workMs) {
  const uint8_t seq = ++sequence_;
  std::vector<uint8_t> frame;
  AppendFrame(frame, command, 0, seq, request.data(), request.size());
  const int timeout = TimeoutFor(frame.size() + replyBytes + kFrameOverhead, workMs);
  ++stats_.exchanges;
  bool sawDamage = false, sawMismatch = false;
  uint8_t buffer[4096];
  for (int attempt = 0; attempt < attempts_; ++attempt) {
    if (attempt > 0) ++stats_.resends;
    reader_.Reset();  // whatever is left belongs to an earlier attempt
    reader_.TakeDamaged();
    if (!channel_.Write(frame.data(), frame.size())) return kLinkPortFailed;
    stats_.bytesSent += frame.size();
    const uint32_t start = channel_.NowMs();
    bool resend = false;
    while (!resend) {
      const uint32_t elapsed = channel_.NowMs() - start;
      if (elapsed >= static_cast<uint32_t>(timeout)) {
        ++stats_.timeouts;
        break;
      }
      const int n = channel_.Read(buffer, sizeof buffer, timeout - static_cast<int>(elapsed));
      if (n < 0) return kLinkPortFailed;
      if (n == 0) continue;
      stats_.bytesReceived += static_cast<uint64_t>(n);
      reader_.Feed(buffer, static_cast<size_t>(n));
      Frame f;
      while (reader_.Next(f)) {
        if (!(f.flags & kReply) || f.sequence != seq) continue;  // stale or foreign
        if (f.flags & kNak) {
          resend = true;  // the camera got our request damaged
          break;
        }
        if (f.command != command) {
          sawMismatch = true;
          continue;
        }
        if (f.flags & kError) {
          const int16_t code = DecodeError(f.payload);
          return code < 0 ? code : static_cast<int16_t>(kLinkProtocol);
        }
        reply = std::move(f.payload);
        return kLinkOk;
      }
      for (const auto& d : reader_.TakeDamaged()) {
        ++stats_.damagedFrames;
        sawDamage = true;
        if ((d.flags & kReply) && d.sequence == seq) resend = true;  // ask again at once
      }
    }
  }
  if (sawMismatch) return kLinkProtocol;
  return sawDamage ? kLinkDamaged : kLinkNoAnswer;
}

int16_t Link::Open(uint32_t bitsPerSecond, HelloReply& hello) {
  if (!IsValidSpeed(bitsPerSecond)) return kLinkSpeed;
  speed_ = kOpeningSpeed;
  // Each session starts its sequence numbers somewhere new, so the camera never
  // takes a request of this session for a repeat of the last one of another.
  sequence_ = static_cast<uint8_t>(channel_.NowMs() * 37u);
  if (!channel_.SetSpeed(kOpeningSpeed)) return kLinkPortFailed;
  ByteWriter w;
  w.U32(bitsPerSecond);
  w.U16(kProtocolVersion);
  std::vector<uint8_t> reply;
  int16_t rc = Exchange(kHello, w.bytes, reply, 64);
  if (rc != kLinkOk) return rc;
  if (!DecodeHelloReply(reply, hello)) return kLinkProtocol;
  if (hello.model != 104) return kLinkCameraModel;
  if (hello.speed != bitsPerSecond) return kLinkSpeed;
  if (bitsPerSecond != kOpeningSpeed) {
    if (!channel_.SetSpeed(bitsPerSecond)) return kLinkPortFailed;
    speed_ = bitsPerSecond;
    rc = Exchange(kPing, {}, reply, 0);
    if (rc == kLinkNoAnswer || rc == kLinkDamaged || rc == kLinkProtocol) return kLinkSpeed;
    if (rc != kLinkOk) return rc;
  }
  return kLinkOk;
}

int16_t Link::Close() {
  std::vector<uint8_t> reply;
  const int saved = attempts_;
  attempts_ = 1;  // a camera that is gone need not hold up closing
  const int16_t rc = Exchange(kBye, {}, reply, 0);
  attempts_ = saved;
  speed_ = kOpeningSpeed;
  return rc;
}

}  // namespace norrik::proto
