// Fuzz target: arbitrary line bytes into the camera's side of the framing, in
// pieces chosen by the input, and every request's payload into each payload
// decoder. One pass over the bytes: the responder's own frame reader finds the
// frames (a frame flagged as a reply differs from a request by one bit, which
// the fuzzer flips at will). The responder and the line's bytes are kept from
// input to input (the responder reset to a new line's state before each), so
// the time goes to the reader and the decoders rather than to a second parse
// and to the allocator.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "norrik/protocol/Frame.h"
#include "norrik/protocol/Responder.h"
#include "norrik/protocol/Wire.h"

using namespace norrik::proto;

namespace {

void DecodeEach(const std::vector<uint8_t>& payload) {
  if (payload.size() > kMaxPayload) __builtin_trap();
  PictureRecord r;
  DecodePictureRecord(payload, r);
  ConfigPayload c;
  DecodeConfig(payload, c);
  HelloReply h;
  DecodeHelloReply(payload, h);
  DecodeError(payload);
  ReadRequest q;
  DecodeReadRequest(payload, q);
  ByteReader b(payload);
  DecodeAddress(b);
}

// Echoes each request, as a burst of two pieces when it carries more than two bytes.
void Echo(const Frame& rq, std::vector<Frame>& rp) {
  DecodeEach(rq.payload);
  rp[0].payload = rq.payload;
  if (rq.payload.size() > 2) rp.push_back(rp[0]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t piece = 1 + data[0] % 64;
  static const Responder::Handler handler = Echo;
  static std::vector<uint8_t> out;  // what goes back on the line; only its capacity is kept
  // Reset leaves it as a new one is (no bytes, no cached reply); only its
  // buffers' storage stays.
  static Responder responder;
  responder.Reset();
  for (size_t at = 1; at < size; at += piece) {
    const size_t n = size - at < piece ? size - at : piece;
    out.clear();
    responder.Feed(data + at, n, out, handler);
  }
  return 0;
}
