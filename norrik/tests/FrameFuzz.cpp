// Fuzz target: arbitrary line bytes into the frame reader, in pieces chosen by
// the input, and every frame's payload into each payload decoder.
#include <cstddef>
#include <cstdint>

#include "norrik/protocol/Frame.h"
#include "norrik/protocol/Responder.h"
#include "norrik/protocol/Wire.h"

using namespace norrik::proto;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t piece = 1 + data[0] % 64;
  FrameReader reader;
  Responder responder;
  std::vector<uint8_t> out;
  for (size_t at = 1; at < size; at += piece) {
    const size_t n = size - at < piece ? size - at : piece;
    reader.Feed(data + at, n);
    responder.Feed(data + at, n, out, [](const Frame& rq, std::vector<Frame>& rp) {
      rp[0].payload = rq.payload;
      if (rq.payload.size() > 2) rp.push_back(rp[0]);  // a burst of two pieces
    });
    Frame f;
    while (reader.Next(f)) {
      if (f.payload.size() > kMaxPayload) __builtin_trap();
      PictureRecord r;
      DecodePictureRecord(f.payload, r);
      ConfigPayload c;
      DecodeConfig(f.payload, c);
      HelloReply h;
      DecodeHelloReply(f.payload, h);
      DecodeError(f.payload);
      ReadRequest q;
      DecodeReadRequest(f.payload, q);
      ByteReader b(f.payload);
      DecodeAddress(b);
    }
    reader.TakeDamaged();
    if (out.size() > (1u << 20)) out.clear();
  }
  return 0;
}
