// The camera's side of the protocol framing: finds requests in the line's bytes,
// answers each through a handler, asks again for damaged requests, and answers a
// repeated request (its reply was lost) from the cached reply without running it
// twice, so a resent delete or take changes the camera only once.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "Frame.h"

namespace norrik::proto {

class Responder {
 public:
  // Answers one request. replies holds one frame with the request's command and
  // sequence number; the handler fills its payload and flags (kError for a
  // refusal, kSilent on the first to send nothing) and may add more frames, the
  // pieces of a burst.
  using Handler = std::function<void(const Frame& request, std::vector<Frame>& replies)>;

  // Feeds bytes from the line; the bytes to send back are appended to out.
  void Feed(const uint8_t* data, size_t size, std::vector<uint8_t>& out, const Handler& handler);
  // Forgets the line's state and the cached reply (new session, cut line).
  void Reset();
  size_t repeats() const { return repeats_; }
  size_t naks() const { return naks_; }

 private:
  FrameReader reader_;
  bool haveLast_ = false;
  uint8_t lastCommand_ = 0, lastSequence_ = 0;
  uint32_t lastRequestCrc_ = 0;
  std::vector<uint8_t> lastReply_;
  // Kept from call to call so that their storage is reused.
  std::vector<FrameReader::Damaged> damaged_;
  Frame request_;
  std::vector<Frame> replies_;
  size_t repeats_ = 0, naks_ = 0;
};

}  // namespace norrik::proto
