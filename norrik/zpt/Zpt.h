// The ZPT picture file: writer and reader for camera type 104 (our own
// little-endian tagged layout) and readers and writers for the older camera
// types 100 (Brask) and 101 (Wendle), which use a big-endian TIFF-style
// directory. Pure C++, no Win32; nothing here throws. Every reader checks
// every offset and size against the buffer: damaged, truncated and foreign
// data give a Status, never a crash or a read outside the buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "norrik/imaging/Imaging.h"

namespace norrik::zpt {

enum class Status : int {
  Ok = 0,
  Foreign,          // not a ZPT file at all (unknown header)
  Truncated,        // a ZPT header, but the data ends before what it points at
  Damaged,          // a ZPT header, but its directory or attributes are inconsistent
  UnknownCamera,    // a well-formed file of a camera type other than 100, 101, 104
  BadImage,         // the image data cannot be decoded
  InvalidArgument,  // a writer request out of range
  OutOfMemory,
};
const char* StatusName(Status status);

enum CameraType : int {
  kCameraBrask = 100,
  kCameraWendle = 101,
  kCameraTamber = 104,
};

// Thumbnail sizes: type 104 carries 80 x 60, the older types 96 x 64.
constexpr int kThumbWidth = 80, kThumbHeight = 60;
constexpr int kOlderThumbWidth = 96, kOlderThumbHeight = 64;
// Thumbnail bytes (3 per pixel) of each family.
constexpr size_t kThumbBytes = 80 * 60 * 3;          // 14400
constexpr size_t kOlderThumbBytes = 96 * 64 * 3;     // 18432

// Calendar moment; year in full (2026), month 1-12, day 1-31.
// (ThumbnailInfo wants month - 1 and year - 1900.)
struct DateTime {
  int year = 2000, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0;
};

// The picture's attributes.
struct Attributes {
  DateTime taken;
  bool flash = false;
  // Type 104: 0 no compression, 1 best, 2 better, 3 good.
  // Type 101: the camera's code 0-2 (best, better, good); the acquire library
  //   shows code + 1.
  // Type 100: the two image modes: 0 fine, 1 economy; on reading it is taken
  //   from the marker at the start of the image data (the same thing the
  //   acquire library's classification reads: fine -> its class 0, economy ->
  //   class 1).
  int quality = 1;
  uint32_t exposureMicroseconds = 0;
  uint16_t apertureTenths = 0;           // f/2.8 -> 28
  imaging::WhiteBalanceSets whiteBalance; // as shot, daylight, tungsten, fluorescent
  std::string name;                       // the name in the camera, at most 16 characters
};

// Factor sets a camera writes when the caller has none: as shot equals
// daylight; tungsten and fluorescent correct those lights.
imaging::WhiteBalanceSets DefaultWhiteBalanceSets();

enum class ImageCoding : int {
  Raw = 0,   // rows top-down, 3 bytes red, green, blue, no padding
  Jpeg = 1,  // a baseline JPEG (JFIF) stream
};

// A parsed ZPT file. image points INTO the buffer given to Parse: keep that
// buffer alive and unchanged while you use imageData/imageSize.
struct Picture {
  int cameraType = 0;        // 100, 101 or 104
  int width = 0;             // picture size as stored
  int height = 0;
  Attributes attributes;
  imaging::Image thumbnail;  // 80 x 60 (type 104) or 96 x 64 (100, 101)
  ImageCoding coding = ImageCoding::Jpeg;
  const uint8_t* imageData = nullptr;
  size_t imageSize = 0;
};

// Only the camera type: Foreign / Truncated / Damaged / UnknownCamera, or Ok
// with type 100, 101 or 104.
Status ReadCameraType(const uint8_t* data, size_t size, int& type);

// Reads the whole structure: type, size, attributes, thumbnail and where the
// image data is. It checks that the image data lies inside the buffer and,
// for JPEG, that the stream's header gives the stored picture size; it does
// not decode the image.
Status Parse(const uint8_t* data, size_t size, Picture& out);

// Decodes the image of a parsed picture (the buffer given to Parse must still
// be alive).
Status DecodeImage(const Picture& picture, imaging::Image& out);

// Decodes and processes a parsed picture into output rows: the same bytes
// as DecodeImage followed by imaging::Process (see there for the layout and
// the buffer rules), taking the cheapest way: a JPEG picture of the window's
// size in colour at rotation 0 or 2 is decoded straight into out, any other
// JPEG request is processed while its rows are decoded
// (imaging::DecodeJpegAndProcess). Image data that cannot be decoded gives
// imaging::Status::BadJpeg.
imaging::Status Render(const Picture& picture, const imaging::Processing& p, int windowWidth, int windowHeight,
                       uint8_t* out, size_t outSize, size_t rowBytes, imaging::ProcessResult* result = nullptr);

// What to write.
struct WriteRequest {
  int cameraType = kCameraTamber;   // 100, 101 or 104
  const imaging::Image* image = nullptr;      // required; 16..4096 per side
  Attributes attributes;            // quality per the camera type, see above
  // Optional: a thumbnail of exactly the camera type's size; when null it is
  // made from the image.
  const imaging::Image* thumbnail = nullptr;
};

// Writes a complete file. Type 104 qualities 1-3 and all of types 100 and
// 101 hold JPEG data; type 104 quality 0 holds raw rows.
Status Write(const WriteRequest& request, std::vector<uint8_t>& out);

// The acquire library's rule for an older file, as it reads it: walks the
// TIFF-style directory (tag 330 sub-directory, its tag 273) to the image data,
// or uses offset 1152, and answers 0 for the marker 0x51 0x45, 1 for
// 0x1C 0x71, otherwise 1 for files under 60000 bytes and 0 for larger ones.
// Our writer's files of type 100 answer 0 for fine and 1 for economy.
int ClassifyOlder(const uint8_t* data, size_t size);

}  // namespace norrik::zpt
