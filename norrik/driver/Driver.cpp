// The driver's 25 exports: each checks its arguments, finds its session and
// runs its command's exchanges through the session's policy (Session.h), the
// burst reader (BurstReader.h) and the picture conversions (Pictures.h). No
// exception leaves any of them.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "BurstReader.h"
#include "Pictures.h"
#include "Session.h"
#include "norrik/Norrik.h"
#include "norrik/imaging/Imaging.h"
#include "norrik/protocol/Link.h"
#include "norrik/transport/Transport.h"
#include "norrik/zpt/PictureRecords.h"
#include "norrik/zpt/Zpt.h"

namespace img = norrik::imaging;
namespace zpt = norrik::zpt;
using namespace norrik::proto;
using namespace norrik;
using namespace norrik::driver;

namespace {

bool BufferOk(const NrkBuffer* b) { return b && b->data && b->size > 0; }

bool Finite(double v) { return std::isfinite(v); }

}  // namespace

extern "C" {

NrkStatus NRKAPI NrkOpenDriver(int16_t* version, NrkDriverBlock* driver) {
  return Guard([&]() -> NrkStatus {
    if (!version || !driver) return NRK_ERR_PARAM;
    if (*version != NRK_VERSION) return NRK_ERR_VERSION;
    if (IsSession(driver->session)) return NRK_OK;  // already open
    auto s = std::make_unique<NrkSession>();
    DefaultProcessing(s->processing);
    s->window.width = 1280;
    s->window.height = 960;
    AddSession(s.get());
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
    if (!IsSession(s)) return NRK_ERR_STATE;
    if (s->busy) return NRK_ERR_REENTERED;
    if (s->link) s->link->Close();
    RemoveSession(s);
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
    ResetSession(s);
    if (camera->mode == NRK_MODE_NO_CAMERA) {
      s->mode = NRK_MODE_NO_CAMERA;
      s->cameraOpen = true;
      return NRK_OK;
    }
    const uint32_t bps = static_cast<uint32_t>(camera->speed) * 100u;
    if (camera->speed <= 0 || !IsValidSpeed(bps) || camera->port < 0 || camera->port > kMaxSerialPort)
      return NRK_ERR_PARAM;
    HelloReply hello;
    rc = OpenLine(s, camera->port, bps, hello);
    if (rc != NRK_OK) return rc;
    if (camera->identity) {
      std::memset(camera->identity, 0, NRK_ID_BUFFER_SIZE);
      std::strncpy(camera->identity, hello.identity.c_str(), NRK_ID_BUFFER_SIZE - 1);
    }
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
    for (int port : Ports()) {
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

