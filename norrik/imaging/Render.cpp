// Running a pipeline over pixels: the choice of render loop, and the rows
// mapped in place, where per-channel tables that fit a linear form run in
// 16-bit vector lanes.
#include "norrik/imaging/Render.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace norrik::imaging::detail {
namespace {

bool SameTable(const uint8_t* t) {
  for (int v = 0; v < 256; ++v)
    if (t[v] != v) return false;
  return true;
}

// The loop for this pipeline's identity channels; null when all three are.
MapFn ChooseDiagonal(const detail::PixelLoops& loops, const Pipeline& pipe) {
  const int mask = (SameTable(pipe.direct[2]) ? 4 : 0) | (SameTable(pipe.direct[1]) ? 2 : 0) |
                   (SameTable(pipe.direct[0]) ? 1 : 0);
  return loops.mapDiagonal[mask];
}

// A per-channel table in a form for 16-bit vector lanes: when the monitor's
// gamma is the camera's, the table is nearly v * gain^(1 / gamma), and often
// exactly t[v] == min(255, min(65535, ((v * 256 * k) >> 16) + b) >> shift)
// for every v with some 16-bit k and b (shift 5 to 8: the larger, the finer
// the slope, up to 256 / 2^shift). Fit searches k near the table's slope and
// takes b from the intersection of the ranges each of the 256 values allows,
// then checks all 256 values against the formula; a table that no k fits
// keeps its table loop. The formula is what the vector loop computes
// (multiply-high, saturating add, shift, saturating pack), so an accepted
// form gives the table's bytes exactly.
// (Without SSE2 the tables serve alone.)
inline int LinearValue(int v, uint32_t k, uint32_t b, int shift) {
  const uint32_t high = (static_cast<uint32_t>(v) * 256 * k) >> 16;
  return static_cast<int>(std::min<uint32_t>(255, std::min<uint32_t>(65535, high + b) >> shift));
}

bool FitLinear(const uint8_t* t, int shift, LinearForm& form) {
  int top = 255;  // the largest v whose value is below 255
  while (top > 0 && t[top] == 255) --top;
  const double slope = top > 0 ? t[top] / static_cast<double>(top) : 1.0;
  const long unit = 1L << shift, centre = std::lround(slope * 256.0 * static_cast<double>(unit));
  for (int d = 0; d <= 256; ++d) {
    const long k = centre + ((d & 1) ? -(d + 1) / 2 : d / 2);
    if (k <= 0 || k > 65535) continue;
    long lo = 0, hi = 65535;
    for (int v = 0; v < 256 && lo <= hi; ++v) {
      const long high = (static_cast<long>(v) * 256 * k) >> 16;
      lo = std::max(lo, t[v] * unit - high);
      if (t[v] < 255) hi = std::min(hi, t[v] * unit + unit - 1 - high);
    }
    if (lo > hi) continue;
    bool exact = true;
    for (int v = 0; v < 256 && exact; ++v) exact = LinearValue(v, k, lo, shift) == t[v];
    if (!exact) continue;
    form.k = static_cast<uint16_t>(k);
    form.b = static_cast<uint16_t>(lo);
    return true;
  }
  return false;
}

// The finest shift at which all three tables (blue, green, red) fit, or 0.
int FitLinear3(const Pipeline& pipe, LinearForm (&form)[3]) {
  for (int shift = 8; shift >= 5; --shift)
    if (FitLinear(pipe.direct[2], shift, form[0]) && FitLinear(pipe.direct[1], shift, form[1]) &&
        FitLinear(pipe.direct[0], shift, form[2]))
      return shift;
  return 0;
}

// The full matrix over one row. Flat areas (a chart, a drawing, a clipped
// sky) repeat the row before them in most of their pieces, after decoding
// too: such a piece takes the last row's results, the others go through
// the matrix loop in runs. A row where fewer than a quarter of the pieces
// repeat maps the next 15 rows without looking (a photograph's rows rarely
// repeat a piece), and then looks again.
void MapMatrixRow(InPlace& m, uint8_t* row) {
  const size_t n = static_cast<size_t>(m.width), bytes = n * 3;
  if (!m.memo) return m.loops->mapMatrix(*m.pipe, nullptr, row, n);
  if (m.reuseSkip > 0) {
    --m.reuseSkip;
    m.haveLast = false;
    m.loops->mapMatrix(*m.pipe, m.memo.get(), row, n);
    return;
  }
  if (!m.haveLast || m.lastIn.size() != bytes) {
    m.lastIn.assign(row, row + bytes);
    m.loops->mapMatrix(*m.pipe, m.memo.get(), row, n);
  } else {
    // The last row's input becomes this row's: only the pieces that differ
    // are copied into it, before they are mapped.
    const size_t reused = m.loops->mapMatrixRepeats(*m.pipe, m.memo.get(), row, m.lastIn.data(), m.lastRow, n);
    if (reused < bytes / 4) m.reuseSkip = 15;
  }
  m.lastRow = row;
  m.haveLast = true;
}

}  // namespace

// The render loop for this pipeline: colour or grey, matrix or per-channel
// tables.
RenderFn ChooseRender(const Pipeline& pipe, int bpp) {
  return detail::Loops().render[bpp == 3 ? 1 : 0][pipe.diagonal ? 1 : 0];
}

void FitLinearForms(Pipeline& pipe) { pipe.linearShift = pipe.diagonal ? FitLinear3(pipe, pipe.linear) : 0; }

void InPlace::Prepare(size_t pixels) {
  diagonal = pipe->diagonal ? ChooseDiagonal(*loops, *pipe) : nullptr;
  shift = diagonal && loops->mapLinear && pixels >= kLinearPixels ? pipe->linearShift : 0;
  memo = !pipe->diagonal && pixels >= kMemoPixels ? std::make_unique<MatrixMemo>() : nullptr;
}

void InPlace::MapRows(void* context, int first, int count) {
  InPlace& m = *static_cast<InPlace*>(context);
  const size_t n = static_cast<size_t>(m.width), bytes = n * 3;
  for (int y = first; y < first + count; ++y) {
    uint8_t* row = m.rows[y];
    const uint8_t* src = m.from ? m.from[y] : row;
    if (m.reverse) {
      m.loops->reverseBytes(src, row, bytes);
      src = row;
    }
    if (!m.pipe->diagonal) {
      if (src != row) std::memcpy(row, src, bytes);
      MapMatrixRow(m, row);
    } else if (m.diagonal) {
      size_t done = 0;
      if (m.shift) done = m.loops->mapLinear(m.pipe->linear, m.shift, src, row, n);
      m.diagonal(*m.pipe, src + done * 3, row + done * 3, n - done);
    } else if (src != row) {
      std::memcpy(row, src, bytes);  // every table is the identity
    }
  }
}

}  // namespace norrik::imaging::detail
