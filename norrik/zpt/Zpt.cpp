// ZPT files of the three camera types: recognising, parsing, writing and
// decoding their image data.
//
// Type 104 (Tamber), little-endian:
//   0  "II", 42, uint32 directory offset (16)
//   8  "ZPTF", uint16 camera type 104, uint16 format version 1
//   16 the directory (tags below), its values, the 80 x 60 thumbnail, the image
// Types 100 (Brask) and 101 (Wendle), big-endian TIFF-style:
//   0  "MM", 42, uint32 directory offset (8)
//   100: one directory (Make "Brask"); the image data at 1152, beginning with
//        the mode marker 0x51 0x45 (fine) or 0x1C 0x71 (economy) and followed
//        by a JPEG stream; the 96 x 64 thumbnail after it.
//   101: the first directory (Make "Wendle") describes the 96 x 64 thumbnail
//        and points with tag 330 to a sub-directory whose tag 273 locates the
//        JPEG stream of the picture.
#include "norrik/zpt/Zpt.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "norrik/zpt/TiffIo.h"

namespace norrik::zpt {
namespace {

using imaging::Image;
using imaging::WhiteBalanceSets;
using tiff::DirResult;
using tiff::Entry;
using tiff::Reader;

// The parsers and WriteImpl share these numbers, so changing one alters the format in both
// directions and makes existing files unreadable.
enum Tag : uint16_t {
  kTagSubfileType = 254,
  kTagWidth = 256,
  kTagHeight = 257,
  kTagCompression = 259,
  kTagPhotometric = 262,
  kTagMake = 271,
  kTagStripOffset = 273,
  kTagSamples = 277,
  kTagStripBytes = 279,
  kTagDateTime = 306,
  kTagSubDirectory = 330,
  // Our private tags.
  kTagThumbOffset = 50000,
  kTagThumbSize = 50001,   // SHORT x 2: width, height
  kTagThumbBytes = 50002,
  kTagFlash = 50010,
  // The scale depends on the camera type: Tamber stores 0 to 3 with 0 meaning raw, Wendle 0 to 2.
  // Brask files do not use this tag; their quality comes from the marker before the JPEG stream.
  kTagQuality = 50011,
  kTagExposure = 50012,    // microseconds
  kTagAperture = 50013,    // tenths of an f-number
  kTagWhiteBalance = 50014,  // DOUBLE x 12: as shot, daylight, tungsten, fluorescent
  kTagName = 50015,
};

constexpr uint16_t kCompressionNone = 1;
constexpr uint16_t kCompressionJpeg = 7;
constexpr size_t kMaxEntries = 64;
// WriteImpl pads Brask files up to this offset and ClassifyOlder falls back to it. Parse100 takes
// the offset from tag 273 instead.
constexpr size_t kBraskImageOffset = 1152;
constexpr uint8_t kBraskFine[2] = {0x51, 0x45};
constexpr uint8_t kBraskEconomy[2] = {0x1C, 0x71};
constexpr char kMagic104[4] = {'Z', 'P', 'T', 'F'};
constexpr uint16_t kVersion104 = 1;
// Counted without the terminating NUL, and enforced on reading as well as on writing.
constexpr size_t kMaxName = 16;

// Meant for failures: Ok would come out as Damaged, so callers test for Ok first.
Status FromDir(DirResult r) {
  return r == DirResult::Truncated ? Status::Truncated : Status::Damaged;
}

// Both header tests read four bytes unchecked; Recognise calls them after making sure of at least
// 8.
bool IsLittleHeader(const uint8_t* d) { return d[0] == 'I' && d[1] == 'I' && d[2] == 42 && d[3] == 0; }
bool IsBigHeader(const uint8_t* d) { return d[0] == 'M' && d[1] == 'M' && d[2] == 0 && d[3] == 42; }

// True when the buffer is a proper prefix of one of our headers.
bool IsHeaderPrefix(const uint8_t* d, size_t size) {
  static const uint8_t kLittle[4] = {'I', 'I', 42, 0};
  static const uint8_t kBig[4] = {'M', 'M', 0, 42};
  // Compares no more than the four fixed bytes, so "II" alone matches, and with 5 to 7 bytes the
  // rest is ignored. The size test below keeps an empty buffer from matching, since comparing zero
  // bytes reports equality.
  const size_t n = size < 4 ? size : 4;
  return size > 0 && (std::memcmp(d, kLittle, n) == 0 || std::memcmp(d, kBig, n) == 0);
}

// Reads a required single SHORT/LONG value.
Status Required(const Reader& r, const std::vector<Entry>& dir, uint16_t tag, uint32_t& v) {
  // A missing tag and a value that is not a single SHORT or LONG both count as damage.
  const Entry* e = tiff::Find(dir, tag);
  if (e == nullptr || !tiff::GetUnsigned(r, *e, v)) return Status::Damaged;
  return Status::Ok;
}

// Returns false both for an absent tag and for one whose value cannot be read, so the caller keeps
// its default in either case.
bool Optional(const Reader& r, const std::vector<Entry>& dir, uint16_t tag, uint32_t& v) {
  const Entry* e = tiff::Find(dir, tag);
  return e != nullptr && tiff::GetUnsigned(r, *e, v);
}

// Checks each field against its own range. The year limits also guarantee four digits, which the
// fixed 19-character text of FormatDate and ParseDate depends on.
bool ValidDate(const DateTime& t) {
  return t.year >= 1900 && t.year <= 9999 && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
         t.day <= 31 && t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59 &&
         t.second >= 0 && t.second <= 59;
}

// Expects a date that passed ValidDate; the text then has exactly 19 characters, such as
// "2003:07:04 09:05:00", and ParseDate accepts it again.
std::string FormatDate(const DateTime& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d:%02d:%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return text;
}

// Sets t only when both the layout and the ranges are right; on failure the caller's value stays
// as it was.
bool ParseDate(const std::string& s, DateTime& t) {
  // "YYYY:MM:DD HH:MM:SS", digits exactly where they belong.
  if (s.size() != 19) return false;
  // A 'd' stands for one digit; every other character must match literally.
  static const char kPattern[] = "dddd:dd:dd dd:dd:dd";
  for (size_t i = 0; i < 19; ++i) {
    const bool digit = s[i] >= '0' && s[i] <= '9';
    if (kPattern[i] == 'd' ? !digit : s[i] != kPattern[i]) return false;
  }
  // No overflow or sign handling is needed, because the pattern check has already proved that
  // these positions hold digits and the longest run is four.
  auto num = [&](size_t at, size_t n) {
    int v = 0;
    for (size_t i = 0; i < n; ++i) v = v * 10 + (s[at + i] - '0');
    return v;
  };
  // The offsets skip the separators: in "2003:07:04 09:05:00", num(5, 2) gives 7 and num(11, 2)
  // gives 9. The values are positional, so they depend on the field order of DateTime.
  DateTime r{num(0, 4), num(5, 2), num(8, 2), num(11, 2), num(14, 2), num(17, 2)};
  if (!ValidDate(r)) return false;
  t = r;
  return true;
}

// Rejects NaN, infinities, zero and negative factors as well as those above 64. Reading and
// writing use the same test, so factors accepted by Write are also accepted by Parse.
bool ValidFactor(double f) { return std::isfinite(f) && f > 0.0 && f <= 64.0; }
bool ValidSet(const imaging::Factors& f) {
  return ValidFactor(f.red) && ValidFactor(f.green) && ValidFactor(f.blue);
}
bool ValidSets(const imaging::WhiteBalanceSets& s) {
  return ValidSet(s.asShot) && ValidSet(s.daylight) && ValidSet(s.tungsten) && ValidSet(s.fluorescent);
}

// This order is the file layout of tag 50014: three factors per set, red, green, blue.
// ReadAttributes unpacks by the same indices, for example d[3] as daylight red and d[11] as
// fluorescent blue, so both must change together.
std::vector<double> SetsToDoubles(const imaging::WhiteBalanceSets& s) {
  return {s.asShot.red,   s.asShot.green,   s.asShot.blue,   s.daylight.red,    s.daylight.green,
          s.daylight.blue, s.tungsten.red,  s.tungsten.green, s.tungsten.blue, s.fluorescent.red,
          s.fluorescent.green, s.fluorescent.blue};
}

// Gives the type's own initial values, not the numbers of DefaultWhiteBalanceSets.
imaging::WhiteBalanceSets NeutralSets() { return {}; }

// The attributes every type may carry; absent ones keep their defaults.
Status ReadAttributes(const Reader& r, const std::vector<Entry>& dir, Attributes& a) {
  uint32_t v = 0;
  // Any nonzero value counts as flash fired; WriteAttributes stores 0 or 1.
  if (Optional(r, dir, kTagFlash, v)) a.flash = v != 0;
  if (Optional(r, dir, kTagExposure, v)) a.exposureMicroseconds = v;
  if (Optional(r, dir, kTagAperture, v)) {
    // The value may be stored as a LONG, so it is checked before narrowing; without this, 70000
    // would silently become 4464.
    if (v > 0xFFFF) return Status::Damaged;
    a.apertureTenths = static_cast<uint16_t>(v);
  }
  // From here on, a tag that is present but malformed fails the whole file, while an absent one is
  // accepted. Fields set before a failure do no harm, because the parsers pass in the attributes
  // of a local Picture.
  if (const Entry* e = tiff::Find(dir, kTagDateTime)) {
    std::string text;
    if (!tiff::GetAscii(r, *e, text) || !ParseDate(text, a.taken)) return Status::Damaged;
  }
  if (const Entry* e = tiff::Find(dir, kTagName)) {
    std::string text;
    if (!tiff::GetAscii(r, *e, text) || text.size() > kMaxName) return Status::Damaged;
    a.name = text;
  }
  // Applies when the factor tag is absent, as in the Brask files WriteImpl produces.
  a.whiteBalance = NeutralSets();
  if (const Entry* e = tiff::Find(dir, kTagWhiteBalance)) {
    std::vector<double> d;
    // The count must be exactly 12 before d[0] to d[11] are indexed below.
    if (e->count != 12 || !tiff::GetDoubles(r, *e, d)) return Status::Damaged;
    imaging::WhiteBalanceSets s{{d[0], d[1], d[2]}, {d[3], d[4], d[5]}, {d[6], d[7], d[8]}, {d[9], d[10], d[11]}};
    if (!ValidSets(s)) return Status::Damaged;
    a.whiteBalance = s;
  }
  return Status::Ok;
}

// Leaves out the quality, which each camera type stores in its own way. Relies on ValidateRequest
// having checked the date, factors and name. withFactors is false for Brask, so white balance sets
// do not survive a round trip through that type.
void WriteAttributes(tiff::DirectoryWriter& w, const Attributes& a, bool withFactors) {
  w.Ascii(kTagDateTime, FormatDate(a.taken));
  w.Short(kTagFlash, {static_cast<uint16_t>(a.flash ? 1 : 0)});
  w.Long(kTagExposure, a.exposureMicroseconds);
  w.Short(kTagAperture, {a.apertureTenths});
  if (withFactors) w.Doubles(kTagWhiteBalance, SetsToDoubles(a.whiteBalance));
  // An empty name gets no entry, and the reader then keeps its default.
  if (!a.name.empty()) w.Ascii(kTagName, a.name);
}

// A region [offset, offset + bytes) given by two tags.
Status Region(const Reader& r, const std::vector<Entry>& dir, uint16_t offsetTag, uint16_t bytesTag,
              size_t& offset, size_t& bytes) {
  // Missing tags or a zero length mean Damaged, but a well-formed region that runs past the buffer
  // means Truncated: offset 1000 with 500 bytes in a 1200-byte file is reported as cut short. The
  // outputs are set on success alone.
  uint32_t o = 0, n = 0;
  if (Required(r, dir, offsetTag, o) != Status::Ok || Required(r, dir, bytesTag, n) != Status::Ok)
    return Status::Damaged;
  if (n == 0) return Status::Damaged;
  if (!r.Has(o, n)) return Status::Truncated;
  offset = o;
  bytes = n;
  return Status::Ok;
}

Status Dimensions(const Reader& r, const std::vector<Entry>& dir, int& width, int& height) {
  uint32_t w = 0, h = 0;
  if (Required(r, dir, kTagWidth, w) != Status::Ok || Required(r, dir, kTagHeight, h) != Status::Ok)
    return Status::Damaged;
  // Compared as unsigned before the casts below, so a huge LONG cannot turn into a negative int.
  if (w == 0 || h == 0 || w > uint32_t(imaging::kMaxDimension) || h > uint32_t(imaging::kMaxDimension))
    return Status::Damaged;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return Status::Ok;
}

// Copies raw top-down RGB rows of the given size out of the buffer.
Status CopyRaw(const uint8_t* data, size_t bytes, int width, int height, Image& out) {
  // Rows carry no padding, so the length must match exactly: an 80 x 60 thumbnail needs 14400
  // bytes. The cast makes the whole product a size_t calculation. Callers pass positive
  // dimensions.
  if (bytes != static_cast<size_t>(width) * height * 3) return Status::Damaged;
  out.width = width;
  out.height = height;
  out.rgb.assign(data, data + bytes);
  return Status::Ok;
}

// Compares the size in the JPEG stream with the one in the directory, so a Picture that parses has
// consistent dimensions. The pixels themselves are decoded later, by DecodeImage or Render.
Status CheckJpeg(const uint8_t* data, size_t bytes, int width, int height) {
  int w = 0, h = 0;
  if (imaging::ReadJpegSize(data, bytes, w, h) != imaging::Status::Ok) return Status::BadImage;
  return (w == width && h == height) ? Status::Ok : Status::BadImage;
}

// Used for Tamber and Brask, which describe the thumbnail with private tags. Parse101 does without
// it, because there the first directory's ordinary tags describe the thumbnail.
Status ReadThumbnail(const Reader& r, const std::vector<Entry>& dir, int wantW, int wantH, Image& out) {
  const Entry* size = tiff::Find(dir, kTagThumbSize);
  uint32_t w = 0, h = 0;
  if (size == nullptr || size->count != 2 || !tiff::GetUnsignedAt(r, *size, 0, w) ||
      !tiff::GetUnsignedAt(r, *size, 1, h))
    return Status::Damaged;
  // The size is fixed per camera type; a thumbnail of another size is refused, not scaled.
  if (w != uint32_t(wantW) || h != uint32_t(wantH)) return Status::Damaged;
  size_t offset = 0, bytes = 0;
  Status s = Region(r, dir, kTagThumbOffset, kTagThumbBytes, offset, bytes);
  if (s != Status::Ok) return s;
  // The thumbnail is copied and so outlives the input buffer, unlike the image data, which stays a
  // pointer into it.
  return CopyRaw(r.data() + offset, bytes, wantW, wantH, out);
}

// ---- Type 104 ----

Status Parse104(const Reader& r, Picture& out) {
  uint32_t dirOffset = 0;
  // The result can be ignored: Recognise has made sure that at least 16 bytes are there.
  r.U32(4, dirOffset);
  std::vector<Entry> dir;
  DirResult d = tiff::ReadDirectory(r, dirOffset, kMaxEntries, dir);
  if (d != DirResult::Ok) return FromDir(d);
  // Everything is collected in a local Picture and moved to out at the very end, so a failure
  // leaves the caller's object untouched.
  Picture p;
  p.cameraType = kCameraTamber;
  Status s = Dimensions(r, dir, p.width, p.height);
  if (s != Status::Ok) return s;
  uint32_t compression = 0, quality = 0;
  if (Required(r, dir, kTagCompression, compression) != Status::Ok ||
      Required(r, dir, kTagQuality, quality) != Status::Ok)
    return Status::Damaged;
  // Compression and quality must agree: quality 0 goes with raw data, 1 to 3 with JPEG. WriteImpl
  // derives both from the same quality value.
  if (compression == kCompressionNone) {
    if (quality != 0) return Status::Damaged;
    p.coding = ImageCoding::Raw;
  } else if (compression == kCompressionJpeg) {
    if (quality < 1 || quality > 3) return Status::Damaged;
    p.coding = ImageCoding::Jpeg;
  } else {
    return Status::Damaged;
  }
  s = ReadAttributes(r, dir, p.attributes);
  if (s != Status::Ok) return s;
  p.attributes.quality = static_cast<int>(quality);
  s = ReadThumbnail(r, dir, kThumbWidth, kThumbHeight, p.thumbnail);
  if (s != Status::Ok) return s;
  size_t offset = 0, bytes = 0;
  s = Region(r, dir, kTagStripOffset, kTagStripBytes, offset, bytes);
  if (s != Status::Ok) return s;
  // Points into the caller's file buffer without copying, so that buffer must outlive the Picture.
  // The same holds for Parse100 and Parse101.
  p.imageData = r.data() + offset;
  p.imageSize = bytes;
  if (p.coding == ImageCoding::Raw) {
    // Checked here although DecodeImage checks it again, so that a wrong length is found at parse
    // time.
    if (bytes != static_cast<size_t>(p.width) * p.height * 3) return Status::Damaged;
  } else {
    s = CheckJpeg(p.imageData, bytes, p.width, p.height);
    if (s != Status::Ok) return s;
  }
  out = std::move(p);
  return Status::Ok;
}

// ---- Types 100 and 101 ----

Status ReadMake(const Reader& r, const std::vector<Entry>& dir, int& type) {
  // A missing Make is Foreign, not Damaged, because an ordinary big-endian TIFF from elsewhere has
  // the same header. The comparison is exact, including case.
  const Entry* e = tiff::Find(dir, kTagMake);
  std::string make;
  if (e == nullptr || !tiff::GetAscii(r, *e, make)) return Status::Foreign;
  if (make == "Brask") type = kCameraBrask;
  else if (make == "Wendle") type = kCameraWendle;
  else return Status::Foreign;  // a TIFF from some other maker
  return Status::Ok;
}

// Quality and image start both come from the two-byte marker at the head of the strip, which
// belongs to the stored length but not to the JPEG stream.
Status Parse100(const Reader& r, const std::vector<Entry>& dir, Picture& out) {
  Picture p;
  p.cameraType = kCameraBrask;
  Status s = Dimensions(r, dir, p.width, p.height);
  if (s != Status::Ok) return s;
  uint32_t compression = 0;
  if (Required(r, dir, kTagCompression, compression) != Status::Ok || compression != kCompressionJpeg)
    return Status::Damaged;
  s = ReadAttributes(r, dir, p.attributes);
  if (s != Status::Ok) return s;
  s = ReadThumbnail(r, dir, kOlderThumbWidth, kOlderThumbHeight, p.thumbnail);
  if (s != Status::Ok) return s;
  size_t offset = 0, bytes = 0;
  s = Region(r, dir, kTagStripOffset, kTagStripBytes, offset, bytes);
  if (s != Status::Ok) return s;
  // Leaves room for the marker and at least two bytes of stream, so the comparisons and the
  // subtraction below stay in range.
  if (bytes < 4) return Status::Damaged;
  const uint8_t* data = r.data() + offset;
  if (std::memcmp(data, kBraskFine, 2) == 0) p.attributes.quality = 0;
  else if (std::memcmp(data, kBraskEconomy, 2) == 0) p.attributes.quality = 1;
  else return Status::Damaged;
  p.coding = ImageCoding::Jpeg;
  // A strip length of 5002 thus yields a stream of 5000 bytes starting two bytes later.
  p.imageData = data + 2;
  p.imageSize = bytes - 2;
  s = CheckJpeg(p.imageData, p.imageSize, p.width, p.height);
  if (s != Status::Ok) return s;
  out = std::move(p);
  return Status::Ok;
}

// Reads two directories: the first for the thumbnail, attributes and quality, the second for the
// picture. The same tags 256, 257, 273 and 279 occur in both with different meanings, so each
// lookup must use the right one of dir and sub.
Status Parse101(const Reader& r, const std::vector<Entry>& dir, Picture& out) {
  Picture p;
  p.cameraType = kCameraWendle;
  uint32_t tw = 0, th = 0, quality = 0;
  if (Required(r, dir, kTagWidth, tw) != Status::Ok || Required(r, dir, kTagHeight, th) != Status::Ok ||
      tw != uint32_t(kOlderThumbWidth) || th != uint32_t(kOlderThumbHeight))
    return Status::Damaged;
  if (Required(r, dir, kTagQuality, quality) != Status::Ok || quality > 2) return Status::Damaged;
  Status s = ReadAttributes(r, dir, p.attributes);
  if (s != Status::Ok) return s;
  p.attributes.quality = static_cast<int>(quality);
  size_t offset = 0, bytes = 0;
  // In the first directory these tags locate the thumbnail, not the picture.
  s = Region(r, dir, kTagStripOffset, kTagStripBytes, offset, bytes);
  if (s != Status::Ok) return s;
  s = CopyRaw(r.data() + offset, bytes, kOlderThumbWidth, kOlderThumbHeight, p.thumbnail);
  if (s != Status::Ok) return s;
  uint32_t subOffset = 0;
  if (Required(r, dir, kTagSubDirectory, subOffset) != Status::Ok) return Status::Damaged;
  std::vector<Entry> sub;
  // The sub-directory offset comes from the file; ReadDirectory reports one that cannot be read,
  // and FromDir translates the result.
  DirResult d = tiff::ReadDirectory(r, subOffset, kMaxEntries, sub);
  if (d != DirResult::Ok) return FromDir(d);
  s = Dimensions(r, sub, p.width, p.height);
  if (s != Status::Ok) return s;
  uint32_t compression = 0;
  if (Required(r, sub, kTagCompression, compression) != Status::Ok || compression != kCompressionJpeg)
    return Status::Damaged;
  // Reuses offset and bytes, which is fine because the thumbnail has already been copied.
  s = Region(r, sub, kTagStripOffset, kTagStripBytes, offset, bytes);
  if (s != Status::Ok) return s;
  p.coding = ImageCoding::Jpeg;
  p.imageData = r.data() + offset;
  p.imageSize = bytes;
  s = CheckJpeg(p.imageData, bytes, p.width, p.height);
  if (s != Status::Ok) return s;
  out = std::move(p);
  return Status::Ok;
}

// Recognises the file; for the older types also returns the first directory.
Status Recognise(const uint8_t* data, size_t size, int& type, std::vector<Entry>* dirOut) {
  if (data == nullptr || size == 0) return Status::Foreign;
  // Too short for the directory offset. A buffer that starts like one of our headers is called
  // Truncated, so a partly received file is told apart from a foreign one.
  if (size < 8) return IsHeaderPrefix(data, size) ? Status::Truncated : Status::Foreign;
  if (IsLittleHeader(data)) {
    // With 8 to 15 bytes, as much of "ZPTF" as is present is compared: 10 bytes must show "ZP",
    // while 8 bytes compare nothing and count as truncated.
    if (size < 16) return std::memcmp(data + 8, kMagic104, size - 8 < 4 ? size - 8 : 4) == 0
                              ? Status::Truncated
                              : Status::Foreign;
    if (std::memcmp(data + 8, kMagic104, 4) != 0) return Status::Foreign;
    Reader r(data, size, true);
    uint16_t camera = 0, version = 0;
    r.U16(12, camera);
    r.U16(14, version);
    // The version is tested before the camera type, so a file with both unknown is reported as
    // Damaged, not UnknownCamera.
    if (version != kVersion104) return Status::Damaged;
    if (camera != kCameraTamber) return Status::UnknownCamera;
    type = kCameraTamber;
    return Status::Ok;
  }
  // Both older types share this header and differ in the Make entry alone, so the directory has to
  // be read before the type is known.
  if (IsBigHeader(data)) {
    Reader r(data, size, false);
    uint32_t dirOffset = 0;
    r.U32(4, dirOffset);
    std::vector<Entry> dir;
    DirResult d = tiff::ReadDirectory(r, dirOffset, kMaxEntries, dir);
    if (d != DirResult::Ok) return FromDir(d);
    Status s = ReadMake(r, dir, type);
    // Hands the directory over so that Parse need not read it a second time. ReadCameraType passes
    // null because it needs the type alone.
    if (s == Status::Ok && dirOut) *dirOut = std::move(dir);
    return s;
  }
  return Status::Foreign;
}

}  // namespace

// Returns string literals, which the caller must not free. The switch has no default, so compilers
// can warn about a missing enumerator; the last return covers values outside the enum.
const char* StatusName(Status status) {
  switch (status) {
    case Status::Ok: return "ok";
    case Status::Foreign: return "not a ZPT file";
    case Status::Truncated: return "ZPT file is truncated";
    case Status::Damaged: return "ZPT file is damaged";
    case Status::UnknownCamera: return "ZPT file of an unknown camera type";
    case Status::BadImage: return "image data of the ZPT file cannot be decoded";
    case Status::InvalidArgument: return "invalid argument";
    case Status::OutOfMemory: return "out of memory";
  }
  return "unknown status";
}

// Green stays at 1.0 in each set and the other channels shift around it: tungsten lowers red to
// 0.70 and raises blue to 1.60. Parse does not use these for files without factors; those get
// NeutralSets.
imaging::WhiteBalanceSets DefaultWhiteBalanceSets() {
  imaging::WhiteBalanceSets s;
  s.asShot = {1.0, 1.0, 1.0};
  s.daylight = {1.0, 1.0, 1.0};
  s.tungsten = {0.70, 1.0, 1.60};
  s.fluorescent = {1.10, 1.0, 1.25};
  return s;
}

// Sets type on Ok alone. For a Tamber file Ok rests on the 16 header bytes, so Parse may still
// fail on the same data. The older types need their directory read, which allocates memory.
Status ReadCameraType(const uint8_t* data, size_t size, int& type) {
  try {
    int t = 0;
    Status s = Recognise(data, size, t, nullptr);
    if (s == Status::Ok) type = t;
    return s;
  } catch (const std::bad_alloc&) {
    return Status::OutOfMemory;
  }
}

Status Parse(const uint8_t* data, size_t size, Picture& out) {
  try {
    int type = 0;
    std::vector<Entry> dir;
    Status s = Recognise(data, size, type, &dir);
    if (s != Status::Ok) return s;
    // Recognise leaves dir empty for this type, so Parse104 reads the directory itself.
    if (type == kCameraTamber) return Parse104(Reader(data, size, true), out);
    Reader r(data, size, false);
    // After Ok from Recognise and the Tamber case above, Brask and Wendle are the remaining types.
    return type == kCameraBrask ? Parse100(r, dir, out) : Parse101(r, dir, out);
  } catch (const std::bad_alloc&) {
    return Status::OutOfMemory;
  }
}

// Reads through picture.imageData, so the file buffer given to Parse must still exist. On failure
// out is unchanged.
Status DecodeImage(const Picture& picture, Image& out) {
  // Rejecting sizes of zero or less here keeps CopyRaw from converting a negative int to a huge
  // size_t.
  if (picture.imageData == nullptr || picture.imageSize == 0 || picture.width <= 0 || picture.height <= 0)
    return Status::InvalidArgument;
  try {
    if (picture.coding == ImageCoding::Raw) {
      Image img;
      Status s = CopyRaw(picture.imageData, picture.imageSize, picture.width, picture.height, img);
      if (s != Status::Ok) return Status::BadImage;
      out = std::move(img);
      return Status::Ok;
    }
    Image img;
    const imaging::Status s = imaging::DecodeJpeg(picture.imageData, picture.imageSize, img);
    if (s == imaging::Status::OutOfMemory) return Status::OutOfMemory;
    // The decoded size is compared again, since a Picture can be filled in by a caller without
    // going through Parse.
    if (s != imaging::Status::Ok || img.width != picture.width || img.height != picture.height)
      return Status::BadImage;
    out = std::move(img);
    return Status::Ok;
  } catch (const std::bad_alloc&) {
    return Status::OutOfMemory;
  }
}

// Raw pictures are decoded whole and then processed, while JPEG ones go to a single call that does
// both. Errors are translated to imaging::Status, so a bad raw picture is also reported as
// BadJpeg.
imaging::Status Render(const Picture& picture, const imaging::Processing& p, int windowWidth, int windowHeight,
                       uint8_t* out, size_t outSize, size_t rowBytes, imaging::ProcessResult* result) {
  if (picture.imageData == nullptr || picture.imageSize == 0) return imaging::Status::InvalidArgument;
  const WhiteBalanceSets& sets = picture.attributes.whiteBalance;
  if (picture.coding == ImageCoding::Jpeg) {
    // DecodeJpegAndProcess is not told the picture's dimensions, so a mismatch has to be caught
    // before the call.
    int w = 0, h = 0;
    if (imaging::ReadJpegSize(picture.imageData, picture.imageSize, w, h) != imaging::Status::Ok ||
        w != picture.width || h != picture.height)
      return imaging::Status::BadJpeg;
    return imaging::DecodeJpegAndProcess(picture.imageData, picture.imageSize, sets, p, windowWidth, windowHeight,
                                         out, outSize, rowBytes, result);
  }
  Image image;
  const Status s = DecodeImage(picture, image);
  if (s == Status::OutOfMemory) return imaging::Status::OutOfMemory;
  if (s != Status::Ok) return imaging::Status::BadJpeg;
  return imaging::Process(image, sets, p, windowWidth, windowHeight, out, outSize, rowBytes, result);
}

namespace {

// Maps the camera's quality step to the encoder's setting, where a higher step means stronger
// compression: Tamber 1, 2, 3 become 95, 85, 70. Tamber 0 is raw and does not get here. The
// default case is Brask, since ValidateRequest refuses unknown types.
int JpegQuality(int cameraType, int quality) {
  switch (cameraType) {
    case kCameraTamber: return quality == 1 ? 95 : quality == 2 ? 85 : 70;
    case kCameraWendle: return quality == 0 ? 90 : quality == 1 ? 80 : 65;
    default: return quality == 0 ? 90 : 60;
  }
}

// Runs before anything is built, so WriteImpl can rely on its checks. Also returns the thumbnail
// size that the camera type requires.
Status ValidateRequest(const WriteRequest& q, int& thumbW, int& thumbH) {
  const Image* img = q.image;
  if (img == nullptr || !img->IsValid() || img->width < 16 || img->height < 16 ||
      img->width > imaging::kMaxDimension || img->height > imaging::kMaxDimension)
    return Status::InvalidArgument;
  const Attributes& a = q.attributes;
  int maxQuality = 0;
  switch (q.cameraType) {
    case kCameraTamber: maxQuality = 3; break;
    case kCameraWendle: maxQuality = 2; break;
    case kCameraBrask: maxQuality = 1; break;
    default: return Status::InvalidArgument;
  }
  if (a.quality < 0 || a.quality > maxQuality) return Status::InvalidArgument;
  if (!ValidDate(a.taken) || !ValidSets(a.whiteBalance)) return Status::InvalidArgument;
  // ASCII values are read up to the first NUL, so an embedded one would cut the name short on
  // reading back.
  if (a.name.size() > kMaxName || a.name.find('\0') != std::string::npos) return Status::InvalidArgument;
  thumbW = q.cameraType == kCameraTamber ? kThumbWidth : kOlderThumbWidth;
  thumbH = q.cameraType == kCameraTamber ? kThumbHeight : kOlderThumbHeight;
  // A supplied thumbnail must already have the exact size; without one, WriteImpl makes it from
  // the picture.
  if (q.thumbnail && (!q.thumbnail->IsValid() || q.thumbnail->width != thumbW || q.thumbnail->height != thumbH))
    return Status::InvalidArgument;
  return Status::Ok;
}

void Append(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// Pixel data is prepared first, because the directories store its length. Each layout then writes
// its directories with zero offsets, appends the data and patches the offsets in. The file grows
// in a local vector, so out is unchanged on failure.
Status WriteImpl(const WriteRequest& q, std::vector<uint8_t>& out) {
  int thumbW = 0, thumbH = 0;
  Status s = ValidateRequest(q, thumbW, thumbH);
  if (s != Status::Ok) return s;
  const Image& img = *q.image;
  Image thumb;
  if (q.thumbnail) {
    thumb = *q.thumbnail;
  } else if (imaging::Resize(img, thumbW, thumbH, thumb) != imaging::Status::Ok) {
    return Status::OutOfMemory;
  }
  const bool raw = q.cameraType == kCameraTamber && q.attributes.quality == 0;
  std::vector<uint8_t> image;
  if (raw) {
    image = img.rgb;
  } else {
    const imaging::Status js = imaging::EncodeJpeg(img, JpegQuality(q.cameraType, q.attributes.quality), image);
    if (js != imaging::Status::Ok) return js == imaging::Status::OutOfMemory ? Status::OutOfMemory : Status::InvalidArgument;
  }
  // Used by the two older layouts, which store dimensions as SHORT. These casts keep the value as
  // long as kMaxDimension does not exceed 65535.
  const auto w = static_cast<uint16_t>(img.width), h = static_cast<uint16_t>(img.height);
  std::vector<uint8_t> file;

  if (q.cameraType == kCameraTamber) {
    const bool le = true;
    file = {'I', 'I', 42, 0};
    // The header fills exactly 16 bytes (4 + 4 + 4 + 2 + 2), so the directory lands at this offset
    // without padding. Adding a header field would require changing the number.
    tiff::Put32(file, 16, le);
    file.insert(file.end(), kMagic104, kMagic104 + 4);
    tiff::Put16(file, kCameraTamber, le);
    tiff::Put16(file, kVersion104, le);
    tiff::DirectoryWriter dir(le);
    dir.Long(kTagWidth, img.width);
    dir.Long(kTagHeight, img.height);
    dir.Short(kTagCompression, {raw ? kCompressionNone : kCompressionJpeg});
    dir.Short(kTagSamples, {3});
    // Zero until patched below, because the position depends on the size of the directory and the
    // thumbnail.
    dir.Long(kTagStripOffset, 0);
    dir.Long(kTagStripBytes, static_cast<uint32_t>(image.size()));
    dir.Long(kTagThumbOffset, 0);
    dir.Short(kTagThumbSize, {uint16_t(thumbW), uint16_t(thumbH)});
    dir.Long(kTagThumbBytes, static_cast<uint32_t>(thumb.rgb.size()));
    dir.Short(kTagQuality, {uint16_t(q.attributes.quality)});
    WriteAttributes(dir, q.attributes, true);
    // Must come before ValueField, which gives positions valid after WriteTo.
    dir.WriteTo(file);
    // The current file size is where the next block starts, so each patch must precede its Append.
    // If the directory ends at 500, the thumbnail gets 500 and, 14400 bytes later, the image gets
    // 14900.
    tiff::Patch32(file, dir.ValueField(kTagThumbOffset), static_cast<uint32_t>(file.size()), le);
    Append(file, thumb.rgb);
    tiff::Patch32(file, dir.ValueField(kTagStripOffset), static_cast<uint32_t>(file.size()), le);
    Append(file, image);
  } else if (q.cameraType == kCameraBrask) {
    const bool le = false;
    file = {'M', 'M', 0, 42};
    tiff::Put32(file, 8, le);
    tiff::DirectoryWriter dir(le);
    dir.Short(kTagWidth, {w});
    dir.Short(kTagHeight, {h});
    dir.Short(kTagCompression, {kCompressionJpeg});
    dir.Ascii(kTagMake, "Brask");
    dir.Long(kTagStripOffset, kBraskImageOffset);
    // Counts the two marker bytes, which Parse100 subtracts again.
    dir.Long(kTagStripBytes, static_cast<uint32_t>(image.size() + 2));
    dir.Long(kTagThumbOffset, 0);
    dir.Short(kTagThumbSize, {uint16_t(thumbW), uint16_t(thumbH)});
    dir.Long(kTagThumbBytes, static_cast<uint32_t>(thumb.rgb.size()));
    // Quality is expressed by the marker below, and the white balance factors are left out.
    WriteAttributes(dir, q.attributes, false);
    dir.WriteTo(file);
    // Must precede the resize, which would otherwise cut off the end of a longer directory. There
    // are at most 14 entries of 12 bytes here, plus a few short strings, but added tags could use
    // up the room.
    if (file.size() > kBraskImageOffset) return Status::InvalidArgument;
    file.resize(kBraskImageOffset, 0);
    const uint8_t* marker = q.attributes.quality == 0 ? kBraskFine : kBraskEconomy;
    file.insert(file.end(), marker, marker + 2);
    Append(file, image);
    // Puts the thumbnail at an even offset: a 5001-byte stream ends at 1152 + 2 + 5001 = 6155, so
    // one zero byte moves the thumbnail to 6156. The strip length does not include that byte.
    if (file.size() % 2) file.push_back(0);
    tiff::Patch32(file, dir.ValueField(kTagThumbOffset), static_cast<uint32_t>(file.size()), le);
    Append(file, thumb.rgb);
  } else {
    const bool le = false;
    file = {'M', 'M', 0, 42};
    tiff::Put32(file, 8, le);
    tiff::DirectoryWriter dir(le);
    dir.Long(kTagSubfileType, 1);  // the first image is the reduced one
    dir.Short(kTagWidth, {uint16_t(thumbW)});
    dir.Short(kTagHeight, {uint16_t(thumbH)});
    dir.Short(kTagCompression, {kCompressionNone});
    dir.Short(kTagPhotometric, {2});
    dir.Ascii(kTagMake, "Wendle");
    dir.Long(kTagStripOffset, 0);
    dir.Short(kTagSamples, {3});
    dir.Long(kTagStripBytes, static_cast<uint32_t>(thumb.rgb.size()));
    // Patched once the second directory has been placed.
    dir.Long(kTagSubDirectory, 0);
    dir.Short(kTagQuality, {uint16_t(q.attributes.quality)});
    WriteAttributes(dir, q.attributes, true);
    dir.WriteTo(file);
    tiff::DirectoryWriter sub(le);
    sub.Long(kTagSubfileType, 0);
    sub.Short(kTagWidth, {w});
    sub.Short(kTagHeight, {h});
    sub.Short(kTagCompression, {kCompressionJpeg});
    sub.Short(kTagPhotometric, {6});
    sub.Long(kTagStripOffset, 0);
    sub.Short(kTagSamples, {3});
    sub.Long(kTagStripBytes, static_cast<uint32_t>(image.size()));
    // Uses the returned offset, not the file size before the call, because WriteTo may insert a
    // padding byte first.
    const size_t subAt = sub.WriteTo(file);
    tiff::Patch32(file, dir.ValueField(kTagSubDirectory), static_cast<uint32_t>(subAt), le);
    // The resulting order is first directory, sub-directory, thumbnail, picture. dir locates the
    // thumbnail and sub the picture, so the two tag 273 fields must not be swapped.
    tiff::Patch32(file, dir.ValueField(kTagStripOffset), static_cast<uint32_t>(file.size()), le);
    Append(file, thumb.rgb);
    tiff::Patch32(file, sub.ValueField(kTagStripOffset), static_cast<uint32_t>(file.size()), le);
    Append(file, image);
  }
  out = std::move(file);
  return Status::Ok;
}

}  // namespace

// Turns a failed allocation anywhere in WriteImpl into a status, so that exception does not reach
// the caller.
Status Write(const WriteRequest& request, std::vector<uint8_t>& out) {
  try {
    return WriteImpl(request, out);
  } catch (const std::bad_alloc&) {
    return Status::OutOfMemory;
  }
}

// Returns 0 for fine or 1 for economy and has no error result: null, damaged or unmarked data
// still gets an answer, from the file size if need be.
int ClassifyOlder(const uint8_t* data, size_t size) {
  // The acquire library's walk: big-endian until an entry of tag 256 with
  // value 0 switches to little-endian; SHORT values read big-endian sit in
  // the upper half of the value field.
  size_t strip = kBraskImageOffset;
  if (data != nullptr && size >= 8) {
    bool little = false;
    // Both helpers capture little by reference and build a Reader per call, so a switch of byte
    // order in mid-walk affects the reads that follow.
    auto u16 = [&](size_t at, uint16_t& v) { return Reader(data, size, little).U16(at, v); };
    auto u32 = [&](size_t at, uint32_t& v) { return Reader(data, size, little).U32(at, v); };
    uint32_t dir = 0;
    u32(4, dir);
    uint16_t count = 0;
    if (u16(dir, count)) {
      for (size_t i = 0; i < count; ++i) {
        // Skips the two-byte count, then 12 bytes per entry: a directory at 8 has its entries at
        // 10, 22, 34 and so on.
        const size_t at = size_t(dir) + 2 + i * 12;
        uint16_t tag = 0, type = 0;
        uint32_t value = 0;
        if (!u16(at, tag) || !u16(at + 2, type) || !u32(at + 8, value)) break;
        // A big-endian SHORT of 96 is stored as 00 60 00 00 and reads as 0x00600000; the shift
        // brings back 96. In little-endian order the value is already in the low half.
        if (type == tiff::kShort && !little) value >>= 16;
        if (tag == kTagWidth && value == 0) little = true;
        // Other tags are passed over. Brask files as written here have no tag 330, so the walk
        // ends with strip still at 1152, right on the marker.
        if (tag != kTagSubDirectory) continue;
        uint16_t subCount = 0;
        if (!u16(value, subCount)) break;
        for (size_t j = 0; j < subCount; ++j) {
          const size_t sat = size_t(value) + 2 + j * 12;
          uint16_t stag = 0, stype = 0;
          uint32_t svalue = 0;
          if (!u16(sat, stag) || !u16(sat + 2, stype) || !u32(sat + 8, svalue)) break;
          if (stype == tiff::kShort && !little) svalue >>= 16;
          if (stag == kTagStripOffset) {
            strip = svalue;
            break;
          }
        }
        // Stops after the first sub-directory, whether or not it held a strip offset.
        break;
      }
    }
  }
  // An offset that leaves no room for two bytes is replaced by the fixed one, which may itself lie
  // past the end of a short file; hence the second check below.
  if (data == nullptr || strip > size || size - strip < 2) strip = kBraskImageOffset;
  if (data != nullptr && strip <= size && size - strip >= 2) {
    if (data[strip] == kBraskFine[0] && data[strip + 1] == kBraskFine[1]) return 0;
    if (data[strip] == kBraskEconomy[0] && data[strip + 1] == kBraskEconomy[1]) return 1;
  }
  // No marker was found, as with Wendle files, whose strip starts directly with the JPEG stream.
  // The size decides: 59999 bytes gives 1, 60000 gives 0.
  return size < 60000 ? 1 : 0;
}

}  // namespace norrik::zpt
