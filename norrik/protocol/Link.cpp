// Stop-and-wait exchanges and bursts over the serial line.
#include "Link.h"

#include <algorithm>
#include <cstdio>

#include "diag/DiagLog.h"
#include "norrik/Norrik.h"

namespace norrik::proto {

namespace {
const char* CommandName(uint8_t command) {
  switch (command) {
    case kHello: return "hello";
    case kBye: return "bye";
    case kPing: return "ping";
    case kGetStatus: return "get-status";
    case kGetConfig: return "get-config";
    case kSetConfig: return "set-config";
    case kSetActiveAlbum: return "set-active-album";
    case kGetAvailable: return "get-available";
    case kSetAvailable: return "set-available";
    case kGetAlbums: return "get-albums";
    case kGetNames: return "get-names";
    case kGetInfo: return "get-info";
    case kReadData: return "read-data";
    case kDelete: return "delete";
    case kTake: return "take";
    default: return "command";
  }
}
}  // namespace

// Every exchange and burst leaves one line while the diagnostic log is on:
// the command, the bytes each way, the attempts, what came damaged, the time.
void Link::Trace(const char* kind, uint8_t command, size_t requestBytes, const LinkStats& before, uint32_t startMs,
                 int16_t rc, const char* detail) const {
  DIAG_LOG("Norrik", "%s %s (0x%02x) at %lu bit/s: request %lu bytes; sent %lu, received %lu; attempts %lu, "
           "damaged frames %lu, NAKs %lu, time-outs %lu; %lu ms%s -> %d",
           kind, CommandName(command), command, static_cast<unsigned long>(speed_), static_cast<unsigned long>(requestBytes),
           static_cast<unsigned long>(stats_.bytesSent - before.bytesSent),
           static_cast<unsigned long>(stats_.bytesReceived - before.bytesReceived),
           static_cast<unsigned long>(stats_.resends - before.resends + 1),
           static_cast<unsigned long>(stats_.damagedFrames - before.damagedFrames),
           static_cast<unsigned long>(stats_.naks - before.naks),
           static_cast<unsigned long>(stats_.timeouts - before.timeouts),
           static_cast<unsigned long>(channel_.NowMs() - startMs), detail, rc);
}

int16_t Link::Exchange(Command command, const std::vector<uint8_t>& request, std::vector<uint8_t>& reply,
                       size_t replyBytes, int workMs) {
  if (!diag::Enabled()) return ExchangeOnce(command, request, reply, replyBytes, workMs);
  const LinkStats before = stats_;
  const uint32_t start = channel_.NowMs();
  const int16_t rc = ExchangeOnce(command, request, reply, replyBytes, workMs);
  char detail[40];
  std::snprintf(detail, sizeof detail, "; reply %lu bytes", static_cast<unsigned long>(rc == kLinkOk ? reply.size() : 0));
  Trace("exchange", command, request.size(), before, start, rc, detail);
  return rc;
}

int16_t Link::Burst(Command command, const std::vector<uint8_t>& request, size_t pieceBytes, size_t burstBytes,
                    const PieceSink& sink, BurstResult& result) {
  if (!diag::Enabled()) return BurstOnce(command, request, pieceBytes, burstBytes, sink, result);
  const LinkStats before = stats_;
  const uint32_t start = channel_.NowMs();
  const int16_t rc = BurstOnce(command, request, pieceBytes, burstBytes, sink, result);
  char detail[96];
  std::snprintf(detail, sizeof detail, "; %lu bytes in pieces of %lu: %lu sound, %lu damaged%s",
                static_cast<unsigned long>(burstBytes), static_cast<unsigned long>(pieceBytes), static_cast<unsigned long>(result.pieces), static_cast<unsigned long>(result.damaged),
                result.ended ? "" : ", no end");
  Trace("burst", command, request.size(), before, start, rc, detail);
  return rc;
}

bool IsDriverCode(int code) { return code >= NRK_ERR_TOO_MANY_ALBUMS && code <= NRK_ERR_PARAM; }

int Link::LineMs(size_t lineBytes) const {
  // Ten bit times per byte (start, eight data bits, stop), twice over for slack.
  const uint64_t ms = (static_cast<uint64_t>(lineBytes) * 10 * 1000 * 2) / (speed_ ? speed_ : 9600);
  return static_cast<int>(ms);
}

int Link::TimeoutFor(size_t lineBytes, int workMs) const { return baseTimeoutMs_ + workMs + LineMs(lineBytes); }

Link::Wait Link::Await(uint8_t seq, int firstMs, int capMs, const std::function<Verdict(Frame&)>& onFrame,
                       const std::function<Verdict(const FrameReader::Damaged&)>& onDamaged) {
  uint8_t buffer[4096];
  gaveUpBusy_ = false;
  const uint32_t start = channel_.NowMs();
  uint32_t quietUntil = static_cast<uint32_t>(firstMs);  // relative to start
  uint32_t capUntil = static_cast<uint32_t>(capMs);
  for (;;) {
    const uint32_t elapsed = channel_.NowMs() - start;
    const uint32_t limit = std::min<uint32_t>(quietUntil, capUntil);
    if (elapsed >= limit) {
      ++stats_.timeouts;
      return Wait::kTimeout;
    }
    const int n = channel_.Read(buffer, sizeof buffer, static_cast<int>(limit - elapsed));
    if (n < 0) return Wait::kPortFailed;
    if (n == 0) continue;
    // A reply that is still coming is not late: the time-out runs from the last byte.
    const uint32_t now = channel_.NowMs() - start;
    if (now + static_cast<uint32_t>(baseTimeoutMs_) > quietUntil) quietUntil = now + static_cast<uint32_t>(baseTimeoutMs_);
    stats_.bytesReceived += static_cast<uint64_t>(n);
    reader_.Feed(buffer, static_cast<size_t>(n));
    Frame f;
    Verdict v = Verdict::kWait;
    while (v == Verdict::kWait && reader_.Next(f)) {
      if (!(f.flags & kReply) || f.sequence != seq) continue;  // stale or foreign
      if (f.flags & kBusy) {
        // The camera is still working on our request: wait for it rather than
        // ask again, but not for ever.
        ++stats_.keepAlives;
        const uint32_t at = channel_.NowMs() - start;
        if (at > static_cast<uint32_t>(busyLimitMs_)) {
          ++stats_.busyTimeouts;
          gaveUpBusy_ = true;
          return Wait::kBusyTooLong;
        }
        quietUntil = std::max(quietUntil, at + static_cast<uint32_t>(firstMs));
        capUntil = std::max(capUntil, at + static_cast<uint32_t>(capMs));
        continue;
      }
      if (f.flags & kNak) {
        ++stats_.naks;
        v = Verdict::kResend;  // the camera got our request damaged
        break;
      }
      v = onFrame(f);
    }
    for (const auto& d : reader_.TakeDamaged()) {
      ++stats_.damagedFrames;
      if (!(d.flags & kReply) || d.sequence != seq) continue;
      // A damaged keep-alive still says the camera is working: its header is sound.
      if (d.flags & kBusy) {
        const uint32_t at = channel_.NowMs() - start;
        if (at <= static_cast<uint32_t>(busyLimitMs_)) {
          quietUntil = std::max(quietUntil, at + static_cast<uint32_t>(firstMs));
          capUntil = std::max(capUntil, at + static_cast<uint32_t>(capMs));
        }
        continue;
      }
      if (v == Verdict::kWait) v = onDamaged(d);
    }
    if (v == Verdict::kDone) return Wait::kDone;
    if (v == Verdict::kResend) return Wait::kResend;
  }
}

int16_t Link::ExchangeOnce(Command command, const std::vector<uint8_t>& request, std::vector<uint8_t>& reply,
                           size_t replyBytes, int workMs) {
  const uint8_t seq = ++sequence_;
  std::vector<uint8_t> frame;
  AppendFrame(frame, command, 0, seq, request.data(), request.size());
  const int timeout = TimeoutFor(frame.size() + replyBytes + kFrameOverhead, workMs);
  // However long bytes keep coming, an attempt ends here: a camera that floods
  // the line cannot hold the driver.
  const int cap = 2 * timeout + LineMs(kMaxPayload + kFrameOverhead);
  ++stats_.exchanges;
  bool sawDamage = false, sawMismatch = false;
  int16_t result = kLinkOk;
  // Bytes that arrive late for one attempt still count for the next: the reader
  // keeps them, and a resend carries the same sequence number.
  for (int attempt = 0; attempt < attempts_; ++attempt) {
    if (attempt > 0) ++stats_.resends;
    if (!channel_.Write(frame.data(), frame.size())) return kLinkPortFailed;
    stats_.bytesSent += frame.size();
    const Wait w = Await(
        seq, timeout, cap,
        [&](Frame& f) {
          if (f.command != command) {
            sawMismatch = true;
            return Verdict::kWait;
          }
          if (f.flags & kError) {
            // A code outside the driver's table is a reply that does not fit.
            const int16_t code = DecodeError(f.payload);
            result = IsDriverCode(code) ? code : static_cast<int16_t>(kLinkProtocol);
          } else {
            reply = std::move(f.payload);
            result = kLinkOk;
          }
          return Verdict::kDone;
        },
        [&](const FrameReader::Damaged&) {
          sawDamage = true;
          return Verdict::kResend;  // ask again at once
        });
    if (w == Wait::kPortFailed) return kLinkPortFailed;
    if (w == Wait::kDone) return result;
    if (w == Wait::kBusyTooLong) return kLinkNoAnswer;  // a camera busy for so long is as good as gone
  }
  if (sawMismatch) return kLinkProtocol;
  return sawDamage ? kLinkDamaged : kLinkNoAnswer;
}

int16_t Link::BurstOnce(Command command, const std::vector<uint8_t>& request, size_t pieceBytes, size_t burstBytes,
                        const PieceSink& sink, BurstResult& result) {
  const uint8_t seq = ++sequence_;
  std::vector<uint8_t> frame;
  AppendFrame(frame, command, 0, seq, request.data(), request.size());
  // The first piece follows the request at once; the rest keep the line busy.
  const int timeout = TimeoutFor(frame.size() + pieceBytes + kFrameOverhead + 4, 0);
  const int cap = 2 * timeout + LineMs(burstBytes + (burstBytes / (pieceBytes ? pieceBytes : 1) + 1) * 16);
  ++stats_.exchanges;
  result = BurstResult{};
  int16_t refusal = kLinkOk;
  for (int attempt = 0; attempt < attempts_; ++attempt) {
    if (attempt > 0) ++stats_.resends;
    if (!channel_.Write(frame.data(), frame.size())) return kLinkPortFailed;
    stats_.bytesSent += frame.size();
    const Wait w = Await(
        seq, timeout, cap,
        [&](Frame& f) {
          if (f.command != command) return Verdict::kWait;
          if (f.flags & kError) {
            const int16_t code = DecodeError(f.payload);
            refusal = IsDriverCode(code) ? code : static_cast<int16_t>(kLinkProtocol);
            return Verdict::kDone;
          }
          if (f.payload.size() >= 4) {
            ByteReader r(f.payload);
            const uint32_t offset = r.U32();
            ++result.pieces;
            sink(offset, f.payload.data() + 4, f.payload.size() - 4);
          }
          if (f.flags & kLast) {
            result.ended = true;
            return Verdict::kDone;
          }
          return Verdict::kWait;
        },
        [&](const FrameReader::Damaged& d) {
          ++result.damaged;
          if (d.flags & kLast) {
            result.ended = true;
            return Verdict::kDone;
          }
          return Verdict::kWait;
        });
    if (w == Wait::kPortFailed) return kLinkPortFailed;
    if (w == Wait::kBusyTooLong) return kLinkNoAnswer;
    if (refusal != kLinkOk) return refusal;
    // Anything that came is kept; what is missing is asked for by the caller.
    if (result.pieces > 0 || result.damaged > 0) return kLinkOk;
    if (w == Wait::kDone) return kLinkOk;
  }
  return kLinkNoAnswer;
}

int16_t Link::Open(uint32_t bitsPerSecond, HelloReply& hello) {
  if (!IsValidSpeed(bitsPerSecond)) return kLinkSpeed;
  speed_ = kOpeningSpeed;
  reader_.Reset();  // nothing of an earlier session is wanted
  // Each session starts its sequence numbers somewhere new, so the camera never
  // takes a request of this session for a repeat of the last one of another.
  sequence_ = static_cast<uint8_t>(sequence_ + 1 + channel_.NowMs() * 37u);
  if (!channel_.SetSpeed(kOpeningSpeed)) return kLinkPortFailed;
  agreed_ = 0;
  ByteWriter w;
  w.U32(bitsPerSecond);
  w.U16(kProtocolVersion);
  if (offer_ != 0) w.U32(offer_);
  std::vector<uint8_t> reply;
  int16_t rc = Exchange(kHello, w.bytes, reply, 64);
  if (rc == NRK_ERR_PARAM && offer_ != 0) {
    // A camera that takes the longer hello for a bad one: greet it as the first protocol does.
    w.bytes.resize(6);
    rc = Exchange(kHello, w.bytes, reply, 64);
  }
  if (rc != kLinkOk) return rc;
  if (!DecodeHelloReply(reply, hello)) return kLinkProtocol;
  // Only what both ends know is used; bits this driver did not offer are ignored.
  const uint32_t agreed = hello.hasCapabilities ? hello.capabilities & offer_ : 0;
  if (hello.model != 104) return kLinkCameraModel;
  if (hello.speed != bitsPerSecond) return kLinkSpeed;
  if (bitsPerSecond != kOpeningSpeed) {
    if (!channel_.SetSpeed(bitsPerSecond)) return kLinkPortFailed;
    speed_ = bitsPerSecond;
    rc = Exchange(kPing, {}, reply, 0);
    if (rc == kLinkNoAnswer || rc == kLinkDamaged || rc == kLinkProtocol) return kLinkSpeed;
    if (rc != kLinkOk) return rc;
  }
  agreed_ = agreed;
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
