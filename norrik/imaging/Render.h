// Internal to norrik_imaging: running a built pipeline over pixels, by the
// loops of the set in use: the render loops that write a picture's pixels
// where the turn puts them, and the mapping of rows in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "norrik/imaging/PixelLoops.h"

namespace norrik::imaging::detail {

using RenderFn = void (*)(const uint8_t*, int, int, int, int, const Pipeline&, int, uint8_t*, size_t);

// The render loop for this pipeline: colour or grey, matrix or per-channel
// tables.
RenderFn ChooseRender(const Pipeline& pipe, int bpp);

using MapFn = void (*)(const Pipeline&, const uint8_t*, uint8_t*, size_t);

// Fits the pipeline's per-channel tables to linear forms (pipe.linear).
void FitLinearForms(Pipeline& pipe);

// Pictures from this many pixels on use the linear forms where they fit
// (fitting costs about as much as mapping this many pixels by table).
constexpr size_t kLinearPixels = 65536;

// Pictures from this many pixels on map the full matrix through a memo of
// its results (smaller ones would spend more clearing it than it saves).
constexpr size_t kMemoPixels = 65536;

// The pipeline applied in place to picture rows that already hold blue,
// green, red pixels; with reverse set, the rows hold red, green, blue and
// each row's bytes are reversed first, which moves its pixels to the other
// end as blue, green, red (a half turn, with rows stored top-down). With
// from set, row y is read from from[y] (decoded there) and written to
// rows[y], in the same pass.
struct InPlace {
  const Pipeline* pipe;
  uint8_t* const* rows;
  int width;
  bool reverse;
  const uint8_t* const* from = nullptr;
  const detail::PixelLoops* loops = &detail::Loops();
  MapFn diagonal = nullptr;  // the diagonal loop; null: nothing to map
  int shift = 0;             // the vector loop serves all three channels (0: no)
  std::unique_ptr<MatrixMemo> memo = nullptr;  // the full matrix's results (made by Prepare), or null
  // The full matrix's last row before mapping, and where it was mapped:
  // the pieces of a row that repeat it take its results (see MapMatrixRow).
  // The rows of one InPlace stay where they are until the next is mapped.
  std::vector<uint8_t> lastIn = {};
  const uint8_t* lastRow = nullptr;
  bool haveLast = false;
  int reuseSkip = 0;  // rows still to map without looking at the last one

  // Chooses the loops for the pipeline's tables (once they are built), for
  // a picture of about this many pixels.
  void Prepare(size_t pixels);

  // Maps rows [first, first + count) (context: an InPlace), in this order.
  static void MapRows(void* context, int first, int count);
};

}  // namespace norrik::imaging::detail
