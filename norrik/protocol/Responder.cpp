// Request handling with duplicate suppression and NAKs.
#include "Responder.h"

#include "Crc.h"
#include "Wire.h"
#include "norrik/Norrik.h"

namespace norrik::proto {

void Responder::Feed(const uint8_t* data, size_t size, std::vector<uint8_t>& out, const Handler& handler) {
  reader_.Feed(data, size);
  if (!reader_.Pending()) return;  // most pieces only add to a frame still arriving
  reader_.TakeDamaged(damaged_);
  for (const auto& d : damaged_) {
    if (d.flags & kReply) continue;  // not a request
    AppendFrame(out, d.command, kReply | kNak, d.sequence, nullptr, 0);
    ++naks_;
  }
  Frame& request = request_;
  while (reader_.Next(request)) {
    if (request.flags & kReply) continue;  // our own echo or noise
    const uint32_t crc = Crc32(request.payload.data(), request.payload.size());
    // A hello always runs: it starts a session, and one driver's first hello may
    // look like the last request of the driver before it.
    if (haveLast_ && request.command != kHello && request.sequence == lastSequence_ &&
        request.command == lastCommand_ && crc == lastRequestCrc_) {
      out.insert(out.end(), lastReply_.begin(), lastReply_.end());
      ++repeats_;
      continue;
    }
    std::vector<Frame>& replies = replies_;
    replies.clear();
    replies.emplace_back();
    replies[0].command = request.command;
    replies[0].sequence = request.sequence;
    handler(request, replies);
    if (replies[0].flags & kSilent) continue;  // unanswered, and not cached: a resend is heard afresh
    lastReply_.clear();
    for (const Frame& reply : replies) {
      if (reply.payload.size() > kMaxPayload) {
        // Never cut: a reply that does not fit a frame is refused instead.
        const auto refusal = EncodeError(NRK_ERR_TOO_LARGE);
        lastReply_.clear();
        AppendFrame(lastReply_, request.command, kReply | kError, request.sequence, refusal.data(), refusal.size());
        break;
      }
      AppendFrame(lastReply_, reply.command, static_cast<uint8_t>(reply.flags | kReply), reply.sequence,
                  reply.payload.data(), reply.payload.size());
    }
    haveLast_ = true;
    lastCommand_ = request.command;
    lastSequence_ = request.sequence;
    lastRequestCrc_ = crc;
    out.insert(out.end(), lastReply_.begin(), lastReply_.end());
  }
}

void Responder::Reset() {
  reader_.Reset();  // its damaged frames too
  haveLast_ = false;
  lastReply_.clear();
}

}  // namespace norrik::proto
