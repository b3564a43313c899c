// The emulated camera's answers to the protocol's commands: the dispatch of a
// request to its command, the lies a hostile camera tells in its replies, and
// the commands of the session, the status, the settings and clock, the album
// names and the tables of albums and picture names. The commands on single
// pictures are in PictureCommands.cpp.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "CameraModel.h"
#include "CameraRules.h"
#include "common/ByteOrder.h"
#include "norrik/Norrik.h"

namespace tamber {

using namespace norrik::proto;

void CameraModel::Handle(const Frame& request, std::vector<Frame>& replies) {
  Frame& reply = replies[0];
  ByteReader in(request.payload);
  std::vector<uint8_t> out;
  int16_t rc = NRK_OK;
  if (hostile.foreignCode && request.command != kHello && request.command != kPing && request.command != kBye) {
    reply.flags = kError;
    reply.payload = EncodeError(static_cast<int16_t>(hostile.foreignCode));
    return;
  }
  switch (request.command) {
    case kHello: rc = DoHello(in, out); break;
    case kBye: pendingSpeed_ = kOpeningSpeed; break;
    case kPing: break;
    case kGetStatus: rc = DoStatus(out); break;
    case kGetConfig: rc = DoGetConfig(out); break;
    case kSetConfig: rc = DoSetConfig(request.payload); break;
    case kSetActiveAlbum: rc = DoSetActive(in); break;
    case kGetAvailable:
      for (const auto& n : available_) {
        ByteWriter w;
        w.Text(n, 15);
        out.insert(out.end(), w.bytes.begin(), w.bytes.end());
      }
      break;
    case kSetAvailable: rc = DoSetAvailable(request.payload); break;
    case kGetAlbums: rc = DoGetAlbums(in, out); break;
    case kGetNames: rc = DoGetNames(in, out); break;
    case kGetInfo: rc = DoGetInfo(in, out); break;
    case kReadData:
      rc = DoReadData(request.payload, replies);
      if (rc == NRK_OK) return;
      replies.resize(1);
      break;
    case kPack:
      rc = agreed_ & kCapPackedPictures ? DoPack(in, out) : static_cast<int16_t>(NRK_ERR_UNSUPPORTED);
      break;
    case kDelete:
      rc = DoDelete(in);
      if (rc == NRK_OK && faults.loseDeleteReply) {
        faults.loseDeleteReply = false;
        replyLost_ = true;
      }
      break;
    case kTake:
      rc = DoTake(in, out);
      if (rc == NRK_OK && faults.loseTakeReply) {
        faults.loseTakeReply = false;
        replyLost_ = true;
      }
      break;
    default: rc = NRK_ERR_UNSUPPORTED; break;
  }
  if (rc != NRK_OK) {
    reply.flags = kError;
    reply.payload = EncodeError(rc);
  } else {
    Lie(request.command, out);
    reply.flags = 0;
    reply.payload = std::move(out);
  }
}

void CameraModel::Lie(uint8_t command, std::vector<uint8_t>& out) const {
  if (!hostile.Any() || out.size() < 2) return;
  if (command == kGetNames && (hostile.extraNames || hostile.bogusLengths)) {
    ByteReader r(out);
    const uint16_t count = r.U16();
    const int extra = hostile.extraNames;
    for (int i = 0; i < extra; ++i) {
      ByteWriter w;
      w.Text("TMB9" + std::to_string(10000 + i % 10000) + ".ZPT", 15);
      out.insert(out.end(), w.bytes.begin(), w.bytes.end());
    }
    // A bogus count: more names claimed than the payload holds.
    const uint16_t claimed = static_cast<uint16_t>(count + extra + (hostile.bogusLengths ? 7 : 0));
    byteorder::StoreLe16(out.data(), claimed);
  } else if (command == kGetAlbums && (hostile.extraAlbums || hostile.bogusLengths)) {
    ByteReader r(out);
    const uint16_t count = r.U16();
    for (int i = 0; i < hostile.extraAlbums; ++i) {
      ByteWriter w;
      w.Text("EXTRA" + std::to_string(i), 16);
      w.I32(3);
      out.insert(out.end(), w.bytes.begin(), w.bytes.end());
    }
    const uint16_t claimed = static_cast<uint16_t>(count + hostile.extraAlbums + (hostile.bogusLengths ? 3 : 0));
    byteorder::StoreLe16(out.data(), claimed);
  } else if (command == kGetInfo && hostile.emptyRecords) {
    PictureRecord r;
    if (DecodePictureRecord(out, r)) {
      r.nativeSize = 0;
      out = EncodePictureRecord(r);
    }
  } else if ((command == kGetInfo || command == kTake) && hostile.bogusLengths) {
    PictureRecord r;
    if (DecodePictureRecord(out, r)) {
      r.nativeSize = 0x7FFFFFF0u;  // larger than any buffer
      out = EncodePictureRecord(r);
    }
  } else if (command == kGetStatus && hostile.bogusLengths && out.size() >= 108) {
    // Negative counts.
    NrkStatus48 s;
    std::memcpy(&s, out.data(), sizeof s);
    s.picturesInMemory = -5;
    std::memcpy(out.data(), &s, sizeof s);
  }
}

int16_t CameraModel::DoHello(ByteReader& in, std::vector<uint8_t>& out) {
  const uint32_t speed = in.U32();
  in.U16();
  if (!in.ok()) return NRK_ERR_PARAM;
  // A driver that knows capabilities offers its own after the version; an
  // older one sends none, and gets the reply of the first protocol.
  size_t rest = 0;
  in.Rest(rest);
  if (faults.strictHello && rest != 0) return NRK_ERR_PARAM;
  const bool offered = rest >= 4 && faults.capabilities != 0;
  const uint32_t offer = offered ? in.U32() : 0;
  if (!IsValidSpeed(speed) || speed > faults.maxSpeed) return NRK_ERR_SPEED;
  HelloReply h;
  h.speed = speed;
  h.model = NRK_MODEL_TAMBER;
  h.firmware = 0x0104;
  h.maxPayload = static_cast<uint16_t>(kMaxPayload);
  h.identity = "ORVANE TAMBER 1.04";
  h.hasCapabilities = offered;
  h.capabilities = faults.capabilities;
  out = EncodeHelloReply(h);
  agreed_ = offer & faults.capabilities;
  firstPiece_ = 0;
  pendingSpeed_ = speed;
  return NRK_OK;
}

int16_t CameraModel::DoStatus(std::vector<uint8_t>& out) {
  NrkStatus48 s{};
  NrkStatus60 t{};
  const bool card = cardPresent_ && !faults.noCard;
  s.model = NRK_MODEL_TAMBER;
  s.firmware = 0x0104;
  s.picturesTaken = static_cast<int32_t>(picturesTaken_);
  s.picturesInMemory = static_cast<int16_t>(memories_[0].pictures.size());
  s.picturesOnCard = card ? static_cast<int16_t>(memories_[1].pictures.size()) : 0;
  s.picturesTotal = static_cast<int16_t>(s.picturesInMemory + s.picturesOnCard);
  t.batteryLevel = faults.flatBattery ? kBatteryLow : faults.battery >= 0 ? faults.battery : batteryLevel_;
  t.cardInUse = card ? 1 : 0;
  t.cardPresent = card ? 1 : 0;
  t.lastInMemory = s.picturesInMemory;
  t.lastOnCard = s.picturesOnCard;
  t.albumsInMemory = static_cast<int16_t>(memories_[0].albums.size());
  t.albumsOnCard = card ? static_cast<int16_t>(memories_[1].albums.size()) : 0;
  const uint32_t free0 = faults.memoryFull ? 0 : memories_[0].capacity - memories_[0].Used();
  const uint32_t free1 = !card || faults.memoryFull ? 0 : memories_[1].capacity - memories_[1].Used();
  t.freeBytesMemory = static_cast<int32_t>(free0);
  t.freeBytesCard = static_cast<int32_t>(free1);
  for (int q = 0; q < 4; ++q) {
    t.roomInMemory[q] = static_cast<int16_t>(std::min<uint32_t>(free0 / kTypicalSize[q], 999));
    t.roomOnCard[q] = static_cast<int16_t>(std::min<uint32_t>(free1 / kTypicalSize[q], 999));
  }
  out.resize(sizeof s + sizeof t);
  std::memcpy(out.data(), &s, sizeof s);
  std::memcpy(out.data() + sizeof s, &t, sizeof t);
  return NRK_OK;
}

int16_t CameraModel::DoGetConfig(std::vector<uint8_t>& out) {
  ConfigPayload c;
  std::memcpy(c.settings, settings_, sizeof settings_);
  const std::tm tm = CameraTime();
  const int16_t clock[9] = {static_cast<int16_t>(tm.tm_sec),  static_cast<int16_t>(tm.tm_min),
                            static_cast<int16_t>(tm.tm_hour), static_cast<int16_t>(tm.tm_mday),
                            static_cast<int16_t>(tm.tm_mon),  static_cast<int16_t>(tm.tm_year),
                            static_cast<int16_t>(tm.tm_wday), static_cast<int16_t>(tm.tm_yday), 0};
  std::memcpy(c.clock, clock, sizeof clock);
  std::snprintf(c.userName, sizeof c.userName, "%s", userName_.c_str());
  out = EncodeConfig(c);
  return NRK_OK;
}

int16_t CameraModel::DoSetConfig(const std::vector<uint8_t>& in) {
  ConfigPayload c;
  if (!DecodeConfig(in, c)) return NRK_ERR_PARAM;
  NrkCameraConfig s;
  std::memcpy(&s, c.settings, sizeof s);
  // Check everything before changing anything: a refused command changes nothing.
  if ((c.parts & ConfigPayload::kSettings) && !ValidSettings(s)) return NRK_ERR_PARAM;
  if ((c.parts & ConfigPayload::kClock) && !ValidClock(c.clock)) return NRK_ERR_PARAM;
  if (c.parts & ConfigPayload::kSettings) std::memcpy(settings_, c.settings, sizeof settings_);
  if (c.parts & ConfigPayload::kClock) {
    std::tm tm{};
    tm.tm_sec = c.clock[NRK_CLK_SEC];
    tm.tm_min = c.clock[NRK_CLK_MIN];
    tm.tm_hour = c.clock[NRK_CLK_HOUR];
    tm.tm_mday = c.clock[NRK_CLK_DAY];
    tm.tm_mon = c.clock[NRK_CLK_MONTH];
    tm.tm_year = c.clock[NRK_CLK_YEAR];
    clockOffset_ = static_cast<int64_t>(::timegm(&tm)) - static_cast<int64_t>(::time(nullptr));
    userName_.assign(c.userName, strnlen(c.userName, 32));
  }
  return Save() ? NRK_OK : NRK_ERR_STORAGE;
}

int16_t CameraModel::DoSetActive(ByteReader& in) {
  const int album = in.I16();
  if (!in.ok() || album < 0 || album > 8) return NRK_ERR_PARAM;
  if (album > 0 && available_[album - 1].empty()) return NRK_ERR_PARAM;
  activeAlbum_ = album;
  return Save() ? NRK_OK : NRK_ERR_STORAGE;
}

int16_t CameraModel::DoSetAvailable(const std::vector<uint8_t>& in) {
  if (in.size() != 120) return NRK_ERR_PARAM;
  std::string names[8];
  for (int i = 0; i < 8; ++i) {
    const char* f = reinterpret_cast<const char*>(in.data() + 15 * i);
    const size_t n = strnlen(f, 15);
    if (n == 15) return NRK_ERR_PARAM;  // no terminator
    names[i].assign(f, n);
    if (!names[i].empty() && !IsValidAlbumName(names[i])) return NRK_ERR_PARAM;
  }
  for (int i = 0; i < 8; ++i) available_[i] = names[i];
  if (activeAlbum_ > 0 && available_[activeAlbum_ - 1].empty()) activeAlbum_ = 0;
  return Save() ? NRK_OK : NRK_ERR_STORAGE;
}

int16_t CameraModel::DoGetAlbums(ByteReader& in, std::vector<uint8_t>& out) {
  const int m = in.U8();
  if (!in.ok()) return NRK_ERR_PARAM;
  const int16_t rc = CheckMemory(m);
  if (rc != NRK_OK) return rc;
  const Memory& mem = memories_[m];
  ByteWriter w;
  w.U16(static_cast<uint16_t>(mem.albums.size()));
  for (size_t a = 0; a <= mem.albums.size(); ++a) {
    int32_t count = 0;
    for (const auto& p : mem.pictures)
      if (p.album == static_cast<int>(a)) ++count;
    w.Text(a == 0 ? std::string() : mem.albums[a - 1], 16);
    w.I32(count);
  }
  out = std::move(w.bytes);
  return NRK_OK;
}

int16_t CameraModel::DoGetNames(ByteReader& in, std::vector<uint8_t>& out) {
  const int m = in.U8();
  const int album = in.I16();
  if (!in.ok()) return NRK_ERR_PARAM;
  const int16_t rc = CheckMemory(m);
  if (rc != NRK_OK) return rc;
  const Memory& mem = memories_[m];
  if (album < -1 || album > static_cast<int>(mem.albums.size())) return NRK_ERR_NO_PICTURE;
  ByteWriter names;
  uint16_t count = 0;
  for (const auto& p : mem.pictures) {
    if (album != -1 && p.album != album) continue;
    names.Text(p.name, 15);
    ++count;
  }
  ByteWriter w;
  w.U16(count);
  w.Bytes(names.bytes.data(), names.bytes.size());
  out = std::move(w.bytes);
  return NRK_OK;
}

}  // namespace tamber
