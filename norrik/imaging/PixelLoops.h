// The per-pixel loops of the processing and the tables they read. The
// loops are compiled three times, into a plain set, a set for processors
// with SSE2 (on 32-bit x86 built with -msse2 alone) and one for those with
// SSSE3 too, and Loops() picks one at run time; everything that computes
// with floating point (the tables) is built once, so every set gives the
// same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace norrik::imaging::detail {

constexpr int kEncodeSize = 65536;
constexpr int kTableShift = 4;  // fractional bits of the full path's sums

// The three products of the 3 x 3 matrix that one input value feeds, side
// by side (output red, green, blue; the fourth is 0), so that a pixel's sums
// are three loads of 16 bytes and one add of four lanes each. Aligned to 4
// only: the 32-bit Windows heap gives 8-byte blocks, which an operator new
// that assumes 16 would hand to aligned vector loads.
typedef int32_t Lanes __attribute__((vector_size(16), aligned(4)));

// A per-channel table in the form the vector loop computes (see FitLinear
// in Render.cpp).
struct LinearForm {
  uint16_t k = 0, b = 0;
};

// Tables of the colour pipeline. When the camera and the monitor
// share their primaries (the factory values, or any change of gamma or white
// alone) the correction is a gain per channel and each channel becomes one
// 256-entry table; otherwise tables of products feed the 3 x 3 matrix and a
// table encodes linear light for the monitor.
struct Pipeline {
  bool diagonal = false;
  uint8_t direct[3][256];
  // terms[j][v][i] = m[i][j] * linear(v), in encode steps << kTableShift
  // (j: input red, green, blue; i: output red, green, blue).
  Lanes terms[3][256];
  std::vector<uint8_t> encode;   // linear index -> monitor value
  // The per-channel tables as linear forms for the vector loop (blue,
  // green, red), fitted once when the pipeline is made (FitLinearForms);
  // linearShift 0: they do not all fit.
  int linearShift = 0;
  LinearForm linear[3];
};

// The full matrix's results already made for one pipeline, by pixel: a
// colour that comes again (a flat area, and the few tens of thousands of
// colours a decoded picture mostly repeats) takes its result from here
// instead of six table reads. Direct-mapped: entry = key | result << 32,
// both blue | green << 8 | red << 16, at the slot the loops make from the
// key (MemoSlot in PixelLoops.inc); an empty entry's key (all ones) matches
// no pixel. Pixels that mostly miss turn it off for a while.
struct MatrixMemo {
  // 64 KB, past the first-level cache: no branch of the vector loops waits
  // on its reads, and a photograph's colours miss less than in 32 KB. At
  // 128 KB a photograph ran no faster and a chart a tenth slower (its
  // lookups hit and wait on the second-level cache).
  static constexpr int kBits = 13;
  uint64_t entry[1 << kBits];
  size_t seen = 0, missed = 0;  // pixels through the memo since the last judgement, and its misses
  size_t bypass = 0;            // pixels still to map without it
  MatrixMemo() { std::memset(entry, 0xFF, sizeof entry); }
};

// The first pass of a resampling in the form of the vector loop: output
// values (three an output pixel) eight at a time in 16-bit lanes, each lane
// the sum of two taps of the source row, at byte o and o + 3 (the second's
// weight 0 for an output of one tap). A step's eight first taps lie at
// lanes' offsets from one of two places: lanes below split read the source
// from a1 on (lane l at a1 + l), the others from a2 on. Its weights, w =
// 256 wh + wl, are set `weights` of the plan: wh of the first tap, wh of the
// second, wl of the first, wl of the second, eight lanes each. Steps come
// three at a time (24 values, 8 outputs) from output 0 on. The outputs
// after them (a step whose taps lie in more than two places, or past the
// source row) go two a step with the weights of pairs: for each output of
// at most two taps, its two weights split into low and high bytes (wl0 wl1
// three times, 0 0, then wh0 wh1 three times, 0 0), then the plain loop.
struct ResamplePlan {
  struct Step {
    int32_t a1, a2;
    uint16_t split, weights;
  };
  std::vector<Step> steps;
  std::vector<int16_t> weights;  // 32 a set
  bool exact = false;            // every wl is 0: no rounding term
  int outputs = 0;               // the outputs the steps make
  std::vector<int16_t> pairs;    // 16 an output
  // The 4:3 shrink: when outputs 3r to 3r + 2 take source pixels 4r to
  // 4r + 3 with the weights of outputs 0 to 2, whole 1/256 units, runs > 0
  // such runs from output 0 on are made with those weights held in
  // registers (wh of the first tap for values 0-7 and 8-15, of the second
  // tap likewise), in place of the steps.
  int runs = 0;
  int16_t runWeights[4][8] = {};
};

// The plan of a row of width outputs from a source row of srcWidth pixels
// (taps as for resampleRow); empty where the outputs' taps do not fit it.
void BuildResamplePlan(const int* first, const int* count, const uint32_t* weights, const size_t* start, int width,
                       int srcWidth, ResamplePlan& plan);

// One set of loops. Every loop is integer only.
struct PixelLoops {
  const char* name;
  // Runs the pipeline over source rows [y0, y1) of a w x h picture of red,
  // green, blue rows, writing each pixel where the turn puts it;
  // render[colour][diagonal] (colour: blue, green, red; else 8-bit grey).
  void (*render[2][2])(const uint8_t* rgb, int w, int h, int y0, int y1, const Pipeline& pipe, int rotation,
                       uint8_t* out, size_t rowBytes);
  // Per-channel tables over n blue, green, red pixels from src to dst
  // (the same place, or places that do not overlap), indexed by a mask of
  // the channels whose table is the identity (blue 4, green 2, red 1; mask 7
  // is null: nothing to map).
  void (*mapDiagonal[8])(const Pipeline& pipe, const uint8_t* src, uint8_t* dst, size_t n);
  // The full 3 x 3 matrix over n blue, green, red pixels in place, with
  // the memo of this pipeline's results (or none).
  void (*mapMatrix)(const Pipeline& pipe, MatrixMemo* memo, uint8_t* p, size_t n);
  // The full matrix over a row of n blue, green, red pixels in place, by
  // pieces of 16 pixels (the last one shorter): a piece equal to the same
  // bytes of last (the row before, not yet mapped) takes the results at
  // lastRow, the others are mapped through the memo; last then holds this
  // row. Returns the bytes taken from lastRow.
  size_t (*mapMatrixRepeats)(const Pipeline& pipe, MatrixMemo* memo, uint8_t* row, uint8_t* last,
                             const uint8_t* lastRow, size_t n);
  // Three linear forms over the first pixels of n, from src to dst as
  // mapDiagonal; returns how many it did (null in the plain set).
  size_t (*mapLinear)(const LinearForm (&form)[3], int shift, const uint8_t* src, uint8_t* dst, size_t n);
  // The n bytes of src in the opposite order at dst (the same place, or
  // places that do not overlap): a row of red, green, blue pixels becomes
  // its pixels in the opposite order as blue, green, red (a half turn's row
  // for the in-place loops).
  void (*reverseBytes)(const uint8_t* src, uint8_t* dst, size_t n);
  // Rows [y0, y0 + count) of a w x h picture of 3-byte pixels (rows[y]
  // each) turned a quarter into bottom-up bitmap rows of stride bytes:
  // rotation 1 puts source (x, y) at bitmap row x, column y; rotation 3 at
  // row w - 1 - x, column h - 1 - y.
  void (*turnBand)(const uint8_t* const* rows, int w, int h, int y0, int count, int rotation, uint8_t* out,
                   size_t stride);
  // The rounded mean of k x k boxes (k 2 to 4): rows[0..k) of n * k pixels
  // of 3 bytes to one row of n pixels.
  void (*foldBox)(const uint8_t* const* rows, int k, size_t n, uint8_t* d);
  // The first pass of a resampling, along a row of 3-byte pixels: output
  // pixel x is the sum of count[x] source pixels from first[x] with the
  // weights at weights + start[x] (in 1/65536, summing to 65536), rounded to
  // 1/256 units: (sum + 128) >> 8, at most 255 * 256.
  // The vector set makes the outputs of plan first (BuildResamplePlan); the
  // plain set does not read it.
  void (*resampleRow)(const uint8_t* src, const int* first, const int* count, const uint32_t* weights,
                      const size_t* start, const ResamplePlan& plan, int width, uint16_t* out);
  // The second pass: n values of count rows of the first pass, weighted by
  // w (summing to 65536), to bytes: (sum + 2^23) >> 24, at most 255.
  void (*blendRows)(const uint16_t* const* rows, const uint32_t* w, int count, size_t n, uint8_t* d);
  // The second pass of two rows a and b when the weights are small: n
  // values ((a >> down) wa + (b >> down) wb + (1 << (shift - 1))) >> shift,
  // for callers that know every value of a and b to be a multiple of
  // 2^down and every sum to stay below 2^16 (null in the plain set).
  void (*blendSmall)(const uint16_t* a, const uint16_t* b, int wa, int wb, int down, int shift, size_t n,
                     uint8_t* d);
  // Both passes of the 4:3 shrink at once: four source rows of rowBytes
  // bytes (3-byte pixels) to three output rows of n values (n / 3 pixels,
  // n / 3 * 4 <= rowBytes / 3), output x from source pixels 4r + i and
  // 4r + i + 1 (x = 3r + i) in quarters 3 1, 2 2, 1 3 along both axes:
  // (sum of the 16 products + 8) >> 4, the bytes of the two passes (null
  // but in the SSSE3 set).
  void (*shrinkFourThree)(const uint8_t* const* rows, size_t rowBytes, size_t n, uint8_t* const* out);
};

namespace plain {
extern const PixelLoops kLoops;
}
#if defined(__i386__) || defined(__x86_64__)
#define NORRIK_HAS_VECTOR_LOOPS 1
namespace vector {
extern const PixelLoops kLoops;
}
namespace ssse3 {
extern const PixelLoops kLoops;
}
#endif

// The set in use: the best the processor can run (SSSE3, SSE2, plain),
// unless a test or benchmark asked for another.
const PixelLoops& Loops();

}  // namespace norrik::imaging::detail
