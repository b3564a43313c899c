// The emulated camera's pictures: a new picture made from the next photograph
// or a chart, the record that describes a stored picture (with its thumbnail),
// and the packed form an uncompressed picture travels in, made once a picture
// (and spoilt on purpose when the camera is told to lie).
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "CameraModel.h"
#include "CameraRules.h"
#include "Photographs.h"
#include "norrik/Norrik.h"
#include "norrik/imaging/Imaging.h"
#include "norrik/protocol/Packed.h"
#include "norrik/zpt/PictureRecords.h"
#include "norrik/zpt/Zpt.h"

namespace tamber {

using namespace norrik::proto;
namespace zpt = norrik::zpt;
namespace img = norrik::imaging;

// A new picture's ZPT data: the next photograph, or a recognisable chart for
// the seed, and its attributes.
bool CameraModel::MakePicture(uint32_t seed, int quality, bool flash, const std::tm& now, const char* name,
                              std::vector<uint8_t>& data) const {
  img::Image scene;
  bool made = false;
  if (!photos_.empty()) {
    std::string error;
    made = LoadPhotograph(photos_[(seed - 1) % photos_.size()], kPictureWidth, kPictureHeight, scene, error);
    if (!made) std::fprintf(stderr, "tamber-camera: %s; the chart instead\n", error.c_str());
  }
  if (!made && img::MakeScene(seed, kPictureWidth, kPictureHeight, scene) != img::Status::Ok) return false;
  zpt::WriteRequest req;
  req.cameraType = zpt::kCameraTamber;
  req.image = &scene;
  req.attributes.taken = {now.tm_year + 1900, now.tm_mon + 1, now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec};
  req.attributes.flash = flash;
  req.attributes.quality = quality;
  req.attributes.exposureMicroseconds = 1000000 / (60 + 5 * (seed % 20));
  req.attributes.apertureTenths = static_cast<uint16_t>(28 + 4 * (seed % 5));
  req.attributes.whiteBalance = zpt::DefaultWhiteBalanceSets();
  req.attributes.name = name;
  return zpt::Write(req, data) == zpt::Status::Ok;
}

int16_t CameraModel::Describe(int m, int index, bool thumbnail, PictureRecord& r) {
  const Memory& mem = memories_[m];
  const StoredPicture& sp = mem.pictures[static_cast<size_t>(index)];
  const std::vector<uint8_t>* data = PictureData(sp);
  if (!data) return NRK_ERR_STORAGE;
  zpt::Picture pic;
  if (zpt::Parse(data->data(), data->size(), pic) != zpt::Status::Ok) return NRK_ERR_STORAGE;
  r.memory = static_cast<uint8_t>(m);
  r.album = static_cast<int16_t>(sp.album);
  r.globalNumber = static_cast<int16_t>(index + 1);
  int number = 0;
  for (int i = 0; i <= index; ++i)
    if (mem.pictures[static_cast<size_t>(i)].album == sp.album) ++number;
  r.number = static_cast<int16_t>(number);
  r.nativeSize = sp.size;
  r.cameraType = pic.cameraType;
  r.width = pic.width;
  r.height = pic.height;
  const auto& a = pic.attributes;
  int16_t taken[6];
  zpt::TakenWords(a, taken);
  std::memcpy(r.taken, taken, sizeof taken);
  ExtendedInfo e{};
  zpt::FillExtendedInfo(pic, sp.name.c_str(), e);
  std::memcpy(r.extended, &e, sizeof e);
  // The thumbnail's size always travels, its pixels only when asked for.
  if (pic.thumbnail.IsValid()) {
    r.thumbWidth = static_cast<uint16_t>(pic.thumbnail.width);
    r.thumbHeight = static_cast<uint16_t>(pic.thumbnail.height);
    if (thumbnail) r.thumbnail = pic.thumbnail.rgb;
  }
  if (hostile.thumbWidth || hostile.thumbHeight) {
    r.thumbWidth = static_cast<uint16_t>(hostile.thumbWidth ? hostile.thumbWidth : r.thumbWidth);
    r.thumbHeight = static_cast<uint16_t>(hostile.thumbHeight ? hostile.thumbHeight : r.thumbHeight);
    if (thumbnail) r.thumbnail.assign(static_cast<size_t>(r.thumbWidth) * r.thumbHeight * 3, 0x7F);
  }
  return NRK_OK;
}

int16_t CameraModel::Packed(const StoredPicture& sp, const std::vector<uint8_t>*& packed) {
  packed = &packedData_;
  if (packedFile_ == sp.file && packedLie_ == hostile.packedLie) return NRK_OK;
  const std::vector<uint8_t>* data = PictureData(sp);
  if (!data) return NRK_ERR_STORAGE;
  zpt::Picture pic;
  if (zpt::Parse(data->data(), data->size(), pic) != zpt::Status::Ok) return NRK_ERR_STORAGE;
  packedData_.clear();
  packedFile_ = sp.file;
  packedLie_ = hostile.packedLie;
  if (pic.coding != zpt::ImageCoding::Raw) return NRK_OK;  // JPEG pictures travel as they are
  PackedRows rows;
  rows.offset = static_cast<uint32_t>(pic.imageData - data->data());
  rows.rowBytes = static_cast<uint32_t>(pic.width) * 3;
  rows.rows = static_cast<uint32_t>(pic.height);
  if (!PackPicture(data->data(), data->size(), rows, packedData_)) {
    packedFile_.clear();
    return NRK_ERR_STORAGE;
  }
  switch (hostile.packedLie) {
    case 1:
      for (size_t i = kPackedHeaderSize + 64; i < packedData_.size(); i += 4099) packedData_[i] ^= 0x21;
      break;
    case 2:
      packedData_[4] ^= 0x01;
      break;
    case 3: {
      std::vector<uint8_t> other(*data);
      other[other.size() / 2] ^= 0x01;
      std::vector<uint8_t> lie;
      PackPicture(other.data(), other.size(), rows, lie);
      std::copy(packedData_.begin() + 8, packedData_.begin() + 12, lie.begin() + 8);  // the true CRC-32
      packedData_ = std::move(lie);
      break;
    }
    case 5:
      packedData_.insert(packedData_.end(), 100, 0x00);
      break;
    default:
      break;
  }
  return NRK_OK;
}

}  // namespace tamber
