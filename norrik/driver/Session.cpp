// The camera session and the policy that keeps it going (see Session.h): the
// live sessions, opening the line on one port or by a search, recovering a
// camera that stopped answering, the per-port memory of the line's damage and
// the piece and burst sizes drawn from it, and the cache of the last picture
// information. The hooks of Driver.h that the tests use are here too.
#include "Session.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "Driver.h"
#include "norrik/transport/Transport.h"

namespace norrik {

using namespace proto;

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

// A line the driver knows nothing of is taken for one with about 1.5e-5
// damaged bytes per byte, as if 8 KB had shown it: the pieces start at 1 KB,
// which loses little on a clean line and little on a noisy one, and the first
// bursts that show otherwise outweigh it.
constexpr double kPriorDamage = 1.5e-5, kPriorBytes = 8192;
// What a previous session showed counts as at most 64 KB of this one's line, and
// the estimate forgets beyond 1 MB, so a line that changes is followed.
constexpr double kRememberedBytes = 65536, kForgetBytes = 1 << 20;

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

namespace driver {

void AddSession(NrkSession* s) { gSessions.insert(s); }
void RemoveSession(NrkSession* s) { gSessions.erase(s); }
bool IsSession(const NrkSession* s) { return gSessions.count(const_cast<NrkSession*>(s)) != 0; }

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

void ResetSession(NrkSession* s) {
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
}

NrkStatus OpenLine(NrkSession* s, int port, uint32_t bps, HelloReply& hello) {
  if (port)
    DIAG_LOG("Norrik", "opening the camera on COM%ld at %lu bit/s", static_cast<long>(port),
             static_cast<unsigned long>(bps));
  else
    DIAG_LOG("Norrik", "searching every port for the camera, at %lu bit/s", static_cast<unsigned long>(bps));
  std::unique_ptr<ByteChannel> channel;
  std::unique_ptr<Link> link;
  NrkStatus rc;
  int found = port;
  if (port != 0) {
    rc = Connect(port, bps, kOpenAttempts, channel, link, hello);
  } else {
    // Port 0 asks for a search: the system's ports in number order, the first
    // camera that answers is taken. A port that cannot be opened is passed
    // over quickly; the result is the last failure of a port that opened, if any did.
    rc = NRK_ERR_PORT;
    for (int each : gLister()) {
      const NrkStatus one = Connect(each, bps, kSearchAttempts, channel, link, hello);
      DIAG_LOG("Norrik", "search: COM%d -> %d", each, one);
      if (one == NRK_OK) {
        rc = NRK_OK;
        found = each;
        break;
      }
      if (one != NRK_ERR_PORT) rc = one;
    }
  }
  if (rc != NRK_OK) return rc;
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
  return NRK_OK;
}

std::vector<int> Ports() { return gLister(); }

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

NrkStatus GetInfo(NrkSession* s, int32_t memory, int32_t album, int32_t picture, PictureRecord& r,
                  uint8_t thumbnail) {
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

}  // namespace driver

void SetChannelOpener(ChannelOpener opener) { gOpener = opener ? opener : &OpenSerialPort; }
void SetPortLister(PortLister lister) { gLister = lister ? lister : &ListSerialPorts; }

void SetOfferedCapabilities(uint32_t capabilities) { gOffer = capabilities; }

void ForgetLines() {
  for (LineMemory& l : gLines) l = LineMemory{};
}

}  // namespace norrik
