// What the driver hands back of a picture: status codes of the ZPT and picture
// libraries turned into the driver's, the session's processing record turned
// into the picture library's, picture information filled from a camera's
// record, and thumbnails and pictures processed into the caller's buffers.
#pragma once
#include <cstddef>
#include <cstdint>

#include "Session.h"
#include "norrik/imaging/Imaging.h"
#include "norrik/zpt/Zpt.h"

namespace norrik {
namespace driver {

NrkStatus FromZpt(zpt::Status s);
NrkStatus FromImaging(imaging::Status s);

// The processing a driver opens with: no turn, colour, the monitor's defaults.
void DefaultProcessing(ImageProcessingRecord& r);
imaging::Processing ToProcessing(const ImageProcessingRecord& r, bool forceColour);
imaging::WhiteBalanceSets SetsFrom(const ExtendedInfo& e);

// t: second, minute, hour, day, month 1-12, year.
void PutTaken(ThumbnailInfo& ti, const int16_t* t);
// The thumbnail's size as it will be written, which follows the rotation.
void PutThumbnailSize(NrkSession* s, int width, int height, ThumbnailInfo& ti);
// Writes a processed thumbnail into the caller's buffer; its size follows the rotation.
NrkStatus WriteThumbnail(NrkSession* s, const imaging::Image& thumb, const imaging::WhiteBalanceSets& sets,
                         ThumbnailInfo& ti);
// Fills the caller's information (either may be null) from a camera's record.
void FillFromRecord(NrkSession* s, const proto::PictureRecord& r, int album, ThumbnailInfo* ti, ExtendedInfo* ext);
// Decodes ZPT data with the session's processing into the caller's output buffer.
NrkStatus DecodeInto(NrkSession* s, const uint8_t* data, size_t size, NrkBuffer* output, Progress& progress);

}  // namespace driver
}  // namespace norrik
