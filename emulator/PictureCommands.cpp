// The emulated camera's commands on single pictures: its information (with the
// thumbnail raw or as JPEG), the packing of an uncompressed picture, the burst
// reads of its data, delete and take.
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "CameraModel.h"
#include "Thumbnails.h"
#include "norrik/Norrik.h"
#include "norrik/imaging/Imaging.h"

namespace tamber {

using namespace norrik::proto;
namespace img = norrik::imaging;

int16_t CameraModel::DoGetInfo(ByteReader& in, std::vector<uint8_t>& out) {
  const PictureAddress a = DecodeAddress(in);
  const uint8_t want = in.U8();
  if (!in.ok()) return NRK_ERR_PARAM;
  // The JPEG thumbnail only for a driver that agreed to it; an older camera
  // reads any non-zero byte as "with pixels".
  const bool jpeg = want == kThumbJpeg && (agreed_ & kCapJpegThumbnails);
  int index = 0;
  const int rc = Locate(a, index);
  if (rc != NRK_OK) return static_cast<int16_t>(rc);
  PictureRecord r;
  const int16_t d = Describe(a.memory, index, want != kThumbNone, r);
  if (d != NRK_OK) return d;
  if (jpeg) {
    img::Image thumb;
    thumb.width = r.thumbWidth;
    thumb.height = r.thumbHeight;
    thumb.rgb = std::move(r.thumbnail);
    r.thumbnail.clear();
    // Made once a picture: the search for the smallest stream takes a few milliseconds.
    const std::string& file = memories_[a.memory].pictures[static_cast<size_t>(index)].file;
    auto cached = thumbJpegs_.find(file);
    if (cached != thumbJpegs_.end() && !hostile.Any()) {
      r.thumbnailJpeg = cached->second;
    } else {
      if (!EncodeThumbnailJpeg(thumb, r.thumbnailJpeg)) return NRK_ERR_STORAGE;
      if (!hostile.Any()) thumbJpegs_[file] = r.thumbnailJpeg;
    }
    if (hostile.thumbJpegLie == 1) {
      r.thumbnailJpeg.resize(r.thumbnailJpeg.size() * 2 / 3);
    } else if (hostile.thumbJpegLie == 2) {
      for (size_t i = r.thumbnailJpeg.size() / 2; i < r.thumbnailJpeg.size() - 2; i += 7) r.thumbnailJpeg[i] ^= 0x5A;
    } else if (hostile.thumbJpegLie == 3) {
      img::Image other;
      img::MakeScene(9, 96, 64, other);
      EncodeThumbnailJpeg(other, r.thumbnailJpeg);
    }
  }
  out = EncodePictureRecord(r);
  return NRK_OK;
}

int16_t CameraModel::DoPack(ByteReader& in, std::vector<uint8_t>& out) {
  const PictureAddress a = DecodeAddress(in);
  const uint32_t total = in.U32();
  if (!in.ok() || !in.atEnd()) return NRK_ERR_PARAM;
  int index = 0;
  const int rc = Locate(a, index);
  if (rc != NRK_OK) return static_cast<int16_t>(rc);
  const StoredPicture& sp = memories_[a.memory].pictures[static_cast<size_t>(index)];
  if (sp.size != total) return NRK_ERR_NO_PICTURE;  // changed since the driver asked
  const std::vector<uint8_t>* packed = nullptr;
  const int16_t p = Packed(sp, packed);
  if (p != NRK_OK) return p;
  ByteWriter w;
  w.U32(hostile.packedLie == 4 ? total + total / 2 + (1u << 20) : static_cast<uint32_t>(packed->size()));
  out = std::move(w.bytes);
  return NRK_OK;
}

int16_t CameraModel::DoReadData(const std::vector<uint8_t>& in, std::vector<Frame>& replies) {
  ReadRequest q;
  const uint8_t lastPart = agreed_ & kCapPackedPictures ? ReadRequest::kPacked : ReadRequest::kThumbnail;
  if (!DecodeReadRequest(in, q) || q.Bytes() == 0 || q.Bytes() > kMaxBurst || q.piece < kMinPiece ||
      q.piece > kMaxPiece || q.part > lastPart)
    return NRK_ERR_PARAM;
  lastPiece_ = q.piece;
  if (!firstPiece_) firstPiece_ = q.piece;
  int index = 0;
  const int rc = Locate(q.address, index);
  if (rc != NRK_OK) return static_cast<int16_t>(rc);
  const StoredPicture& sp = memories_[q.address.memory].pictures[static_cast<size_t>(index)];
  const std::vector<uint8_t>* data = nullptr;
  std::vector<uint8_t> pixels;
  if (q.part == ReadRequest::kNative) {
    data = PictureData(sp);
    if (!data) return NRK_ERR_STORAGE;
  } else if (q.part == ReadRequest::kPacked) {
    const int16_t p = Packed(sp, data);
    if (p != NRK_OK) return p;
    if (data->empty()) return NRK_ERR_PARAM;  // a JPEG picture has no packed form
  } else {
    PictureRecord r;
    const int16_t d = Describe(q.address.memory, index, true, r);
    if (d != NRK_OK) return d;
    pixels = std::move(r.thumbnail);
    data = &pixels;
  }
  // The picture changed since its information was read: refuse rather than mix.
  if (data->size() != q.total) return NRK_ERR_NO_PICTURE;
  for (const auto& range : q.ranges)
    if (range.offset > q.total || range.length > q.total - range.offset) return NRK_ERR_PARAM;
  const uint8_t seq = replies[0].sequence;
  replies.clear();
  for (const auto& range : q.ranges) {
    for (uint32_t at = range.offset; at < range.offset + range.length;) {
      const uint32_t n = std::min<uint32_t>(q.piece, range.offset + range.length - at);
      Frame f;
      f.command = kReadData;
      f.sequence = seq;
      ByteWriter w;
      w.U32(at);
      w.Bytes(data->data() + at, n);
      if (hostile.pieceExtra) w.bytes.resize(w.bytes.size() + static_cast<size_t>(hostile.pieceExtra), 0xEE);
      f.payload = std::move(w.bytes);
      at += n;
      replies.push_back(std::move(f));
    }
  }
  if (replies.empty()) return NRK_ERR_PARAM;
  replies.back().flags = kLast;
  if (q.part != ReadRequest::kThumbnail) bulkBytes_ += q.Bytes();
  return NRK_OK;
}

int16_t CameraModel::DoDelete(ByteReader& in) {
  const PictureAddress a = DecodeAddress(in);
  if (!in.ok()) return NRK_ERR_PARAM;
  int index = 0;
  const int rc = Locate(a, index);
  if (rc != NRK_OK) return static_cast<int16_t>(rc);
  Memory& mem = memories_[a.memory];
  const StoredPicture gone = mem.pictures[static_cast<size_t>(index)];
  mem.pictures.erase(mem.pictures.begin() + index);
  if (!Save()) {
    mem.pictures.insert(mem.pictures.begin() + index, gone);
    return NRK_ERR_STORAGE;
  }
  ::unlink((dir_ + "/pictures/" + gone.file).c_str());
  if (cachedFile_ == gone.file) cachedFile_.clear();
  if (packedFile_ == gone.file) packedFile_.clear();
  thumbJpegs_.erase(gone.file);
  return NRK_OK;
}

int16_t CameraModel::DoTake(ByteReader& in, std::vector<uint8_t>& out) {
  const int m = in.U8() ? 1 : 0;
  if (!in.ok()) return NRK_ERR_PARAM;
  const int16_t rc = CheckMemory(m);
  if (rc != NRK_OK) return rc;
  // A battery too low to shoot is a refusal of the take: the acquire
  // library reports it to the user (the low-battery code itself it shows as nothing).
  if (faults.flatBattery) return NRK_ERR_REFUSED;
  if (faults.memoryFull) return NRK_ERR_MEMORY_FULL;
  Memory& mem = memories_[m];
  int album = 0;
  bool newAlbum = false;
  if (activeAlbum_ > 0) {
    const std::string& name = available_[activeAlbum_ - 1];
    auto it = std::find(mem.albums.begin(), mem.albums.end(), name);
    if (it == mem.albums.end()) {
      if (faults.tooManyAlbums || mem.albums.size() >= kMaxAlbumsPerMemory) return NRK_ERR_TOO_MANY_ALBUMS;
      mem.albums.push_back(name);
      newAlbum = true;
      album = static_cast<int>(mem.albums.size());
    } else {
      album = static_cast<int>(it - mem.albums.begin()) + 1;
    }
  } else if (faults.tooManyAlbums) {
    // Pictures outside any album need no album slot; the fault only bites on albums.
  }
  NrkCameraConfig s;
  std::memcpy(&s, settings_, sizeof s);
  const uint32_t seed = picturesTaken_ + 1;
  const bool flash = s.flash == 1 || (s.flash == 0 && seed % 3 == 0);
  int index = -1;
  int16_t add = AddPicture(m, album, seed, s.quality, flash, &index);
  if (add == NRK_OK && !Save()) {
    mem.pictures.pop_back();
    add = NRK_ERR_STORAGE;
  }
  if (add != NRK_OK) {
    if (newAlbum) mem.albums.pop_back();
    return add;
  }
  PictureRecord r;
  const int16_t d = Describe(m, index, false, r);
  if (d != NRK_OK) return d;
  out = EncodePictureRecord(r);
  return NRK_OK;
}

}  // namespace tamber
