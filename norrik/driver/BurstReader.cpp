// The burst reader (see BurstReader.h). A burst is one read request for up to
// 16 ranges, answered by a run of pieces; a piece that comes damaged or not at
// all costs only itself and is asked for again in a later burst. The piece size
// and the burst's length are not fixed steps: before each burst they are drawn
// afresh from the session's estimate of the line's damage per byte (PieceFor,
// BurstBytes in Session.cpp), which each burst's outcome feeds.
#include "BurstReader.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "norrik/protocol/Packed.h"

namespace norrik {
namespace driver {

using namespace proto;

namespace {

constexpr int kDamagedStalls = 8;  // bursts in a row that bring nothing new, before giving up

}  // namespace

// Fetches total bytes of a picture's part into dst in bursts. Each burst asks
// for what the last ones lost and the next new part, as much as BurstBytes
// allows, in pieces of PieceFor; what each burst showed of the line is taken
// in before the next is asked for. Nothing is written outside dst[0, total).
NrkStatus Fetch(NrkSession* s, const ReadRequest& what, uint8_t* dst, Progress* progress) {
  using Range = ReadRequest::Range;
  const uint32_t total = what.total;
  if (total == 0) return NRK_OK;
  TakeInExchanges(s);
  std::vector<uint8_t> got(total, 0);
  uint64_t have = 0;
  uint32_t next = 0;
  std::vector<Range> lost;  // ranges a burst did not bring, in order
  int stalls = 0;
  bool recovered = false, anyData = false, sawDamage = false, misfit = false, cancelled = false;
  while (have < total) {
    // One request asks again for what was lost, and for the next new part.
    ReadRequest q = what;
    q.piece = static_cast<uint16_t>(PieceFor(s));
    const uint32_t window = BurstBytes(s, q.piece);
    size_t taken = 0;
    uint64_t bytes = 0;
    while (taken < lost.size() && q.ranges.size() + 1 < ReadRequest::kMaxRanges && bytes < window) {
      const Range r = {lost[taken].offset, std::min<uint32_t>(lost[taken].length, kMaxBurst / 2)};
      q.ranges.push_back(r);
      bytes += r.length;
      ++taken;
    }
    if (next < total && bytes < window) {
      q.ranges.push_back({next, std::min<uint32_t>(window - static_cast<uint32_t>(bytes), total - next)});
      bytes += q.ranges.back().length;
    }
    const uint64_t before = have;
    BurstResult br;
    NrkStatus rc = s->link->Burst(
        kReadData, EncodeReadRequest(q), q.piece, bytes,
        [&](uint32_t offset, const uint8_t* data, size_t size) {
          // Only what was asked for, in pieces no larger than asked for.
          bool inside = false;
          for (const Range& r : q.ranges)
            if (offset >= r.offset && offset <= r.offset + r.length && size <= r.offset + r.length - offset)
              inside = true;
          if (!inside || size > q.piece || size == 0) {
            misfit = true;
            return;
          }
          std::memcpy(dst + offset, data, size);
          for (size_t i = 0; i < size; ++i)
            if (!got[offset + i]) {
              got[offset + i] = 1;
              ++have;
            }
          // Progress as the pieces come; a cancel takes effect once the burst is over.
          if (progress && !cancelled) cancelled = !progress->Step(static_cast<int>(have * 100 / total));
        },
        br);
    if (cancelled) return NRK_ERR_CANCELLED;
    if (rc == NRK_ERR_NO_ANSWER && !recovered) {
      // Silence: bring the session back once and go on where the picture stopped.
      recovered = true;
      rc = Recover(s);
      if (rc == NRK_OK) continue;
    }
    if (rc != NRK_OK) {
      if (IsLineFailure(rc) && have > 0) return NRK_ERR_LINE_CUT;
      return rc;
    }
    if (br.damaged > 0) sawDamage = true;
    {
      // What this burst showed of the line: the pieces asked for that did not
      // come sound, against the bytes they took.
      uint32_t asked = 0;
      for (const Range& r : q.ranges) asked += (r.length + q.piece - 1) / q.piece;
      const double missing = asked > br.pieces ? asked - br.pieces : 0;
      if (br.pieces > 0 || br.damaged > 0) TakeInLine(s, missing, static_cast<double>(bytes) + 16.0 * asked);
      s->seen = s->link->stats();  // the burst's own frames are counted above
    }
    // The asked ranges are done with; what of them is still missing is lost.
    if (next < total && !q.ranges.empty() && q.ranges.back().offset == next) next += q.ranges.back().length;
    std::vector<Range> still;
    for (const Range& r : q.ranges) {
      for (uint32_t i = r.offset; i < r.offset + r.length;) {
        if (got[i]) {
          ++i;
          continue;
        }
        uint32_t j = i;
        while (j < r.offset + r.length && !got[j]) ++j;
        still.push_back({i, j - i});
        i = j;
      }
    }
    for (size_t i = taken; i < lost.size(); ++i) {
      // A range asked for only in part keeps its rest.
      still.push_back(lost[i]);
    }
    for (size_t i = 0; i < taken; ++i) {
      const Range& r = lost[i];
      const uint32_t asked = std::min<uint32_t>(r.length, kMaxBurst / 2);
      if (asked < r.length) still.push_back({r.offset + asked, r.length - asked});
    }
    std::sort(still.begin(), still.end(), [](const Range& a, const Range& b) { return a.offset < b.offset; });
    lost = std::move(still);
    if (have > before) {
      anyData = true;
      stalls = 0;
    } else if (++stalls >= kDamagedStalls) {
      if (misfit) return NRK_ERR_PROTOCOL;
      return sawDamage ? NRK_ERR_DAMAGED_LINE : anyData ? NRK_ERR_LINE_CUT : NRK_ERR_NO_ANSWER;
    }
  }
  return NRK_OK;
}

// Fetches a picture's ZPT data into dst (r.nativeSize bytes). An uncompressed
// picture travels packed where the camera agreed to it; what lands in dst is
// exactly the camera's data either way.
NrkStatus Download(NrkSession* s, int32_t memory, int32_t album, int32_t picture, const PictureRecord& r,
                   uint8_t* dst, Progress& progress) {
  ReadRequest q;
  q.address = AddressOf(memory, album, picture);
  q.part = ReadRequest::kNative;
  q.total = r.nativeSize;
  ExtendedInfo e;
  std::memcpy(&e, r.extended, sizeof e);
  if ((s->link->capabilities() & kCapPackedPictures) && e.quality == 0 && r.nativeSize > 0) {
    ByteWriter w;
    EncodeAddress(w, q.address);
    w.U32(r.nativeSize);
    std::vector<uint8_t> reply;
    // The camera packs the picture first; it says it is working while it does.
    NrkStatus rc = s->link->Exchange(kPack, w.bytes, reply, 4, 2000);
    if (rc != NRK_OK) return rc;
    ByteReader b(reply);
    const uint32_t packed = b.U32();
    if (!b.ok() || !b.atEnd()) return NRK_ERR_PROTOCOL;
    if (packed != 0) {
      // A packed size no honest packing of this picture can have is a reply that does not fit.
      if (packed < kPackedHeaderSize || packed > PackedBound(r.nativeSize)) return NRK_ERR_PROTOCOL;
      std::vector<uint8_t> data(packed);
      q.part = ReadRequest::kPacked;
      q.total = packed;
      rc = Fetch(s, q, data.data(), &progress);
      if (rc != NRK_OK) return rc;
      switch (UnpackPicture(data.data(), data.size(), dst, r.nativeSize)) {
        case UnpackStatus::kOk: return NRK_OK;
        case UnpackStatus::kNoMemory: return NRK_ERR_NO_MEMORY;
        default: return NRK_ERR_PROTOCOL;
      }
    }
  }
  return Fetch(s, q, dst, &progress);
}

}  // namespace driver
}  // namespace norrik
