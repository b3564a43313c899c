// Decoded picture to output rows: the driver of the passes. Each request is
// checked and its output laid out here; the passes run in the order the
// rows come from the decoder: scaling to the output window
// (Resampling.cpp), the white-balance estimate (WhiteEstimate.cpp), the
// colour pipeline built from the gains and the monitor (ColourPipeline.cpp),
// and the loops that map rows or render them where the turn puts them
// (Render.cpp), ending in bitmap rows.
#include "norrik/imaging/ColourPipeline.h"
#include "norrik/imaging/Imaging.h"
#include "norrik/imaging/JpegRows.h"
#include "norrik/imaging/PixelLoops.h"
#include "norrik/imaging/Render.h"
#include "norrik/imaging/Resampling.h"
#include "norrik/imaging/WhiteEstimate.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

namespace norrik::imaging {
namespace {

using detail::BoxFactor;
using detail::BuildPipeline;
using detail::FitLinearForms;
using detail::ChooseRender;
using detail::InPlace;
using detail::Of;
using detail::Pipeline;
using detail::RenderFn;
using detail::Resampler;
using detail::ResizeImpl;
using detail::ValidFactors;
using detail::WhiteEstimate;

// Checks a request and works out the output layout and the fixed gains
// (mode 0 leaves them to the caller's estimate).
struct Request {
  int outW = 0, outH = 0, bpp = 3;
  size_t rowBytes = 0, minRow = 0;
  Factors gains;
};

Status Check(const WhiteBalanceSets& sets, const Processing& p, int windowWidth, int windowHeight,
             size_t outSize, size_t rowBytes, Request& q) {
  if (windowWidth <= 0 || windowHeight <= 0 || p.rotation < 0 || p.rotation > 3 ||
      p.whiteBalanceMode < kWhiteBalanceAuto || p.whiteBalanceMode > kWhiteBalanceCustom)
    return Status::InvalidArgument;
  if (windowWidth > kMaxDimension || windowHeight > kMaxDimension) return Status::TooLarge;
  OutputSize(windowWidth, windowHeight, p.rotation, q.outW, q.outH);
  q.bpp = p.colour ? 3 : 1;
  q.minRow = static_cast<size_t>(q.outW) * q.bpp;
  q.rowBytes = rowBytes ? rowBytes : BitmapRowBytes(q.outW, q.bpp * 8);
  if (q.rowBytes < q.minRow) return Status::InvalidArgument;
  if (outSize / q.rowBytes < static_cast<size_t>(q.outH)) return Status::BufferTooSmall;
  switch (p.whiteBalanceMode) {
    case kWhiteBalanceDaylight: q.gains = sets.daylight; break;
    case kWhiteBalanceTungsten: q.gains = sets.tungsten; break;
    case kWhiteBalanceFluorescent: q.gains = sets.fluorescent; break;
    case kWhiteBalanceCustom: q.gains = p.custom; break;
    default: break;  // none: (1, 1, 1); auto: estimated by the caller
  }
  if (!ValidFactors(q.gains)) return Status::InvalidArgument;
  return Status::Ok;
}

// Built pipelines by what their tables depend on (the monitor's colour and
// the gains): a request with the settings of one of the last few takes the
// tables as they were made, linear forms and all, instead of making them
// again (three to four hundred evaluations of pow, and the fitting, which
// cost more than decoding a small picture). Shared read-only: the pipelines
// are never changed once made.
class PipelineCache {
 public:
  // fit: the linear forms are wanted too (pictures large enough to gain
  // from the vector loop: a small one is mapped sooner than fitted).
  Status Get(const Processing& p, const Factors& gains, bool fit, std::shared_ptr<const Pipeline>& out) {
    const Key key = KeyOf(p, gains);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (size_t i = 0; i < kEntries; ++i)
        if (entries_[i].pipe && entries_[i].key == key && (entries_[i].fitted || !fit)) {
          out = entries_[i].pipe;
          std::rotate(entries_.begin(), entries_.begin() + static_cast<ptrdiff_t>(i),
                      entries_.begin() + static_cast<ptrdiff_t>(i) + 1);  // now the newest
          return Status::Ok;
        }
    }
    auto made = std::make_shared<Pipeline>();
    const Status status = BuildPipeline(p, gains, *made);
    if (status != Status::Ok) return status;
    if (fit) FitLinearForms(*made);
    out = made;
    std::lock_guard<std::mutex> lock(mutex_);
    std::rotate(entries_.rbegin(), entries_.rbegin() + 1, entries_.rend());  // the oldest goes
    entries_[0] = {key, fit, std::move(made)};
    return Status::Ok;
  }

 private:
  static constexpr size_t kEntries = 4;
  using Key = std::array<double, 11>;
  static Key KeyOf(const Processing& p, const Factors& g) {
    const MonitorColour& m = p.monitor;
    return {m.redX, m.redY, m.greenX, m.greenY, m.blueX, m.blueY, m.gamma, m.whiteTemp, g.red, g.green, g.blue};
  }
  struct Entry {
    Key key{};
    bool fitted = false;
    std::shared_ptr<const Pipeline> pipe;
  };
  std::mutex mutex_;
  std::array<Entry, kEntries> entries_{};
};

// The pipeline for these settings, for a picture of this many pixels.
Status GetPipeline(const Processing& p, const Factors& gains, size_t pixels, std::shared_ptr<const Pipeline>& out) {
  static PipelineCache cache;
  return cache.Get(p, gains, pixels >= detail::kLinearPixels, out);
}

void ClearPadding(const Request& q, uint8_t* out) {
  if (q.rowBytes > q.minRow)
    for (int y = 0; y < q.outH; ++y) std::memset(out + q.rowBytes * y + q.minRow, 0, q.rowBytes - q.minRow);
}

}  // namespace

Status Process(const Image& src, const WhiteBalanceSets& sets, const Processing& p,
               int windowWidth, int windowHeight, uint8_t* out, size_t outSize,
               size_t rowBytes, ProcessResult* result) {
  if (!src.IsValid() || out == nullptr) return Status::InvalidArgument;
  Request q;
  Status status = Check(sets, p, windowWidth, windowHeight, outSize, rowBytes, q);
  if (status != Status::Ok) return status;
  try {
    Image scaled;
    const Image* picture = &src;
    if (src.width != windowWidth || src.height != windowHeight) {
      status = ResizeImpl(Of(src), windowWidth, windowHeight, scaled);
      if (status != Status::Ok) return status;
      picture = &scaled;
    }
    if (p.whiteBalanceMode == kWhiteBalanceAuto) q.gains = EstimateWhiteBalance(*picture);
    std::shared_ptr<const Pipeline> pipe;
    status = GetPipeline(p, q.gains, 0, pipe);
    if (status != Status::Ok) return status;
    ChooseRender(*pipe, q.bpp)(picture->rgb.data(), picture->width, picture->height, 0, picture->height, *pipe,
                               p.rotation, out, q.rowBytes);
    ClearPadding(q, out);
    if (result) *result = {q.outW, q.outH, q.rowBytes, q.gains};
    return Status::Ok;
  } catch (const std::bad_alloc&) {
    return Status::OutOfMemory;
  }
}

bool CanDecodeInPlace(int width, int height, const Processing& p, int windowWidth, int windowHeight) {
  return width == windowWidth && height == windowHeight && p.colour && (p.rotation == 0 || p.rotation == 2);
}

namespace {

// Rows for libjpeg to decode into, to be read again at once (mapped,
// reversed, turned): a ring of n rows whose every row starts 8 bytes past a
// 16-byte boundary. libjpeg-turbo's vector colour conversion writes a row
// that starts on a 16- or 32-byte boundary with non-temporal stores, which
// send it past the caches to memory: read back at once, such rows came from
// memory, and mapping them cost three times as much as rows libjpeg had left
// in the cache (and depended on where the caller's buffer happened to lie).
class DecodeRing {
 public:
  DecodeRing(int width, int n, int height) : rows_(static_cast<size_t>(height)) {
    const size_t pitch = (static_cast<size_t>(width) * 3 + 15) / 16 * 16;
    block_.reset(new uint8_t[pitch * static_cast<size_t>(n) + 16]);
    const uintptr_t at = reinterpret_cast<uintptr_t>(block_.get());
    uint8_t* first = block_.get() + (24 - at % 16) % 16;
    for (int y = 0; y < height; ++y) rows_[y] = first + pitch * static_cast<size_t>(y % n);
  }
  uint8_t* const* rows() const { return rows_.data(); }

 private:
  std::unique_ptr<uint8_t[]> block_;
  std::vector<uint8_t*> rows_;
};

// libjpeg writes at most this many rows a call (DecodeJpegRows asks for 16).
constexpr int kDecodeBatch = 16;

// True when libjpeg would write some of these rows past the cache (see
// DecodeRing): those that start on a boundary of its vectors, 32 bytes
// where the processor has AVX2 (libjpeg-turbo then uses it), else 16. Rows
// that do not are decoded where they belong and worked on there, which
// measured faster than the ring (whose copy to the rows meets their cache
// misses alone). Either way gives the same bytes.
bool RowsGoPastCache(uint8_t* const* rows, int h) {
#if defined(__i386__) || defined(__x86_64__)
  static const uintptr_t boundary = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? 32u : 16u;
  }();
#else
  constexpr uintptr_t boundary = 16;
#endif
  for (int y = 0; y < h; ++y)
    if (reinterpret_cast<uintptr_t>(rows[y]) % boundary == 0) return true;
  return false;
}

// Decodes blue, green, red rows of w x h pixels into rows[] and applies the
// pipeline to them there; with reverse, each row's pixels also change ends
// (decoded as red, green, blue, whose bytes reversed give that); q.gains is
// the estimate in mode 0. Rows that are worked on as they come, and that
// libjpeg would write past the cache, are decoded into a ring (DecodeRing)
// and written to rows[] by the work itself.
Status DecodeMapped(const uint8_t* data, size_t size, const Processing& p, int w, int h, uint8_t* const* rows,
                    bool reverse, Request& q) {
  std::shared_ptr<const Pipeline> pipe;
  InPlace map{nullptr, rows, w, reverse};
  Status status;
  if (p.whiteBalanceMode == kWhiteBalanceAuto) {
    // The gains depend on the whole picture: decode while sampling the
    // rows as they come (and, for a half turn, reversing each row's bytes
    // once sampled, from the ring to its place, while it is still in the
    // cache), estimate, then map.
    struct Sampler {
      WhiteEstimate estimate;
      const uint8_t* const* decoded;
      uint8_t* const* rows;
      int w;
      bool reverse;
      const detail::PixelLoops* loops = &detail::Loops();
      static void Take(void* context, int first, int count) {
        auto& self = *static_cast<Sampler*>(context);
        for (int y = first; y < first + count; ++y) {
          if (self.estimate.Wants(y)) self.estimate.AddRow(self.decoded[y]);
          if (self.reverse) self.loops->reverseBytes(self.decoded[y], self.rows[y], static_cast<size_t>(self.w) * 3);
        }
      }
    };
    std::unique_ptr<DecodeRing> ring;
    if (reverse && RowsGoPastCache(rows, h)) ring = std::make_unique<DecodeRing>(w, kDecodeBatch, h);
    uint8_t* const* decoded = ring ? ring->rows() : rows;
    const WhiteEstimate estimate = reverse ? WhiteEstimate(w, h, 0, 1, 2) : WhiteEstimate(w, h, 2, 1, 0);
    auto sampler = std::make_unique<Sampler>(Sampler{estimate, decoded, rows, w, reverse});
    status = detail::DecodeJpegRows(data, size, !reverse, decoded, w, h, &Sampler::Take, sampler.get());
    if (status != Status::Ok) return status;
    q.gains = sampler->estimate.Result();
    status = GetPipeline(p, q.gains, static_cast<size_t>(w) * h, pipe);
    if (status != Status::Ok) return status;
    map.pipe = pipe.get();
    map.reverse = false;  // done while decoding
    map.Prepare(static_cast<size_t>(w) * h);
    // Last decoded first: the rows decoded last are still in the cache.
    // (Turned a half, the rows lie top-down, and that order walks the
    // memory backwards: there the plain order measured faster.)
    if (reverse)
      InPlace::MapRows(&map, 0, h);
    else
      for (int y = h; y-- > 0;) InPlace::MapRows(&map, y, 1);
    return Status::Ok;
  }
  // Gains known before: each batch of rows is mapped while libjpeg's output
  // is still in the cache (from the ring to its place, where rows would go
  // past the cache); rows with nothing to do are decoded in place.
  status = GetPipeline(p, q.gains, static_cast<size_t>(w) * h, pipe);
  if (status != Status::Ok) return status;
  map.pipe = pipe.get();
  map.Prepare(static_cast<size_t>(w) * h);
  // (The full matrix upright gained nothing from the ring: its own work
  // hides the misses.)
  if (!reverse && pipe->diagonal && !map.diagonal) return detail::DecodeJpegRows(data, size, true, rows, w, h);
  if (!RowsGoPastCache(rows, h) || (!reverse && !pipe->diagonal))
    return detail::DecodeJpegRows(data, size, !reverse, rows, w, h, &InPlace::MapRows, &map);
  DecodeRing ring(w, kDecodeBatch, h);
  map.from = ring.rows();
  return detail::DecodeJpegRows(data, size, !reverse, ring.rows(), w, h, &InPlace::MapRows, &map);
}

// DecodeJpegInPlace for a stream whose header has been read already: it is
// w x h pixels.
Status DecodeInPlaceOfSize(const uint8_t* data, size_t size, int w, int h, const WhiteBalanceSets& sets,
                           const Processing& p, int windowWidth, int windowHeight, uint8_t* out, size_t outSize,
                           size_t rowBytes, ProcessResult* result) {
  if (out == nullptr) return Status::InvalidArgument;
  Request q;
  Status status = Check(sets, p, windowWidth, windowHeight, outSize, rowBytes, q);
  if (status != Status::Ok) return status;
  if (!CanDecodeInPlace(w, h, p, windowWidth, windowHeight)) return Status::InvalidArgument;
  try {
    // Rotation 0: picture row y is bitmap row h - 1 - y. Rotation 2: bitmap
    // row y, with the pixels of each row reversed afterwards.
    std::vector<uint8_t*> rows(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
      rows[y] = out + q.rowBytes * static_cast<size_t>(p.rotation == 0 ? h - 1 - y : y);
    status = DecodeMapped(data, size, p, w, h, rows.data(), p.rotation == 2, q);
    if (status != Status::Ok) return status;
    ClearPadding(q, out);
    if (result) *result = {q.outW, q.outH, q.rowBytes, q.gains};
    return Status::Ok;
  } catch (const std::bad_alloc&) {
    return Status::OutOfMemory;
  }
}

}  // namespace

Status DecodeJpegInPlace(const uint8_t* data, size_t size, const WhiteBalanceSets& sets, const Processing& p,
                         int windowWidth, int windowHeight, uint8_t* out, size_t outSize, size_t rowBytes,
                         ProcessResult* result) {
  if (out == nullptr) return Status::InvalidArgument;
  Request q;
  Status status = Check(sets, p, windowWidth, windowHeight, outSize, rowBytes, q);
  if (status != Status::Ok) return status;
  int w = 0, h = 0;
  status = ReadJpegSize(data, size, w, h);
  if (status != Status::Ok) return status;
  return DecodeInPlaceOfSize(data, size, w, h, sets, p, windowWidth, windowHeight, out, outSize, rowBytes, result);
}

namespace {

// Decoding for the requests the in-place path cannot serve (scaling, quarter
// turns, grey): libjpeg's rows go to a buffer of the picture (never cleared
// first) or, for a k x k box shrink, to a ring of 32 rows that is folded
// into the scaled picture as it comes. White balance samples the picture
// that Process would sample, top-down; with the gains known before, the
// rows are rendered batch by batch while they are still in the cache.
struct Streamed {
  const Request* q;
  const Processing* p;
  const Pipeline* pipe = nullptr;  // set by Ready
  RenderFn render = nullptr;     // null until the gains are known
  uint8_t* out = nullptr;
  int k = 0;                     // box factor, 0: rows kept whole
  uint8_t* picture = nullptr;    // the picture Process renders: w x h, or scaled
  int pw = 0, ph = 0;
  uint8_t* const* rows = nullptr;  // decoded rows (into picture, or the ring)
  std::vector<uint32_t> acc;     // box sums of the scaled row being made (k > 4)
  int made = 0;                  // scaled rows finished
  int rendered = 0;              // picture rows rendered
  WhiteEstimate* estimate = nullptr;  // sampling while decoding (auto)
  Resampler* resampler = nullptr;     // scaling by other than a whole factor

  // Scaled colour rows upright or turned a half are made straight in their
  // bitmap rows (no copy of the scaled picture is held): sampled there for
  // the estimate, in blue, green, red order, and mapped by the in-place
  // loops (the tables that render uses, in vector lanes where they fit) as
  // they come when the gains are known, else all at the end. Other outputs
  // are rendered pixel by pixel from the picture.
  bool direct = false;
  bool bgr = false;  // decoded as blue, green, red
  std::unique_ptr<InPlace> rowMap;
  std::vector<uint8_t*> outRows;
  void MakeDirect() {
    direct = true;
    outRows.resize(static_cast<size_t>(ph));
    for (int y = 0; y < ph; ++y) outRows[y] = out + q->rowBytes * static_cast<size_t>(p->rotation == 0 ? ph - 1 - y : y);
    rowMap = std::make_unique<InPlace>(InPlace{pipe, outRows.data(), pw, false});
  }
  uint8_t* Row(int row) { return direct ? outRows[row] : picture + static_cast<size_t>(row) * pw * 3; }

  void Finish(int row) {
    if (estimate && estimate->Wants(row)) estimate->AddRow(Row(row));
    if (direct) {
      // Upright rows come as blue, green, red; rows turned a half come as
      // red, green, blue, and their bytes reversed give blue, green, red
      // with the pixels at the other end.
      if (!bgr) rowMap->loops->reverseBytes(outRows[row], outRows[row], static_cast<size_t>(pw) * 3);
      if (render) InPlace::MapRows(rowMap.get(), row, 1);
    }
  }
  void Ready(const Pipeline* made, RenderFn fn) {
    pipe = made;
    render = fn;
    if (direct) {
      rowMap->pipe = made;
      rowMap->Prepare(static_cast<size_t>(pw) * ph);
    }
  }
  void RenderUpTo(int end) {
    if (!render || end <= rendered || direct) return;
    render(picture, pw, ph, rendered, end, *pipe, p->rotation, out, q->rowBytes);
    rendered = end;
  }
  // A factor known when compiling (2 to 4): each K-th row finishes a scaled
  // row from the K rows still in the ring, and the division by the area
  // becomes a multiply.
  template <int K>
  void Fold(int first, int count) {
    const auto fold = detail::Loops().foldBox;
    for (int y = first; y < first + count; ++y) {
      if ((y + 1) % K != 0) continue;
      const uint8_t* src[K];
      for (int j = 0; j < K; ++j) src[j] = rows[y - K + 1 + j];
      fold(src, K, static_cast<size_t>(pw), Row(made));
      Finish(made++);
    }
  }

  // Any other factor: rows are added to the box sums as they come.
  void FoldAny(int first, int count) {
    const int kk = k, pixels = pw;
    const uint32_t area = static_cast<uint32_t>(kk * kk), half = area / 2;
    uint32_t* const sums = acc.data();
    for (int y = first; y < first + count; ++y) {
      const uint8_t* s = rows[y];
      uint32_t* a = sums;
      for (int x = 0; x < pixels; ++x, a += 3)
        for (int i = 0; i < kk; ++i, s += 3) {
          a[0] += s[0];
          a[1] += s[1];
          a[2] += s[2];
        }
      if ((y + 1) % kk == 0) {
        uint8_t* d = Row(made);
        const size_t n = static_cast<size_t>(pixels) * 3;
        for (size_t i = 0; i < n; ++i) {
          d[i] = static_cast<uint8_t>((sums[i] + half) / area);
          sums[i] = 0;
        }
        Finish(made++);
      }
    }
  }

  static void Rows(void* context, int first, int count) {
    auto& self = *static_cast<Streamed*>(context);
    if (self.resampler) {
      for (int y = first; y < first + count; ++y) {
        const int before = self.resampler->made();
        const int made = self.resampler->AddRow(self.rows[y], [&](int row) { return self.Row(row); });
        for (int row = before; row < made; ++row) self.Finish(row);
      }
      self.RenderUpTo(self.resampler->made());
      return;
    }
    if (self.k == 0) {
      for (int y = first; y < first + count; ++y) self.Finish(y);
      self.RenderUpTo(first + count);
      return;
    }
    switch (self.k) {
      case 2: self.Fold<2>(first, count); break;
      case 3: self.Fold<3>(first, count); break;
      case 4: self.Fold<4>(first, count); break;
      default: self.FoldAny(first, count); break;
    }
    self.RenderUpTo(self.made);
  }
};

// The rows of a quarter turn's band: each bitmap row gets 48 bytes a band.
// Bands of 16 rows in a ring of 32 measured faster than bands of 32 in a
// ring of 64 (245 KB for 1280 pixels), with both sets of turn loops.
constexpr int kBand = 16;
static_assert(kBand >= kDecodeBatch, "a band's ring holds the rows left and one batch");

// A quarter turn of a colour picture of the window's size: rows decoded as
// blue, green, red into a ring of 2 kBand rows and turned batch by batch
// into their columns of out, so that no copy of the picture is held. With the
// gains known before, each batch is mapped in the ring first; in mode 0 the
// rows are sampled as they come and the turned picture is mapped in place
// afterwards (the mapping is per pixel: where a pixel stands changes nothing).
Status DecodeQuarter(const uint8_t* data, size_t size, const Processing& p, int w, int h, Request& q,
                     uint8_t* out) {
  const DecodeRing ring(w, 2 * kBand, h);
  uint8_t* const* rows = ring.rows();
  std::shared_ptr<const Pipeline> pipe;
  const bool autoMode = p.whiteBalanceMode == kWhiteBalanceAuto;
  struct Band {
    InPlace* map;             // null in mode 0
    WhiteEstimate* estimate;  // mode 0 only
    uint8_t* const* rows;
    int w, h, rotation;
    uint8_t* out;
    size_t stride;
    int pending = 0;  // the first row not yet turned
    // libjpeg hands over at most 16 rows a call, not always as many: they
    // are turned in bands of kBand rows from a multiple of kBand, so that a
    // band's rows lie evenly spaced in one half of the ring, whose 2 kBand
    // rows hold the fewer than kBand rows left and the next call's rows; the
    // last rows go when the picture ends.
    static void Take(void* context, int first, int count) {
      Band& b = *static_cast<Band*>(context);
      if (b.estimate)
        for (int y = first; y < first + count; ++y)
          if (b.estimate->Wants(y)) b.estimate->AddRow(b.rows[y]);
      if (b.map) InPlace::MapRows(b.map, first, count);
      const int end = first + count;
      const int ready = end == b.h ? end : b.pending + (end - b.pending) / kBand * kBand;
      if (ready > b.pending) {
        detail::Loops().turnBand(b.rows, b.w, b.h, b.pending, ready - b.pending, b.rotation, b.out, b.stride);
        b.pending = ready;
      }
    }
  };
  InPlace map{nullptr, rows, w, false};
  std::unique_ptr<WhiteEstimate> estimate;
  Status status;
  if (autoMode) {
    estimate = std::make_unique<WhiteEstimate>(w, h, 2, 1, 0);
  } else {
    status = GetPipeline(p, q.gains, static_cast<size_t>(w) * h, pipe);
    if (status != Status::Ok) return status;
    map.pipe = pipe.get();
    map.Prepare(static_cast<size_t>(w) * h);
  }
  Band band{autoMode ? nullptr : &map, estimate.get(), rows, w, h, p.rotation, out, q.rowBytes};
  status = detail::DecodeJpegRows(data, size, true, rows, w, h, &Band::Take, &band);
  if (status != Status::Ok || !autoMode) return status;
  q.gains = estimate->Result();
  status = GetPipeline(p, q.gains, static_cast<size_t>(w) * h, pipe);
  if (status != Status::Ok) return status;
  // The turned picture: w rows of h pixels.
  std::vector<uint8_t*> outRows(static_cast<size_t>(w));
  for (int y = 0; y < w; ++y) outRows[y] = out + q.rowBytes * static_cast<size_t>(y);
  InPlace turned{pipe.get(), outRows.data(), h, false};
  turned.Prepare(static_cast<size_t>(w) * h);
  InPlace::MapRows(&turned, 0, w);
  return Status::Ok;
}

Status DecodeStreamed(const uint8_t* data, size_t size, const Processing& p, int w, int h, Request& q,
                      uint8_t* out) {
  const bool autoMode = p.whiteBalanceMode == kWhiteBalanceAuto;
  const int winW = p.rotation % 2 ? q.outH : q.outW, winH = p.rotation % 2 ? q.outW : q.outH;
  const bool resized = w != winW || h != winH;
  if (!resized && q.bpp == 3 && p.rotation % 2 == 1) return DecodeQuarter(data, size, p, w, h, q, out);
  const int k = resized ? BoxFactor(w, h, winW, winH) : 0;
  std::shared_ptr<const Pipeline> pipe;
  Streamed st;
  st.q = &q;
  st.p = &p;
  st.out = out;
  st.k = k;
  if (!autoMode) {
    const Status status = GetPipeline(p, q.gains, static_cast<size_t>(q.outW) * q.outH, pipe);
    if (status != Status::Ok) return status;
  }
  const size_t rowLen = static_cast<size_t>(w) * 3;
  std::unique_ptr<uint8_t[]> decoded, small;
  std::unique_ptr<DecodeRing> ring;
  std::unique_ptr<Resampler> resampler;
  std::vector<uint8_t*> rows;
  if (resized) {
    st.pw = k ? w / k : winW;
    st.ph = k ? h / k : winH;
    if (q.bpp == 3 && p.rotation % 2 == 0)
      st.MakeDirect();
    else
      small.reset(new uint8_t[static_cast<size_t>(st.pw) * st.ph * 3]);
    // libjpeg writes at most 16 rows a call; the 32 rows of the ring keep
    // the last k - 1 rows of the previous call too (k <= 4 folds from the
    // ring; larger factors add each row to sums as it comes, and so does
    // the resampler, into rows of its own). Its rows lie off the boundaries
    // on which libjpeg would write them past the cache (DecodeRing).
    ring = std::make_unique<DecodeRing>(w, 32, h);
    if (k > 4) st.acc.assign(static_cast<size_t>(st.pw) * 3, 0u);
    if (!k) {
      resampler = std::make_unique<Resampler>(w, h, winW, winH);
      st.resampler = resampler.get();
    }
    st.picture = small.get();
  } else {
    decoded.reset(new uint8_t[rowLen * static_cast<size_t>(h)]);
    rows.resize(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) rows[y] = decoded.get() + rowLen * static_cast<size_t>(y);
    st.pw = w;
    st.ph = h;
    st.picture = decoded.get();
  }
  st.rows = ring ? ring->rows() : rows.data();
  // The picture to render comes out of the decoding row by row: sampled for
  // the estimate as it comes, or rendered as it comes when the gains are known.
  // Scaling treats the three channels alike: scaled rows made straight in
  // their bitmap rows and upright are decoded as blue, green, red already.
  st.bgr = st.direct && p.rotation == 0;
  std::unique_ptr<WhiteEstimate> estimate;
  if (autoMode) {
    estimate = st.bgr ? std::make_unique<WhiteEstimate>(st.pw, st.ph, 2, 1, 0)
                      : std::make_unique<WhiteEstimate>(st.pw, st.ph, 0, 1, 2);
    st.estimate = estimate.get();
  } else {
    st.Ready(pipe.get(), ChooseRender(*pipe, q.bpp));
  }
  Status status = detail::DecodeJpegRows(data, size, st.bgr, st.rows, w, h, &Streamed::Rows, &st);
  if (status != Status::Ok) return status;
  if (autoMode) {
    q.gains = estimate->Result();
    status = GetPipeline(p, q.gains, static_cast<size_t>(q.outW) * q.outH, pipe);
    if (status != Status::Ok) return status;
    st.Ready(pipe.get(), ChooseRender(*pipe, q.bpp));
    // Last made first: the rows made last are still in the cache.
    if (st.direct)
      for (int y = st.ph; y-- > 0;) InPlace::MapRows(st.rowMap.get(), y, 1);
    else
      st.RenderUpTo(st.ph);
  }
  return Status::Ok;
}

}  // namespace

Status DecodeJpegAndProcess(const uint8_t* data, size_t size, const WhiteBalanceSets& sets, const Processing& p,
                            int windowWidth, int windowHeight, uint8_t* out, size_t outSize, size_t rowBytes,
                            ProcessResult* result) {
  if (out == nullptr) return Status::InvalidArgument;
  int w = 0, h = 0;
  Status status = ReadJpegSize(data, size, w, h);
  if (status != Status::Ok) return status;
  if (CanDecodeInPlace(w, h, p, windowWidth, windowHeight))  // the header is not read a second time
    return DecodeInPlaceOfSize(data, size, w, h, sets, p, windowWidth, windowHeight, out, outSize, rowBytes, result);
  Request q;
  status = Check(sets, p, windowWidth, windowHeight, outSize, rowBytes, q);
  if (status != Status::Ok) return status;
  try {
    status = DecodeStreamed(data, size, p, w, h, q, out);
    if (status != Status::Ok) return status;
    ClearPadding(q, out);
    if (result) *result = {q.outW, q.outH, q.rowBytes, q.gains};
    return Status::Ok;
  } catch (const std::bad_alloc&) {
    return Status::OutOfMemory;
  }
}

}  // namespace norrik::imaging
