// Fuzz target: what a camera may send compressed or extended, into the
// driver's decoders. The first byte chooses the decoder, the rest is its input:
//   0  a packed picture, unpacked to the size its header or the next four
//      bytes claim (at most 4 MB)
//   1  a picture record, with the JPEG thumbnail decoded as the driver does
//   2  a hello reply
#include <cstddef>
#include <cstdint>
#include <vector>

#include "norrik/imaging/Imaging.h"
#include "norrik/protocol/Packed.h"
#include "norrik/protocol/Wire.h"

using namespace norrik::proto;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t* in = data + 1;
  const size_t n = size - 1;
  switch (data[0] % 3) {
    case 0: {
      if (n < 4) return 0;
      // The size the driver expects: the header's own (to reach the inflate
      // and the predictors), or another one from the input.
      uint32_t want = 0;
      for (int i = 0; i < 4; ++i) want |= static_cast<uint32_t>(in[(n >= 8 ? 4 : 0) + i]) << (8 * i);
      if (data[0] & 0x80) want ^= in[0];
      want %= 4u << 20;
      std::vector<uint8_t> out(want + 1, 0xCC);
      const UnpackStatus st = UnpackPicture(in, n, out.data(), want);
      if (out[want] != 0xCC) __builtin_trap();  // a write past the buffer
      if (st != UnpackStatus::kOk)
        for (size_t i = 0; i < want; ++i)
          if (out[i] != 0) __builtin_trap();  // a failed unpack leaves nothing behind
      break;
    }
    case 1: {
      PictureRecord r;
      std::vector<uint8_t> p(in, in + n);
      if (DecodePictureRecord(p, r) && !r.thumbnailJpeg.empty()) {
        norrik::imaging::Image thumb;
        if (norrik::imaging::DecodeJpeg(r.thumbnailJpeg.data(), r.thumbnailJpeg.size(), thumb) ==
                norrik::imaging::Status::Ok &&
            !thumb.IsValid())
          __builtin_trap();
      }
      break;
    }
    default: {
      HelloReply h;
      DecodeHelloReply(std::vector<uint8_t>(in, in + n), h);
      break;
    }
  }
  return 0;
}
