// What the driver hands back of a picture (see Pictures.h): the conversions
// between the driver's records and the ZPT and picture libraries, and the
// processing of thumbnails and pictures into the caller's buffers.
#include "Pictures.h"

#include <cstring>

namespace norrik {
namespace driver {

namespace img = norrik::imaging;
using namespace proto;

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

}  // namespace driver
}  // namespace norrik
