// The driver's 24 functions: argument checks, the camera session, the protocol
// exchanges for each command, and the decoding of ZPT data through the picture
// library. No exception leaves any of them.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <vector>

#include "Driver.h"
#include "norrik/Norrik.h"
#include "norrik/imaging/Imaging.h"
#include "norrik/protocol/Link.h"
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
  // the driver never writes more entries than those, even if the camera changed.
  int albumCount[2] = {-1, -1};
  std::vector<int> pictureCount[2];
  bool busy = false;  // inside a call that runs the progress function
};

namespace norrik {
namespace {

ChannelOpener gOpener = &OpenSerialPort;
std::set<NrkSession*> gSessions;  // live sessions: a stale or foreign pointer is refused

// Runs a function body; memory exhaustion and anything unexpected become codes.
template <typename F>
NrkStatus Guard(F&& body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return NRK_ERR_NO_MEMORY;
  } catch (...) {
    return NRK_ERR_PROCESSING;
  }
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

NrkStatus GetInfo(NrkSession* s, int32_t memory, int32_t album, int32_t picture, bool thumbnail, PictureRecord& r) {
  if (ValidMemory(memory) != NRK_OK || album < -1 || album > 0x7FFF || picture < 1 || picture > 0x7FFF)
    return NRK_ERR_PARAM;
  ByteWriter w;
  EncodeAddress(w, {static_cast<uint8_t>(memory), static_cast<int16_t>(album), static_cast<int16_t>(picture)});
  w.U8(thumbnail ? 1 : 0);
  std::vector<uint8_t> reply;
  const NrkStatus rc = s->link->Exchange(kGetInfo, w.bytes, reply, thumbnail ? 14400 + 300 : 300, 100);
  if (rc != NRK_OK) return rc;
  if (!DecodePictureRecord(reply, r)) return NRK_ERR_PROTOCOL;
  if (thumbnail && r.thumbnail.empty()) return NRK_ERR_PROTOCOL;
  r.number = static_cast<int16_t>(picture);  // numbered as the caller addressed it
  return NRK_OK;
}

// Fetches a picture's ZPT data in chunks into dst, reporting progress.
NrkStatus Download(NrkSession* s, int32_t memory, int32_t album, int32_t picture, uint32_t total, uint8_t* dst,
                   Progress& progress) {
  uint32_t offset = 0;
  while (offset < total) {
    const uint32_t length = std::min<uint32_t>(static_cast<uint32_t>(kChunkSize), total - offset);
    ByteWriter w;
    EncodeAddress(w, {static_cast<uint8_t>(memory), static_cast<int16_t>(album), static_cast<int16_t>(picture)});
    w.U32(total);
    w.U32(offset);
    w.U16(static_cast<uint16_t>(length));
    std::vector<uint8_t> reply;
    NrkStatus rc = s->link->Exchange(kReadData, w.bytes, reply, length);
    if (rc == NRK_ERR_NO_ANSWER && offset > 0) rc = NRK_ERR_LINE_CUT;
    if (rc == NRK_OK && reply.size() != length) rc = NRK_ERR_PROTOCOL;
    if (rc != NRK_OK) return rc;
    std::memcpy(dst + offset, reply.data(), length);
    offset += length;
    if (!progress.Step(static_cast<int>(static_cast<uint64_t>(offset) * 100 / total))) return NRK_ERR_CANCELLED;
  }
  return NRK_OK;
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

}  // namespace norrik

using namespace norrik;

namespace {

constexpr int kSearchPorts = 4;     // the ports an automatic search tries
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
    s->link.reset();
    s->channel.reset();
    s->cameraOpen = false;
    s->albumCount[0] = s->albumCount[1] = -1;
    s->pictureCount[0].clear();
    s->pictureCount[1].clear();
    if (camera->mode == NRK_MODE_NO_CAMERA) {
      s->mode = NRK_MODE_NO_CAMERA;
      s->cameraOpen = true;
      return NRK_OK;
    }
    const uint32_t bps = static_cast<uint32_t>(camera->speed) * 100u;
    if (camera->speed <= 0 || !IsValidSpeed(bps) || camera->port < 0 || camera->port > 255) return NRK_ERR_PARAM;
    std::unique_ptr<ByteChannel> channel;
    std::unique_ptr<Link> link;
    HelloReply hello;
    if (camera->port != 0) {
      rc = Connect(camera->port, bps, kOpenAttempts, channel, link, hello);
    } else {
      // Port 0 asks for a search: COM1 to COM4 in turn, the first camera that
      // answers is taken. A port that cannot be opened is passed over quickly;
      // the result is the last failure of a port that opened, if any did.
      rc = NRK_ERR_PORT;
      for (int port = 1; port <= kSearchPorts; ++port) {
        const NrkStatus one = Connect(port, bps, kSearchAttempts, channel, link, hello);
        if (one == NRK_OK) {
          rc = NRK_OK;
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
    s->mode = NRK_MODE_CAMERA;
    s->cameraOpen = true;
    return NRK_OK;
  });
}

NrkStatus NRKAPI NrkCloseCamera(NrkCameraBlock* camera) {
  return Guard([&]() -> NrkStatus {
    NrkSession* s = nullptr;
    const NrkStatus rc = SessionOf(camera, s);
    if (rc != NRK_OK) return rc;
    if (s->link) s->link->Close();  // a camera that is gone does not keep the port open
    s->link.reset();
    s->channel.reset();
    s->cameraOpen = false;
    s->mode = NRK_MODE_NO_CAMERA;
    return NRK_OK;
  });
}

NrkStatus NRKAPI NrkGetStatus(NrkCameraBlock* camera, NrkStatus48* status48, NrkStatus60* status60) {
  return Guard([&]() -> NrkStatus {
    NrkSession* s = nullptr;
    NrkStatus rc = CameraOf(camera, s);
    if (rc != NRK_OK) return rc;
    if (!status48 || !status60) return NRK_ERR_PARAM;
    std::vector<uint8_t> reply;
    rc = s->link->Exchange(kGetStatus, {}, reply, 108);
    if (rc != NRK_OK) return rc;
    if (reply.size() != sizeof(NrkStatus48) + sizeof(NrkStatus60)) return NRK_ERR_PROTOCOL;
    std::memcpy(status48, reply.data(), sizeof(NrkStatus48));
    std::memcpy(status60, reply.data() + sizeof(NrkStatus48), sizeof(NrkStatus60));
    s->albumCount[0] = status60->albumsInMemory;
    s->albumCount[1] = status60->albumsOnCard;
    return NRK_OK;
  });
}

namespace {

NrkStatus ReadConfig(NrkSession* s, ConfigPayload& c) {
  std::vector<uint8_t> reply;
  const NrkStatus rc = s->link->Exchange(kGetConfig, {}, reply, 120);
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
    return s->link->Exchange(kSetConfig, EncodeConfig(c), reply, 0, 200);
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
    return s->link->Exchange(kSetActiveAlbum, w.bytes, reply, 0, 100);
  });
}

NrkStatus NRKAPI NrkAlbumGetAvailable(NrkCameraBlock* camera, char* names) {
  return Guard([&]() -> NrkStatus {
    NrkSession* s = nullptr;
    NrkStatus rc = CameraOf(camera, s);
    if (rc != NRK_OK) return rc;
    if (!names) return NRK_ERR_PARAM;
    std::vector<uint8_t> reply;
    rc = s->link->Exchange(kGetAvailable, {}, reply, 120);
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
    return s->link->Exchange(kSetAvailable, request, reply, 0, 200);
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
    rc = s->link->Exchange(kGetAlbums, w.bytes, reply, 200);
    if (rc != NRK_OK) return rc;
    ByteReader r(reply);
    const int count = r.U16();
    if (!r.ok() || reply.size() != 2 + static_cast<size_t>(count + 1) * sizeof(NrkAlbumEntry)) return NRK_ERR_PROTOCOL;
    // The caller sized the table from the last status; never write beyond it.
    const int known = s->albumCount[memory];
    const int n = known >= 0 ? std::min(count, known) : count;
    std::vector<int>& pictures = s->pictureCount[memory];
    pictures.assign(static_cast<size_t>(n) + 1, 0);
    for (int i = 0; i <= n; ++i) {
      NrkAlbumEntry e{};
      r.Bytes(e.name, sizeof e.name);
      e.name[sizeof e.name - 1] = 0;
      e.count = r.I32();
      if (e.count < 0) return NRK_ERR_PROTOCOL;
      table[i] = e;
      pictures[static_cast<size_t>(i)] = e.count;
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
    rc = s->link->Exchange(kGetNames, w.bytes, reply, 1500);
    if (rc != NRK_OK) return rc;
    ByteReader r(reply);
    const int count = r.U16();
    if (!r.ok() || reply.size() != 2 + static_cast<size_t>(count) * NRK_PICTURE_NAME_SIZE) return NRK_ERR_PROTOCOL;
    // The caller sized the table from the album table's count for this album.
    const std::vector<int>& known = s->pictureCount[memory];
    int n = count;
    if (album >= 0 && static_cast<size_t>(album) < known.size()) n = std::min(n, known[static_cast<size_t>(album)]);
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
    rc = GetInfo(s, memory, album, picture, thumbnail != 0, r);
    if (rc != NRK_OK) return rc;
    FillFromRecord(s, r, album, info, extended);
    if (thumbnail) {
      img::Image thumb;
      thumb.width = r.thumbWidth;
      thumb.height = r.thumbHeight;
      thumb.rgb = std::move(r.thumbnail);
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
    rc = GetInfo(s, memory, album, info->number, false, r);
    if (rc != NRK_OK) return rc;
    if (static_cast<uint32_t>(raw->size) < r.nativeSize) return NRK_ERR_BUFFER;
    Progress fetch(hook, 0);
    fetch.Start();
    rc = Download(s, memory, album, info->number, r.nativeSize, static_cast<uint8_t*>(raw->data), fetch);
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
    rc = GetInfo(s, memory, album, info->number, false, r);
    if (rc != NRK_OK) return rc;
    if (static_cast<uint32_t>(native->size) < r.nativeSize) return NRK_ERR_BUFFER;
    Progress fetch(hook, 0);
    fetch.Start();
    rc = Download(s, memory, album, info->number, r.nativeSize, static_cast<uint8_t*>(native->data), fetch);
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
    const NrkStatus rc = CameraOf(camera, s);
    if (rc != NRK_OK) return rc;
    if (ValidMemory(memory) != NRK_OK || album < -1 || album > 0x7FFF || picture < 1 || picture > 0x7FFF)
      return NRK_ERR_PARAM;
    ByteWriter w;
    EncodeAddress(w, {static_cast<uint8_t>(memory), static_cast<int16_t>(album), static_cast<int16_t>(picture)});
    std::vector<uint8_t> reply;
    return s->link->Exchange(kDelete, w.bytes, reply, 0, 500);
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
    rc = s->link->Exchange(kTake, w.bytes, reply, 300, 5000);  // the camera shoots and compresses
    if (rc != NRK_OK) return rc;
    PictureRecord r;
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
