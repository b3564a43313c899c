// The burst reader: fetches a part of a picture (its ZPT data, packed or not,
// or its thumbnail's pixels) in bursts of pieces, asking again for what a
// burst lost, with the piece and burst sizes the session's line estimate gives.
#pragma once
#include <cstdint>

#include "Session.h"

namespace norrik {
namespace driver {

// Fetches what.total bytes of a picture's part into dst; nothing is written
// outside dst[0, what.total). The progress, if any, steps as the pieces come.
NrkStatus Fetch(NrkSession* s, const proto::ReadRequest& what, uint8_t* dst, Progress* progress);
// Fetches a picture's ZPT data into dst (r.nativeSize bytes), packed on the
// line where the camera agreed to it.
NrkStatus Download(NrkSession* s, int32_t memory, int32_t album, int32_t picture, const proto::PictureRecord& r,
                   uint8_t* dst, Progress& progress);

}  // namespace driver
}  // namespace norrik
