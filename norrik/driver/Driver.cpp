// The driver's 24 functions: argument checks, the camera session, the protocol
// exchanges for each command, and the decoding of ZPT data through the picture
// library. No exception leaves any of them.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <new>
#include <set>
#include <vector>

#include "Driver.h"
#include "diag/DiagLog.h"
#include "norrik/Norrik.h"
#include "norrik/imaging/Imaging.h"
#include "norrik/protocol/Link.h"
#include "norrik/protocol/Packed.h"
#include "norrik/transport/Transport.h"
#include "norrik/zpt/PictureRecords.h"
#include "norrik/zpt/Zpt.h"

namespace img = norrik::imaging;
namespace zpt = norrik::zpt;
using namespace norrik::proto;

struct NrkSession {
  bool cameraOpen = false;
  int mode = NRK_MODE_NO_CAMERA;
  std::unique_ptr<ByteChannel> channel;
  std::unique_ptr<Link> link;
  ImageProcessingRecord processing{};
  NrkOutputWindow window{};
  // Table sizes the caller allocated from the last status and album table:
  // the driver never writes more entries than those, whatever the camera says.
  int albumCount[2] = {-1, -1};
  int memoryPictures[2] = {-1, -1};  // pictures of each memory, for album -1
  std::vector<int> pictureCount[2];
  bool busy = false;  // inside a call that runs the progress function
  uint32_t bps = 0;       // the speed the session was opened at
  bool lost = false;      // the camera stopped answering: greet it again before the next command
  int port = 0;           // the port the camera answered on
  // What the line showed of its damage: frames that came damaged or not at
  // all, against the bytes that crossed (the previous session's on the port,
  // weighed down, to start with). The piece size and the burst length follow.
  double lineDamaged = 0, lineBytes = 0;
  norrik::proto::LinkStats seen;  // the link's counters when they were last taken in
  // The last picture information the camera gave, reused for the same
  // address while nothing can have changed it: a take, a delete, a setting
  // or album written, a reopening or recovery of the session, a failed
  // exchange and a status whose counts moved all forget it.
  struct {
    bool valid = false;
    int32_t memory = 0, album = 0, picture = 0;
    uint8_t thumbnail = 0;  // the thumbnail kind the record was asked with
    norrik::proto::PictureRecord record;
  } info;
  int32_t statusCounts[7] = {-1, -1, -1, -1, -1, -1, -1};  // of the last status read
};

namespace norrik {
namespace {

ChannelOpener gOpener = &OpenSerialPort;
PortLister gLister = &ListSerialPorts;
uint32_t gOffer = kAllCapabilities;
std::set<NrkSession*> gSessions;  // live sessions: a stale or foreign pointer is refused

// The damage each port's line showed in its last session, for the next
// session's first picture: frames damaged or lost, and bytes.
struct LineMemory {
  double damaged = 0, bytes = 0;
};
LineMemory gLines[kMaxSerialPort + 1];  // by port number, COM1 to COM256

// Runs a function body; memory exhaustion and anything unexpected become codes.
// While the diagnostic log is on, each call leaves a line with its result.
template <typename F>
NrkStatus Guard(F&& body, const char* function = __builtin_FUNCTION()) {
  NrkStatus rc;
  try {
    rc = body();
  } catch (const std::bad_alloc&) {
    rc = NRK_ERR_NO_MEMORY;
  } catch (...) {
    rc = NRK_ERR_PROCESSING;
  }
  DIAG_LOG("Norrik", "%s -> %d", function, rc);
  return rc;
}

NrkStatus SessionOf(NrkCameraBlock* camera, NrkSession*& s) {
  if (!camera) return NRK_ERR_PARAM;
  if (!camera->driver || !gSessions.count(camera->driver->session)) return NRK_ERR_STATE;
  s = camera->driver->session;
  if (s->busy) return NRK_ERR_REENTERED;
  return NRK_OK;
}

// The session of a camera call that needs the camera on the line.
NrkStatus CameraOf(NrkCameraBlock* camera, NrkSession*& s) {
  const NrkStatus rc = SessionOf(camera, s);
  if (rc != NRK_OK) return rc;
  if (!s->cameraOpen) return NRK_ERR_STATE;
  if (s->mode != NRK_MODE_CAMERA || !s->link) return NRK_ERR_NO_CAMERA;
  return NRK_OK;
}

bool IsLineFailure(NrkStatus rc) {
  return rc == NRK_ERR_NO_ANSWER || rc == NRK_ERR_DAMAGED_LINE || rc == NRK_ERR_LINE_CUT;
}

// Brings a camera that stopped answering back into the session: a ping at the
// session's speed, and if that goes unanswered (a camera that lost power or its
// cable went back to the opening speed) a hello and the speed change again.
NrkStatus Recover(NrkSession* s) {
  s->info.valid = false;  // the camera may have been switched off and changed meanwhile
  Link& link = *s->link;
  std::vector<uint8_t> reply;
  link.set_attempts(1);
  NrkStatus rc = link.speed() == s->bps ? link.Exchange(kPing, {}, reply, 0) : static_cast<NrkStatus>(NRK_ERR_NO_ANSWER);
  if (rc != NRK_OK) {
    HelloReply hello;
    link.set_attempts(2);
    rc = link.Open(s->bps, hello);
  }
  link.set_attempts(4);
  s->lost = rc != NRK_OK;
  return rc;
}

// Runs a command's exchanges. A camera lost earlier is greeted again first; a
// line failure brings the session back once, and a command that may run twice
// (it reads, or sets what it sets again) is then tried again. A take or delete
// is not: the camera may have run it and lost only its answer.
template <typename F>
NrkStatus Converse(NrkSession* s, bool repeatable, F&& command) {
  if (s->lost) {
    const NrkStatus rc = Recover(s);
    if (rc != NRK_OK) return IsLineFailure(rc) ? rc : static_cast<NrkStatus>(NRK_ERR_NO_ANSWER);
  }
  NrkStatus rc = command();
  if (!IsLineFailure(rc) || s->lost) return rc;  // lost: the command's own try to recover failed
  if (s->link->gaveUpBusy()) {
    // Still working after the longest wait: greeted again before the next command, not now.
    s->lost = true;
    return rc;
  }
  if (Recover(s) == NRK_OK && repeatable) rc = command();
  return rc;
}

// Marks the session busy for the length of a call that runs the progress function.
class BusyScope {
 public:
  explicit BusyScope(NrkSession* s) : s_(s) { s_->busy = true; }
  ~BusyScope() { s_->busy = false; }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  NrkSession* s_;
};

// Reports progress; only the answer to a step can cancel.
class Progress {
 public:
  Progress(NrkProgressHook* hook, int part) : hook_(hook), part_(part) {}
  void Start() { Call(NRK_PROGRESS_START, 0); }
  bool Step(int percent) {
    if (percent == last_) return true;
    last_ = percent;
    return Call(NRK_PROGRESS_STEP, percent) != 0;
  }
  void Done() { Call(NRK_PROGRESS_DONE, 100); }
  void Failed() { Call(NRK_PROGRESS_FAILED, last_ < 0 ? 0 : last_); }

 private:
  int32_t Call(int phase, int percent) {
    if (!hook_ || !hook_->function) return 1;
    return hook_->function(phase, percent, part_, hook_->kind);
  }
  NrkProgressHook* hook_;
  int part_;
  int last_ = -1;
};

NrkStatus FromZpt(zpt::Status s) {
  switch (s) {
    case zpt::Status::Ok: return NRK_OK;
    case zpt::Status::OutOfMemory: return NRK_ERR_NO_MEMORY;
    case zpt::Status::BadImage: return NRK_ERR_PROCESSING;
    default: return NRK_ERR_NOT_ZPT;
  }
}

NrkStatus FromImaging(img::Status s) {
  switch (s) {
    case img::Status::Ok: return NRK_OK;
    case img::Status::OutOfMemory: return NRK_ERR_NO_MEMORY;
    case img::Status::BufferTooSmall: return NRK_ERR_BUFFER;
    case img::Status::TooLarge: return NRK_ERR_TOO_LARGE;
    default: return NRK_ERR_PROCESSING;
  }
}

void DefaultProcessing(ImageProcessingRecord& r) {
  const img::MonitorColour m;
  r = ImageProcessingRecord{};
  r.one = 1;
  r.colour = 1;
  r.factors[0] = r.factors[1] = r.factors[2] = 1.0;
  r.redX = m.redX; r.redY = m.redY; r.grnX = m.greenX; r.grnY = m.greenY;
  r.bluX = m.blueX; r.bluY = m.blueY; r.gamma = m.gamma; r.whiteTemp = m.whiteTemp;
}

img::Processing ToProcessing(const ImageProcessingRecord& r, bool forceColour) {
  img::Processing p;
  p.rotation = r.rotation;
  p.colour = forceColour || r.colour != 0;
  p.whiteBalanceMode = r.whiteBalance;
  p.custom = {r.factors[0], r.factors[1], r.factors[2]};
  p.monitor = {r.redX, r.redY, r.grnX, r.grnY, r.bluX, r.bluY, r.gamma, r.whiteTemp};
  return p;
}

img::WhiteBalanceSets SetsFrom(const ExtendedInfo& e) {
  img::WhiteBalanceSets w;
  w.asShot = {e.asShot[0], e.asShot[1], e.asShot[2]};
  w.daylight = {e.daylight[0], e.daylight[1], e.daylight[2]};
  w.tungsten = {e.tungsten[0], e.tungsten[1], e.tungsten[2]};
  w.fluorescent = {e.fluorescent[0], e.fluorescent[1], e.fluorescent[2]};
  return w;
}

void PutTaken(ThumbnailInfo& ti, const int16_t* t) {  // second, minute, hour, day, month 1-12, year
  ti.second = t[0];
  ti.minute = t[1];
  ti.hour = t[2];
  ti.day = t[3];
  ti.month = static_cast<int16_t>(t[4] - 1);
  ti.year = static_cast<int16_t>(t[5] - 1900);
}

// The thumbnail's size as it will be written, which follows the rotation. Every
// information call reports it, so a caller can size the buffer before asking
// for the pixels.
void PutThumbnailSize(NrkSession* s, int width, int height, ThumbnailInfo& ti) {
  int w = 0, h = 0;
  img::OutputSize(width, height, s->processing.rotation, w, h);
  ti.thumbWidth = static_cast<int16_t>(w);
  ti.thumbHeight = static_cast<int16_t>(h);
}

// Writes a processed thumbnail into the caller's buffer; its size follows the rotation.
NrkStatus WriteThumbnail(NrkSession* s, const img::Image& thumb, const img::WhiteBalanceSets& sets,
                         ThumbnailInfo& ti) {
  if (!ti.thumbnail) return NRK_ERR_PARAM;
  int w = 0, h = 0;
  img::OutputSize(thumb.width, thumb.height, s->processing.rotation, w, h);
  const size_t bytes = img::BitmapRowBytes(w, 24) * static_cast<size_t>(h);
  const img::Status st = img::Process(thumb, sets, ToProcessing(s->processing, true), thumb.width, thumb.height,
                                      ti.thumbnail, bytes, 0);
  if (st != img::Status::Ok) return FromImaging(st);
  ti.thumbWidth = static_cast<int16_t>(w);
  ti.thumbHeight = static_cast<int16_t>(h);
  return NRK_OK;
}

void FillFromRecord(NrkSession* s, const PictureRecord& r, int album, ThumbnailInfo* ti, ExtendedInfo* ext) {
  if (ext) std::memcpy(ext, r.extended, sizeof *ext);
  if (!ti) return;
  uint8_t* thumbnail = ti->thumbnail;
  *ti = ThumbnailInfo{};
  ti->thumbnail = thumbnail;
  ti->number = r.number;
  ti->width = s->window.width;
  ti->height = s->window.height;
  ti->nativeSize = static_cast<int32_t>(r.nativeSize);
  ti->rawSize = static_cast<int32_t>(r.nativeSize);
  ti->cameraType = r.cameraType;
  PutThumbnailSize(s, r.thumbWidth, r.thumbHeight, *ti);
  PutTaken(*ti, r.taken);
  ti->memoryType = r.memory;
  ti->album = static_cast<int16_t>(album);
  ExtendedInfo e;
  std::memcpy(&e, r.extended, sizeof e);
  ti->quality = static_cast<int16_t>(e.quality);
}

NrkStatus ValidMemory(int32_t memory) {
  return memory == NRK_MEMORY_CAMERA || memory == NRK_MEMORY_CARD ? NRK_OK : NRK_ERR_PARAM;
}

NrkStatus CheckAddress(int32_t memory, int32_t album, int32_t picture) {
  if (ValidMemory(memory) != NRK_OK || album < -1 || album > 0x7FFF || picture < 1 || picture > 0x7FFF)
    return NRK_ERR_PARAM;
  return NRK_OK;
}

PictureAddress AddressOf(int32_t memory, int32_t album, int32_t picture) {
  return {static_cast<uint8_t>(memory), static_cast<int16_t>(album), static_cast<int16_t>(picture)};
}

// No picture of the camera comes near this (an uncompressed one is 3.7 MB): a
// larger size in a record is a reply that does not fit.
constexpr uint32_t kMaxNativeSize = 16u << 20;

// A picture's record, without its thumbnail's pixels or (kThumbJpeg, for a
// camera that agreed to it) with the thumbnail as a JPEG stream.
NrkStatus GetInfo(NrkSession* s, int32_t memory, int32_t album, int32_t picture, PictureRecord& r,
                  uint8_t thumbnail = kThumbNone) {
  NrkStatus rc = CheckAddress(memory, album, picture);
  if (rc != NRK_OK) return rc;
  // A record asked with its JPEG thumbnail also answers a question without one.
  if (s->info.valid && s->info.memory == memory && s->info.album == album && s->info.picture == picture &&
      (s->info.thumbnail == thumbnail || thumbnail == kThumbNone)) {
    r = s->info.record;
    if (thumbnail == kThumbNone) r.thumbnailJpeg.clear();
    return NRK_OK;
  }
  s->info.valid = false;
  ByteWriter w;
  EncodeAddress(w, AddressOf(memory, album, picture));
  w.U8(thumbnail);
  std::vector<uint8_t> reply;
  rc = s->link->Exchange(kGetInfo, w.bytes, reply, thumbnail == kThumbJpeg ? 300 + 4096 : 300, 100);
  if (rc != NRK_OK) return rc;
  if (!DecodePictureRecord(reply, r)) return NRK_ERR_PROTOCOL;
  // Pixels never come unasked, and a JPEG thumbnail only when asked for.
  if (!r.thumbnail.empty() || (thumbnail == kThumbJpeg) != !r.thumbnailJpeg.empty()) return NRK_ERR_PROTOCOL;
  // A picture without data is no more a picture of this camera than one too large.
  if (r.nativeSize == 0 || r.nativeSize > kMaxNativeSize) return NRK_ERR_PROTOCOL;
  r.number = static_cast<int16_t>(picture);  // numbered as the caller addressed it
  s->info.valid = true;
  s->info.memory = memory;
  s->info.album = album;
  s->info.picture = picture;
  s->info.thumbnail = thumbnail;
  s->info.record = r;
  return NRK_OK;
}

void ForgetInfo(NrkSession* s) { s->info.valid = false; }

constexpr int kDamagedStalls = 8;  // bursts in a row that bring nothing but damage, before giving up

// A line the driver knows nothing of is taken for one with about 1.5e-5
// damaged bytes per byte, as if 8 KB had shown it: the pieces start at 1 KB,
// which loses little on a clean line and little on a noisy one, and the first
// bursts that show otherwise outweigh it.
constexpr double kPriorDamage = 1.5e-5, kPriorBytes = 8192;
// What a previous session showed counts as at most 64 KB of this one's line, and
// the estimate forgets beyond 1 MB, so a line that changes is followed.
constexpr double kRememberedBytes = 65536, kForgetBytes = 1 << 20;

void TakeInLine(NrkSession* s, double damaged, double bytes) {
  s->lineDamaged += damaged;
  s->lineBytes += bytes;
  if (s->lineBytes > kForgetBytes) {
    const double keep = kForgetBytes / s->lineBytes;
    s->lineDamaged *= keep;
    s->lineBytes *= keep;
  }
  if (s->port > 0 && s->port <= kMaxSerialPort) gLines[s->port] = {s->lineDamaged, s->lineBytes};
}

// The exchanges since the counters were last taken in: damaged replies and
// the NAKs of damaged requests, against the bytes both ways.
void TakeInExchanges(NrkSession* s) {
  const LinkStats& now = s->link->stats();
  const double damaged = static_cast<double>(now.damagedFrames - s->seen.damagedFrames) + (now.naks - s->seen.naks);
  const double bytes = static_cast<double>(now.bytesSent - s->seen.bytesSent) +
                       static_cast<double>(now.bytesReceived - s->seen.bytesReceived);
  s->seen = now;
  TakeInLine(s, damaged, bytes);
}

double DamagePerByte(const NrkSession* s) {
  return (s->lineDamaged + kPriorDamage * kPriorBytes) / (s->lineBytes + kPriorBytes);
}

// The piece size follows the line. A piece of n bytes travels as n + 16 (frame
// and offset); at a damage rate of p a byte, the share of the line that carries
// sound payload, n / (n + 16) * (1 - p)^(n + 16), is largest near n = sqrt(16 / p).
size_t PieceFor(const NrkSession* s) {
  const double p = DamagePerByte(s);
  const size_t best = p > 1e-9 ? static_cast<size_t>(std::sqrt(16.0 / p)) : kMaxPiece;
  return std::clamp<size_t>(best / kMinPiece * kMinPiece, kMinPiece, kMaxPiece);
}

// A burst is sized in line time: a quarter of a second while the line is
// little known, so that the piece size has followed it within what used to be
// the first burst, growing to two seconds (where its request is a small share).
uint32_t BurstBytes(const NrkSession* s, size_t piece) {
  const double lineRate = s->link->speed() / 10.0;  // bytes a second
  const double seconds = std::clamp(s->lineBytes / lineRate / 2, 0.25, 2.0);
  const double bytes = seconds * lineRate * static_cast<double>(piece) / static_cast<double>(piece + 16);
  return std::clamp<uint32_t>(static_cast<uint32_t>(bytes), static_cast<uint32_t>(piece),
                              static_cast<uint32_t>(kMaxBurst));
}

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

// Decodes ZPT data with the session's processing into the caller's output buffer.
NrkStatus DecodeInto(NrkSession* s, const uint8_t* data, size_t size, NrkBuffer* output, Progress& progress) {
  zpt::Picture pic;
  const NrkStatus rc = FromZpt(zpt::Parse(data, size, pic));
  if (rc != NRK_OK) return rc;
  if (!progress.Step(50)) return NRK_ERR_CANCELLED;
  const img::Processing p = ToProcessing(s->processing, false);
  int w = 0, h = 0;
  img::OutputSize(s->window.width, s->window.height, p.rotation, w, h);
  const size_t need = img::BitmapRowBytes(w, p.colour ? 24 : 8) * static_cast<size_t>(h);
  if (static_cast<size_t>(output->size) < need) return NRK_ERR_BUFFER;
  // Decoding and processing in one pass, straight into the caller's rows where it can.
  return FromImaging(zpt::Render(pic, p, s->window.width, s->window.height, static_cast<uint8_t*>(output->data),
                                 static_cast<size_t>(output->size), 0));
}

bool BufferOk(const NrkBuffer* b) { return b && b->data && b->size > 0; }

bool Finite(double v) { return std::isfinite(v); }

}  // namespace

void SetChannelOpener(ChannelOpener opener) { gOpener = opener ? opener : &OpenSerialPort; }
void SetPortLister(PortLister lister) { gLister = lister ? lister : &ListSerialPorts; }

void SetOfferedCapabilities(uint32_t capabilities) { gOffer = capabilities; }

void ForgetLines() {
  for (LineMemory& l : gLines) l = LineMemory{};
}

}  // namespace norrik

using namespace norrik;

namespace {

constexpr int kOpenAttempts = 4;    // hellos sent to a given port
constexpr int kSearchAttempts = 2;  // hellos sent to each port while searching

// Opens one port and greets the camera on it at the wanted speed.
NrkStatus Connect(int port, uint32_t bps, int attempts, std::unique_ptr<ByteChannel>& channel,
                  std::unique_ptr<Link>& link, HelloReply& hello) {
  link.reset();
  channel.reset();
  int16_t status = NRK_OK;
  channel = gOpener(port, status);
  if (!channel) return status != NRK_OK ? status : static_cast<NrkStatus>(NRK_ERR_PORT);
  link = std::make_unique<Link>(*channel);
  link->set_attempts(attempts);
  link->set_offer(gOffer);
  const NrkStatus rc = link->Open(bps, hello);
  link->set_attempts(kOpenAttempts);
  if (rc != NRK_OK) {
    link.reset();
    channel.reset();
  }
  return rc;
}

}  // namespace

extern "C" {

NrkStatus NRKAPI NrkOpenDriver(int16_t* version, NrkDriverBlock* driver) {
  return Guard([&]() -> NrkStatus {
    if (!version || !driver) return NRK_ERR_PARAM;
    if (*version != NRK_VERSION) return NRK_ERR_VERSION;
    if (gSessions.count(driver->session)) return NRK_OK;  // already open
    auto s = std::make_unique<NrkSession>();
    DefaultProcessing(s->processing);
    s->window.width = 1280;
    s->window.height = 960;
    gSessions.insert(s.get());
    driver->version = NRK_VERSION;
    driver->session = s.release();
    return NRK_OK;
  });
}

NrkStatus NRKAPI NrkCloseCamera(NrkCameraBlock* camera);

NrkStatus NRKAPI NrkCloseDriver(NrkDriverBlock* driver) {
  return Guard([&]() -> NrkStatus {
    if (!driver) return NRK_ERR_PARAM;
    NrkSession* s = driver->session;
    if (!gSessions.count(s)) return NRK_ERR_STATE;
    if (s->busy) return NRK_ERR_REENTERED;
    if (s->link) s->link->Close();
    gSessions.erase(s);
    delete s;
    driver->session = nullptr;
    return NRK_OK;
  });
}

NrkStatus NRKAPI NrkOpenCamera(NrkCameraBlock* camera) {
  return Guard([&]() -> NrkStatus {
    NrkSession* s = nullptr;
    NrkStatus rc = SessionOf(camera, s);
    if (rc != NRK_OK) return rc;
    if (camera->mode != NRK_MODE_CAMERA && camera->mode != NRK_MODE_NO_CAMERA) return NRK_ERR_PARAM;
    if (s->link) s->link->Close();  // opening again starts a fresh session
    ForgetInfo(s);
    std::fill(std::begin(s->statusCounts), std::end(s->statusCounts), -1);
    s->link.reset();
    s->channel.reset();
    s->cameraOpen = false;
    s->albumCount[0] = s->albumCount[1] = -1;
    s->memoryPictures[0] = s->memoryPictures[1] = -1;
    s->pictureCount[0].clear();
    s->pictureCount[1].clear();
    if (camera->mode == NRK_MODE_NO_CAMERA) {
      s->mode = NRK_MODE_NO_CAMERA;
      s->cameraOpen = true;
      return NRK_OK;
    }
    const uint32_t bps = static_cast<uint32_t>(camera->speed) * 100u;
    if (camera->speed <= 0 || !IsValidSpeed(bps) || camera->port < 0 || camera->port > kMaxSerialPort)
      return NRK_ERR_PARAM;
    if (camera->port)
      DIAG_LOG("Norrik", "opening the camera on COM%ld at %lu bit/s", static_cast<long>(camera->port),
               static_cast<unsigned long>(bps));
    else
      DIAG_LOG("Norrik", "searching every port for the camera, at %lu bit/s", static_cast<unsigned long>(bps));
    std::unique_ptr<ByteChannel> channel;
    std::unique_ptr<Link> link;
    HelloReply hello;
    int found = camera->port;
    if (camera->port != 0) {
      rc = Connect(camera->port, bps, kOpenAttempts, channel, link, hello);
    } else {
      // Port 0 asks for a search: the system's ports in number order, the first
      // camera that answers is taken. A port that cannot be opened is passed
      // over quickly; the result is the last failure of a port that opened, if any did.
      rc = NRK_ERR_PORT;
      for (int port : norrik::gLister()) {
        const NrkStatus one = Connect(port, bps, kSearchAttempts, channel, link, hello);
        DIAG_LOG("Norrik", "search: COM%d -> %d", port, one);
        if (one == NRK_OK) {
          rc = NRK_OK;
          found = port;
          break;
        }
        if (one != NRK_ERR_PORT) rc = one;
      }
    }
    if (rc != NRK_OK) return rc;
    if (camera->identity) {
      std::memset(camera->identity, 0, NRK_ID_BUFFER_SIZE);
      std::strncpy(camera->identity, hello.identity.c_str(), NRK_ID_BUFFER_SIZE - 1);
    }
    s->channel = std::move(channel);
    s->link = std::move(link);
    s->bps = bps;
    s->lost = false;
    s->port = found;
    // The port's last session tells what to expect of its line, weighed down.
    const LineMemory& last = gLines[found];
    const double weight = last.bytes > kRememberedBytes ? kRememberedBytes / last.bytes : 1.0;
    s->lineDamaged = last.damaged * weight;
    s->lineBytes = last.bytes * weight;
    s->seen = LinkStats{};
    s->mode = NRK_MODE_CAMERA;
    s->cameraOpen = true;
    return NRK_OK;
  });
}

NrkStatus NRKAPI NrkProbePorts(uint8_t* available, int32_t count) {
  return Guard([&]() -> NrkStatus {
    if (!available || count < 1) return NRK_ERR_PARAM;
    std::memset(available, 0, static_cast<size_t>(count));
    available[0] = 1;  // the search is always offered
    for (int port : norrik::gLister()) {
      if (port >= count) break;
      available[port] = ProbeSerialPort(port) ? 1 : 0;
      DIAG_LOG("Norrik", "port COM%d %s", port, available[port] ? "opens" : "does not open");
    }
    return NRK_OK;
  });
}

NrkStatus NRKAPI NrkCloseCamera(NrkCameraBlock* camera) {
  return Guard([&]() -> NrkStatus {
    NrkSession* s = nullptr;
    const NrkStatus rc = SessionOf(camera, s);
    if (rc != NRK_OK) return rc;
    if (s->link) s->link->Close();  // a camera that is gone does not keep the port open
    ForgetInfo(s);
    s->link.reset();
    s->channel.reset();
    s->cameraOpen = false;
    s->mode = NRK_MODE_NO_CAMERA;
    return NRK_OK;
  });
}

namespace {

// What the camera holds, as its status tells: pictures in each memory, and
// pictures taken over its life.
struct CameraCounts {
  int pictures[2] = {0, 0};
  int64_t taken = 0;
};

NrkStatus ReadCounts(NrkSession* s, CameraCounts& counts) {
  std::vector<uint8_t> reply;
  const NrkStatus rc = Converse(s, true, [&] { return s->link->Exchange(kGetStatus, {}, reply, 108); });
  if (rc != NRK_OK) return rc;
  if (reply.size() != sizeof(NrkStatus48) + sizeof(NrkStatus60)) return NRK_ERR_PROTOCOL;
  NrkStatus48 a;
  std::memcpy(&a, reply.data(), sizeof a);
  counts.pictures[0] = a.picturesInMemory;
  counts.pictures[1] = a.picturesOnCard;
  counts.taken = a.picturesTaken;
  return NRK_OK;
}

}  // namespace

NrkStatus NRKAPI NrkGetStatus(NrkCameraBlock* camera, NrkStatus48* status48, NrkStatus60* status60) {
  return Guard([&]() -> NrkStatus {
    NrkSession* s = nullptr;
    NrkStatus rc = CameraOf(camera, s);
    if (rc != NRK_OK) return rc;
    if (!status48 || !status60) return NRK_ERR_PARAM;
    std::vector<uint8_t> reply;
    rc = Converse(s, true, [&] { return s->link->Exchange(kGetStatus, {}, reply, 108); });
    if (rc != NRK_OK) return rc;
    if (reply.size() != sizeof(NrkStatus48) + sizeof(NrkStatus60)) return NRK_ERR_PROTOCOL;
    NrkStatus48 a;
    NrkStatus60 b;
    std::memcpy(&a, reply.data(), sizeof a);
    std::memcpy(&b, reply.data() + sizeof a, sizeof b);
    // Callers size their tables from these counts: a negative one does not fit.
    if (a.picturesInMemory < 0 || a.picturesOnCard < 0 || b.albumsInMemory < 0 || b.albumsOnCard < 0)
      return NRK_ERR_PROTOCOL;
    *status48 = a;
    *status60 = b;
    s->albumCount[0] = b.albumsInMemory;
    s->albumCount[1] = b.albumsOnCard;
    s->memoryPictures[0] = a.picturesInMemory;
    s->memoryPictures[1] = a.picturesOnCard;
    // Pictures taken or erased on the camera itself show in the counts.
    const int32_t counts[7] = {a.picturesInMemory, a.picturesOnCard, a.picturesTotal, b.albumsInMemory,
                               b.albumsOnCard, b.lastInMemory, b.lastOnCard};
    if (!std::equal(std::begin(counts), std::end(counts), std::begin(s->statusCounts))) ForgetInfo(s);
    std::copy(std::begin(counts), std::end(counts), std::begin(s->statusCounts));
    return NRK_OK;
  });
}

namespace {

NrkStatus ReadConfig(NrkSession* s, ConfigPayload& c) {
  std::vector<uint8_t> reply;
  const NrkStatus rc = Converse(s, true, [&] { return s->link->Exchange(kGetConfig, {}, reply, 120); });
  if (rc != NRK_OK) return rc;
  return DecodeConfig(reply, c) ? NRK_OK : NRK_ERR_PROTOCOL;
}

}  // namespace

NrkStatus NRKAPI NrkGetConfig(NrkCameraBlock* camera, NrkClockConfig* clock, NrkCameraConfig* config) {
  return Guard([&]() -> NrkStatus {
    NrkSession* s = nullptr;
    NrkStatus rc = CameraOf(camera, s);
    if (rc != NRK_OK) return rc;
    if (!clock && !config) return NRK_ERR_PARAM;
    ConfigPayload c;
    rc = ReadConfig(s, c);
    if (rc != NRK_OK) return rc;
    if (config) std::memcpy(config, c.settings, sizeof *config);
    if (clock) {
      std::memcpy(clock->clock, c.clock, sizeof clock->clock);
      if (clock->userName) {
        std::memset(clock->userName, 0, NRK_USER_NAME_SIZE);
        std::memcpy(clock->userName, c.userName, strnlen(c.userName, NRK_USER_NAME_SIZE - 1));
      }
    }
    return NRK_OK;
  });
}

NrkStatus NRKAPI NrkSetConfig(NrkCameraBlock* camera, NrkClockConfig* clock, NrkCameraConfig* config) {
  return Guard([&]() -> NrkStatus {
    NrkSession* s = nullptr;
    NrkStatus rc = CameraOf(camera, s);
    if (rc != NRK_OK) return rc;
    if (!clock && !config) return NRK_ERR_PARAM;
    ConfigPayload c;
    if (clock && !clock->userName) {
      rc = ReadConfig(s, c);  // keep the camera's user name
      if (rc != NRK_OK) return rc;
    }
    c.parts = 0;
    if (config) {
      c.parts |= ConfigPayload::kSettings;
      std::memcpy(c.settings, config, sizeof c.settings);
    }
    if (clock) {
      c.parts |= ConfigPayload::kClock;
      std::memcpy(c.clock, clock->clock, sizeof c.clock);
      if (clock->userName) {
        std::memset(c.userName, 0, sizeof c.userName);
        // The buffer is 33 bytes; a name without a terminator is cut to 32 characters.
        std::memcpy(c.userName, clock->userName, strnlen(clock->userName, NRK_USER_NAME_SIZE - 1));
      }
    }
    std::vector<uint8_t> reply;
    const std::vector<uint8_t> request = EncodeConfig(c);
    ForgetInfo(s);
    return Converse(s, true, [&] { return s->link->Exchange(kSetConfig, request, reply, 0, 200); });
  });
}

NrkStatus NRKAPI NrkGetImageProcessing(NrkCameraBlock* camera, ImageProcessingRecord* record) {
  return Guard([&]() -> NrkStatus {
    NrkSession* s = nullptr;
    const NrkStatus rc = SessionOf(camera, s);
    if (rc != NRK_OK) return rc;
    if (!record) return NRK_ERR_PARAM;
    *record = s->processing;
    return NRK_OK;
  });
}

NrkStatus NRKAPI NrkSetImageProcessing(NrkCameraBlock* camera, ImageProcessingRecord* record) {
  return Guard([&]() -> NrkStatus {
    NrkSession* s = nullptr;
    const NrkStatus rc = SessionOf(camera, s);
    if (rc != NRK_OK) return rc;
    if (!record) return NRK_ERR_PARAM;
    const ImageProcessingRecord& r = *record;
    // The structure is checked here; whether the monitor values describe a
    // monitor is found out when a picture is processed.
    if (r.rotation < 0 || r.rotation > 3 || (r.colour != 0 && r.colour != 1) || r.whiteBalance < 0 ||
        r.whiteBalance > 5)
      return NRK_ERR_PARAM;
    const double values[] = {r.factors[0], r.factors[1], r.factors[2], r.redX, r.redY, r.grnX,
                             r.grnY,       r.bluX,       r.bluY,       r.gamma, r.whiteTemp};
    for (double v : values)
      if (!Finite(v)) return NRK_ERR_PARAM;
    if (r.whiteBalance == 5)
      for (double f : r.factors)
        if (!(f > 0.0 && f <= 64.0)) return NRK_ERR_PARAM;
    s->processing = r;
    s->processing.one = 1;
    s->processing.zero = 0;
    return NRK_OK;
  });
}

NrkStatus NRKAPI NrkGetOutputWindow(NrkCameraBlock* camera, NrkOutputWindow* window) {
  return Guard([&]() -> NrkStatus {
    NrkSession* s = nullptr;
    const NrkStatus rc = SessionOf(camera, s);
    if (rc != NRK_OK) return rc;
    if (!window) return NRK_ERR_PARAM;
    *window = s->window;
    return NRK_OK;
  });
}

NrkStatus NRKAPI NrkSetOutputWindow(NrkCameraBlock* camera, NrkOutputWindow* window) {
  return Guard([&]() -> NrkStatus {
    NrkSession* s = nullptr;
    const NrkStatus rc = SessionOf(camera, s);
    if (rc != NRK_OK) return rc;
    if (!window) return NRK_ERR_PARAM;
    const int w = window->width;
    if (w != 1280 && w != 960 && w != 640 && w != 320) return NRK_ERR_PARAM;  // the old width stays
    s->window = NrkOutputWindow{};
    s->window.width = static_cast<int16_t>(w);
    s->window.height = static_cast<int16_t>(img::WindowHeightForWidth(w));
    return NRK_OK;
  });
}

NrkStatus NRKAPI NrkAlbumSetActive(NrkCameraBlock* camera, int32_t album) {
  return Guard([&]() -> NrkStatus {
    NrkSession* s = nullptr;
    NrkStatus rc = CameraOf(camera, s);
    if (rc != NRK_OK) return rc;
    if (album < 0 || album > NRK_AVAILABLE_ALBUMS) return NRK_ERR_PARAM;
    ByteWriter w;
    w.I16(static_cast<int16_t>(album));
    std::vector<uint8_t> reply;
    ForgetInfo(s);
    return Converse(s, true, [&] { return s->link->Exchange(kSetActiveAlbum, w.bytes, reply, 0, 100); });
  });
}

NrkStatus NRKAPI NrkAlbumGetAvailable(NrkCameraBlock* camera, char* names) {
  return Guard([&]() -> NrkStatus {
    NrkSession* s = nullptr;
    NrkStatus rc = CameraOf(camera, s);
    if (rc != NRK_OK) return rc;
    if (!names) return NRK_ERR_PARAM;
    std::vector<uint8_t> reply;
    rc = Converse(s, true, [&] { return s->link->Exchange(kGetAvailable, {}, reply, 120); });
    if (rc != NRK_OK) return rc;
    if (reply.size() != 8 * NRK_ALBUM_NAME_SIZE) return NRK_ERR_PROTOCOL;
    for (int i = 0; i < 8; ++i) reply[static_cast<size_t>(15 * i + 14)] = 0;
    std::memcpy(names, reply.data(), reply.size());
    return NRK_OK;
  });
}

NrkStatus NRKAPI NrkAlbumSetAvailable(NrkCameraBlock* camera, char* names) {
  return Guard([&]() -> NrkStatus {
    NrkSession* s = nullptr;
    NrkStatus rc = CameraOf(camera, s);
    if (rc != NRK_OK) return rc;
    if (!names) return NRK_ERR_PARAM;
    for (int i = 0; i < 8; ++i)
      if (strnlen(names + 15 * i, 15) == 15) return NRK_ERR_PARAM;  // a name must end inside its field
    std::vector<uint8_t> request(names, names + 120), reply;
    ForgetInfo(s);
    return Converse(s, true, [&] { return s->link->Exchange(kSetAvailable, request, reply, 0, 200); });
  });
}

NrkStatus NRKAPI NrkAlbumGetAllName(NrkCameraBlock* camera, int32_t memory, NrkAlbumEntry* table) {
  return Guard([&]() -> NrkStatus {
    NrkSession* s = nullptr;
    NrkStatus rc = CameraOf(camera, s);
    if (rc != NRK_OK) return rc;
    if (!table || ValidMemory(memory) != NRK_OK) return NRK_ERR_PARAM;
    ByteWriter w;
    w.U8(static_cast<uint8_t>(memory));
    std::vector<uint8_t> reply;
    // The caller sized the table from the last status: without one its size is unknown.
    const int known = s->albumCount[memory];
    if (known < 0) return NRK_ERR_STATE;
    rc = Converse(s, true, [&] { return s->link->Exchange(kGetAlbums, w.bytes, reply, 200); });
    if (rc != NRK_OK) return rc;
    ByteReader r(reply);
    const int count = r.U16();
    if (!r.ok() || reply.size() != 2 + static_cast<size_t>(count + 1) * sizeof(NrkAlbumEntry)) return NRK_ERR_PROTOCOL;
    // More albums than the status announced do not fit the caller's table.
    if (count > known) return NRK_ERR_BUFFER;
    std::vector<NrkAlbumEntry> entries(static_cast<size_t>(count) + 1);
    for (auto& e : entries) {
      r.Bytes(e.name, sizeof e.name);
      e.name[sizeof e.name - 1] = 0;
      e.count = r.I32();
      if (e.count < 0) return NRK_ERR_PROTOCOL;
    }
    std::vector<int>& pictures = s->pictureCount[memory];
    pictures.assign(entries.size(), 0);
    for (size_t i = 0; i < entries.size(); ++i) {
      table[i] = entries[i];
      pictures[i] = entries[i].count;
    }
    return NRK_OK;
  });
}

NrkStatus NRKAPI NrkAlbumGetPictureName(NrkCameraBlock* camera, int32_t memory, int32_t album, char* names) {
  return Guard([&]() -> NrkStatus {
    NrkSession* s = nullptr;
    NrkStatus rc = CameraOf(camera, s);
    if (rc != NRK_OK) return rc;
    // The table may be null for an album that holds no picture: there is nothing to write.
    if (ValidMemory(memory) != NRK_OK || album < -1 || album > 0x7FFF) return NRK_ERR_PARAM;
    ByteWriter w;
    w.U8(static_cast<uint8_t>(memory));
    w.I16(static_cast<int16_t>(album));
    std::vector<uint8_t> reply;
    // The caller sized the table from the album table's count for this album, or
    // for album -1 (and an album the table did not list) from the last status.
    const std::vector<int>& perAlbum = s->pictureCount[memory];
    int room = s->memoryPictures[memory];
    if (album >= 0 && static_cast<size_t>(album) < perAlbum.size()) room = perAlbum[static_cast<size_t>(album)];
    if (room < 0) return NRK_ERR_STATE;
    rc = Converse(s, true, [&] { return s->link->Exchange(kGetNames, w.bytes, reply, 1500); });
    if (rc != NRK_OK) return rc;
    ByteReader r(reply);
    const int count = r.U16();
    if (!r.ok() || reply.size() != 2 + static_cast<size_t>(count) * NRK_PICTURE_NAME_SIZE) return NRK_ERR_PROTOCOL;
    // More names than the table holds (a lying camera, or a picture taken since
    // the caller counted): nothing is written.
    if (count > room) return NRK_ERR_BUFFER;
    const int n = count;
    if (n > 0 && !names) return NRK_ERR_PARAM;
    for (int i = 0; i < n; ++i) {
      r.Bytes(names + NRK_PICTURE_NAME_SIZE * i, NRK_PICTURE_NAME_SIZE);
      names[NRK_PICTURE_NAME_SIZE * i + NRK_PICTURE_NAME_SIZE - 1] = 0;
    }
    return NRK_OK;
  });
}

NrkStatus NRKAPI NrkGetCameraPictInfo(NrkCameraBlock* camera, int32_t memory, int32_t album, int32_t picture,
                                      int32_t thumbnail, ThumbnailInfo* info, ExtendedInfo* extended) {
  return Guard([&]() -> NrkStatus {
    NrkSession* s = nullptr;
    NrkStatus rc = CameraOf(camera, s);
    if (rc != NRK_OK) return rc;
    if (thumbnail && (!info || !info->thumbnail)) return NRK_ERR_PARAM;
    PictureRecord r;
    std::vector<uint8_t> pixels;
    rc = Converse(s, true, [&] {
      // A camera that agreed to it sends the thumbnail as JPEG inside the record.
      const bool jpeg = thumbnail && (s->link->capabilities() & kCapJpegThumbnails);
      NrkStatus one = GetInfo(s, memory, album, picture, r, jpeg ? kThumbJpeg : kThumbNone);
      if (one != NRK_OK || !thumbnail) return one;
      // The caller's buffer holds the camera's 80 x 60 thumbnail: any other size does not fit.
      if (r.thumbWidth != NRK_THUMB_WIDTH || r.thumbHeight != NRK_THUMB_HEIGHT) return static_cast<NrkStatus>(NRK_ERR_PROTOCOL);
      if (jpeg) {
        // A stream that is damaged, cut short or of another size is a reply that does not fit.
        img::Image decoded;
        if (img::DecodeJpeg(r.thumbnailJpeg.data(), r.thumbnailJpeg.size(), decoded) != img::Status::Ok ||
            decoded.width != NRK_THUMB_WIDTH || decoded.height != NRK_THUMB_HEIGHT || !decoded.IsValid())
          return static_cast<NrkStatus>(NRK_ERR_PROTOCOL);
        pixels = std::move(decoded.rgb);
        return static_cast<NrkStatus>(NRK_OK);
      }
      ReadRequest q;
      q.address = AddressOf(memory, album, picture);
      q.part = ReadRequest::kThumbnail;
      q.total = NRK_THUMB_WIDTH * NRK_THUMB_HEIGHT * 3;
      pixels.assign(q.total, 0);
      return Fetch(s, q, pixels.data(), nullptr);
    });
    if (rc != NRK_OK) return rc;
    FillFromRecord(s, r, album, info, extended);
    if (thumbnail) {
      img::Image thumb;
      thumb.width = r.thumbWidth;
      thumb.height = r.thumbHeight;
      thumb.rgb = std::move(pixels);
      ExtendedInfo e;
      std::memcpy(&e, r.extended, sizeof e);
      rc = WriteThumbnail(s, thumb, SetsFrom(e), *info);
    }
    return rc;
  });
}

NrkStatus NRKAPI NrkGetCameraPicture(NrkCameraBlock* camera, int32_t memory, int32_t album, ThumbnailInfo* info,
                                     NrkBuffer* raw, NrkBuffer* output, NrkProgressHook* hook) {
  return Guard([&]() -> NrkStatus {
    NrkSession* s = nullptr;
    NrkStatus rc = CameraOf(camera, s);
    if (rc != NRK_OK) return rc;
    if (!info || !BufferOk(raw) || !BufferOk(output)) return NRK_ERR_PARAM;
    BusyScope busy(s);
    PictureRecord r;
    rc = Converse(s, true, [&] { return GetInfo(s, memory, album, info->number, r); });
    if (rc != NRK_OK) return rc;
    if (static_cast<uint32_t>(raw->size) < r.nativeSize) return NRK_ERR_BUFFER;
    Progress fetch(hook, 0);
    fetch.Start();
    rc = Converse(s, false, [&] {
      return Download(s, memory, album, info->number, r, static_cast<uint8_t*>(raw->data), fetch);
    });
    if (rc != NRK_OK) {
      if (rc != NRK_ERR_CANCELLED) fetch.Failed();
      return rc;
    }
    fetch.Done();
    Progress decode(hook, 1);
    decode.Start();
    rc = DecodeInto(s, static_cast<uint8_t*>(raw->data), r.nativeSize, output, decode);
    if (rc == NRK_OK)
      decode.Done();
    else if (rc != NRK_ERR_CANCELLED)
      decode.Failed();
    return rc;
  });
}

NrkStatus NRKAPI NrkGetNativePicture(NrkCameraBlock* camera, int32_t memory, int32_t album, ThumbnailInfo* info,
                                     NrkBuffer* native, NrkProgressHook* hook) {
  return Guard([&]() -> NrkStatus {
    NrkSession* s = nullptr;
    NrkStatus rc = CameraOf(camera, s);
    if (rc != NRK_OK) return rc;
    if (!info || !BufferOk(native)) return NRK_ERR_PARAM;
    BusyScope busy(s);
    PictureRecord r;
    rc = Converse(s, true, [&] { return GetInfo(s, memory, album, info->number, r); });
    if (rc != NRK_OK) return rc;
    if (static_cast<uint32_t>(native->size) < r.nativeSize) return NRK_ERR_BUFFER;
    Progress fetch(hook, 0);
    fetch.Start();
    rc = Converse(s, false, [&] {
      return Download(s, memory, album, info->number, r, static_cast<uint8_t*>(native->data), fetch);
    });
    if (rc == NRK_OK)
      fetch.Done();
    else if (rc != NRK_ERR_CANCELLED)
      fetch.Failed();
    return rc;
  });
}

NrkStatus NRKAPI NrkDeletePicture(NrkCameraBlock* camera, int32_t memory, int32_t album, int32_t picture) {
  return Guard([&]() -> NrkStatus {
    NrkSession* s = nullptr;
    NrkStatus rc = CameraOf(camera, s);
    if (rc != NRK_OK) return rc;
    if (CheckAddress(memory, album, picture) != NRK_OK) return NRK_ERR_PARAM;
    ByteWriter w;
    EncodeAddress(w, AddressOf(memory, album, picture));
    std::vector<uint8_t> reply;
    ForgetInfo(s);
    // The count before, so that a delete whose answer is lost can be told apart
    // from one that never ran.
    CameraCounts before;
    rc = ReadCounts(s, before);
    if (rc != NRK_OK) return rc;
    rc = Converse(s, false, [&] { return s->link->Exchange(kDelete, w.bytes, reply, 0, 500); });
    if (!IsLineFailure(rc) || s->lost) return rc;
    // The session came back: the camera says whether the picture went.
    CameraCounts after;
    if (ReadCounts(s, after) != NRK_OK) return rc;
    const bool ran = after.pictures[memory] == before.pictures[memory] - 1;
    DIAG_LOG("Norrik", "the answer to a delete was lost: memory %ld holds %d pictures, %d before: %s", static_cast<long>(memory),
             after.pictures[memory], before.pictures[memory], ran ? "it was deleted" : "it was not deleted");
    return ran ? static_cast<NrkStatus>(NRK_OK) : rc;
  });
}

NrkStatus NRKAPI NrkTakePicture(NrkCameraBlock* camera, int32_t card, int32_t reserved, ThumbnailInfo* info,
                                ExtendedInfo* extended) {
  return Guard([&]() -> NrkStatus {
    NrkSession* s = nullptr;
    NrkStatus rc = CameraOf(camera, s);
    if (rc != NRK_OK) return rc;
    ByteWriter w;
    w.U8(card ? 1 : 0);
    std::vector<uint8_t> reply;
    ForgetInfo(s);
    const int memory = card ? NRK_MEMORY_CARD : NRK_MEMORY_CAMERA;
    // The counts before, so that a take whose answer is lost can be told apart
    // from one that never ran.
    CameraCounts before;
    rc = ReadCounts(s, before);
    if (rc != NRK_OK) return rc;
    // The camera shoots and compresses.
    rc = Converse(s, false, [&] { return s->link->Exchange(kTake, w.bytes, reply, 300, 5000); });
    PictureRecord r;
    if (IsLineFailure(rc) && !s->lost) {
      // The session came back: the camera says whether it took the picture,
      // and the newest picture of the memory is the one it took.
      CameraCounts after;
      const NrkStatus counted = ReadCounts(s, after);
      const bool ran = counted == NRK_OK && after.taken > before.taken && after.pictures[memory] > before.pictures[memory];
      DIAG_LOG("Norrik", "the answer to a take was lost: memory %d holds %d pictures, %d before: %s", memory,
               counted == NRK_OK ? after.pictures[memory] : -1, before.pictures[memory],
               ran ? "it was taken" : "it was not taken");
      if (!ran) return rc;
      rc = Converse(s, true, [&] { return GetInfo(s, memory, NRK_ALBUM_ANY, after.pictures[memory], r); });
      if (rc != NRK_OK) return rc;
      FillFromRecord(s, r, r.album, info, extended);
      return NRK_OK;
    }
    if (rc != NRK_OK) return rc;
    if (!DecodePictureRecord(reply, r)) return NRK_ERR_PROTOCOL;
    FillFromRecord(s, r, r.album, info, extended);
    return NRK_OK;
  });
}

NrkStatus NRKAPI NrkGetNativeCameraType(NrkCameraBlock* camera, NrkBuffer* native, int32_t* type) {
  return Guard([&]() -> NrkStatus {
    NrkSession* s = nullptr;
    const NrkStatus rc = SessionOf(camera, s);
    if (rc != NRK_OK) return rc;
    if (!BufferOk(native) || !type) return NRK_ERR_PARAM;
    int t = 0;
    if (zpt::ReadCameraType(static_cast<const uint8_t*>(native->data), static_cast<size_t>(native->size), t) !=
        zpt::Status::Ok)
      return NRK_ERR_NOT_ZPT;
    *type = t;
    return NRK_OK;
  });
}

NrkStatus NRKAPI NrkGetNativePictInfo(NrkCameraBlock* camera, NrkBuffer* native, int32_t thumbnail,
                                      ThumbnailInfo* info, ExtendedInfo* extended) {
  return Guard([&]() -> NrkStatus {
    NrkSession* s = nullptr;
    NrkStatus rc = SessionOf(camera, s);
    if (rc != NRK_OK) return rc;
    if (!BufferOk(native) || !info || (thumbnail && !info->thumbnail)) return NRK_ERR_PARAM;
    zpt::Picture pic;
    rc = FromZpt(zpt::Parse(static_cast<const uint8_t*>(native->data), static_cast<size_t>(native->size), pic));
    if (rc != NRK_OK) return rc;
    const auto& a = pic.attributes;
    uint8_t* thumbBuffer = info->thumbnail;
    *info = ThumbnailInfo{};
    info->thumbnail = thumbBuffer;
    info->width = s->window.width;
    info->height = s->window.height;
    info->nativeSize = native->size;
    info->rawSize = native->size;
    info->cameraType = pic.cameraType;
    int16_t taken[6];
    zpt::TakenWords(a, taken);
    PutTaken(*info, taken);
    info->quality = static_cast<int16_t>(a.quality);
    PutThumbnailSize(s, pic.thumbnail.width, pic.thumbnail.height, *info);
    if (extended) {
      // Type 104 fills an ExtendedInfo. The older types fill the record their
      // own drivers used: type 100 exposure at 0, flash at 4, aperture at 8;
      // type 101 the ExtendedInfo layout with the camera's quality code 0-2.
      ExtendedInfo e{};
      if (pic.cameraType == zpt::kCameraBrask) {
        uint8_t* b = reinterpret_cast<uint8_t*>(&e);
        const int32_t exposure = static_cast<int32_t>(a.exposureMicroseconds), flash = a.flash ? 1 : 0;
        const int16_t aperture = static_cast<int16_t>(a.apertureTenths);
        std::memcpy(b + 0, &exposure, 4);
        std::memcpy(b + 4, &flash, 4);
        std::memcpy(b + 8, &aperture, 2);
      } else {
        zpt::FillExtendedInfo(pic, a.name.c_str(), e);
      }
      *extended = e;
    }
    if (thumbnail) return WriteThumbnail(s, pic.thumbnail, a.whiteBalance, *info);
    return NRK_OK;
  });
}

NrkStatus NRKAPI NrkProcNativePicture(NrkCameraBlock* camera, ThumbnailInfo* info, NrkBuffer* native,
                                      NrkBuffer* output, NrkProgressHook* hook) {
  return Guard([&]() -> NrkStatus {
    NrkSession* s = nullptr;
    NrkStatus rc = SessionOf(camera, s);
    if (rc != NRK_OK) return rc;
    if (!BufferOk(native) || !BufferOk(output)) return NRK_ERR_PARAM;
    BusyScope busy(s);
    Progress decode(hook, 1);
    decode.Start();
    rc = DecodeInto(s, static_cast<const uint8_t*>(native->data), static_cast<size_t>(native->size), output, decode);
    if (rc == NRK_OK)
      decode.Done();
    else if (rc != NRK_ERR_CANCELLED)
      decode.Failed();
    return rc;
  });
}

}  // extern "C"
