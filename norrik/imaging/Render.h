// Internal to norrik_imaging: running a built pipeline over pixels, by the
// loops of the set in use: the render loops that write a picture's pixels
// where the turn puts them, and the mapping of rows in place.
#pragma once

#include <cstddef>
#include <cstdint>

#include "norrik/imaging/PixelLoops.h"

namespace norrik::imaging::detail {

using RenderFn = void (*)(const uint8_t*, int, int, int, int, const Pipeline&, int, uint8_t*, size_t);

// The render loop for this pipeline: colour or grey, matrix or per-channel
// tables.
RenderFn ChooseRender(const Pipeline& pipe, int bpp);

using MapFn = void (*)(const Pipeline&, uint8_t*, size_t);

// The pipeline applied in place to picture rows that already hold blue,
// green, red pixels; with reverse set, the rows hold red, green, blue and
// each row's bytes are reversed first, which moves its pixels to the other
// end as blue, green, red (a half turn, with rows stored top-down).
struct InPlace {
  const Pipeline* pipe;
  uint8_t* const* rows;
  int width;
  bool reverse;
  const detail::PixelLoops* loops = &detail::Loops();
  MapFn diagonal = nullptr;  // the diagonal loop; null: nothing to map
  int shift = 0;             // the vector loop serves all three channels (0: no)
  LinearForm form[3] = {};   // blue, green, red

  // Chooses the loops for the pipeline's tables (once they are built).
  void Prepare();

  // Maps rows [first, first + count) (context: an InPlace).
  static void MapRows(void* context, int first, int count);
};

}  // namespace norrik::imaging::detail
