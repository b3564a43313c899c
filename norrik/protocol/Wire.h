// The camera protocol's commands and the byte layouts of their payloads.
// Every exchange is one request from the driver and one reply from the camera
// with the same sequence number. All integers are little-endian.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace norrik::proto {

enum Command : uint8_t {
  kHello = 0x01,          // u32 wanted bit/s, u16 protocol version[, u32 capabilities] -> HelloReply
  kBye = 0x02,            // -> empty; the camera drops back to 9600 bit/s
  kPing = 0x03,           // -> empty
  kGetStatus = 0x10,      // -> 48-byte + 60-byte status records
  kGetConfig = 0x11,      // -> ConfigPayload
  kSetConfig = 0x12,      // ConfigPayload -> empty
  kSetActiveAlbum = 0x20, // i16 album (0 none, 1-8 an available name) -> empty
  kGetAvailable = 0x21,   // -> 8 x 15 bytes of names
  kSetAvailable = 0x22,   // 8 x 15 bytes -> empty
  kGetAlbums = 0x23,      // u8 memory -> u16 count, (count + 1) x 20-byte entries
  kGetNames = 0x24,       // u8 memory, i16 album -> u16 count, count x 15 bytes
  kGetInfo = 0x30,        // PictureAddress, u8 thumbnail -> PictureRecord
  kReadData = 0x31,       // ReadRequest -> a burst of pieces: u32 offset, bytes
  kPack = 0x32,           // PictureAddress, u32 ZPT size -> u32 packed size (0: it travels as it is)
  kDelete = 0x40,         // PictureAddress -> empty
  kTake = 0x41,           // u8 card -> PictureRecord of the new picture
};

constexpr uint16_t kProtocolVersion = 1;

// What each end can do beyond the first protocol, agreed at hello: the driver
// offers its bits after the protocol version, and a camera that knows them
// answers with its own after the identity. A hello without them, or a reply
// without them, agrees on none, and both ends then talk as before.
enum Capability : uint32_t {
  kCapJpegThumbnails = 0x01,  // picture information can carry the thumbnail as a baseline JPEG stream
  kCapPackedPictures = 0x02,  // an uncompressed picture can travel packed (kPack, ReadRequest::kPacked)
  kCapKeepAlive = 0x04,       // the camera says it is still working (kBusy frames) instead of going quiet
};
constexpr uint32_t kAllCapabilities = kCapJpegThumbnails | kCapPackedPictures | kCapKeepAlive;
constexpr uint32_t kOpeningSpeed = 9600;  // every session starts here, then changes speed

bool IsValidSpeed(uint32_t bitsPerSecond);  // 9600, 19200, 38400, 57600, 115200, 230400

class ByteWriter {
 public:
  void U8(uint8_t v) { bytes.push_back(v); }
  void U16(uint16_t v) { U8(v & 0xFF); U8(v >> 8); }
  void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
  void U32(uint32_t v) { U16(v & 0xFFFF); U16(v >> 16); }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void F64(double v) { uint64_t b; std::memcpy(&b, &v, 8); U32(b & 0xFFFFFFFFu); U32(b >> 32); }
  void Bytes(const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    bytes.insert(bytes.end(), b, b + n);
  }
  // A fixed field of n bytes, NUL-padded; the text is cut to n - 1 characters.
  void Text(const std::string& s, size_t n) {
    for (size_t i = 0; i < n; ++i) U8(i + 1 < n && i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
  }
  std::vector<uint8_t> bytes;
};

// Reads a payload; any read past the end marks it bad and yields zeros.
class ByteReader {
 public:
  ByteReader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
  explicit ByteReader(const std::vector<uint8_t>& v) : p_(v.data()), n_(v.size()) {}
  uint8_t U8() { return Take(1) ? p_[at_ - 1] : 0; }
  uint16_t U16() { uint16_t lo = U8(); return static_cast<uint16_t>(lo | (U8() << 8)); }
  int16_t I16() { return static_cast<int16_t>(U16()); }
  uint32_t U32() { uint32_t lo = U16(); return lo | (static_cast<uint32_t>(U16()) << 16); }
  int32_t I32() { return static_cast<int32_t>(U32()); }
  double F64() { uint64_t lo = U32(); uint64_t b = lo | (static_cast<uint64_t>(U32()) << 32); double v; std::memcpy(&v, &b, 8); return v; }
  bool Bytes(void* out, size_t n) {
    if (!Take(n)) { std::memset(out, 0, n); return false; }
    std::memcpy(out, p_ + at_ - n, n);
    return true;
  }
  // A fixed NUL-padded field of n bytes.
  std::string Text(size_t n) {
    std::string s;
    if (!Take(n)) return s;
    const char* c = reinterpret_cast<const char*>(p_ + at_ - n);
    for (size_t i = 0; i < n && c[i]; ++i) s.push_back(c[i]);
    return s;
  }
  const uint8_t* Rest(size_t& n) const { n = n_ - at_; return p_ + at_; }
  bool ok() const { return ok_; }
  bool atEnd() const { return at_ == n_; }

 private:
  bool Take(size_t n) {
    if (!ok_ || n > n_ - at_) { ok_ = false; return false; }
    at_ += n;
    return true;
  }
  const uint8_t* p_;
  size_t n_;
  size_t at_ = 0;
  bool ok_ = true;
};

struct HelloReply {
  uint32_t speed = 0;
  uint16_t model = 0;
  uint16_t firmware = 0;
  uint16_t maxPayload = 0;
  std::string identity;  // up to 32 characters
  bool hasCapabilities = false;  // the reply carried the capability word
  uint32_t capabilities = 0;
};
std::vector<uint8_t> EncodeHelloReply(const HelloReply& r);
bool DecodeHelloReply(const std::vector<uint8_t>& p, HelloReply& r);

// Camera settings as they travel: the 52-byte configuration, the clock
// (nine 16-bit words), the 33-byte user name; parts marks which are meant.
struct ConfigPayload {
  enum : uint8_t { kClock = 1, kSettings = 2 };
  uint8_t parts = kClock | kSettings;
  uint8_t settings[52] = {};
  int16_t clock[9] = {};
  char userName[33] = {};
};
std::vector<uint8_t> EncodeConfig(const ConfigPayload& c);
bool DecodeConfig(const std::vector<uint8_t>& p, ConfigPayload& c);

struct PictureAddress {
  uint8_t memory = 0;
  int16_t album = 0;    // -1: across all albums of the memory
  int16_t picture = 0;  // from 1
};
void EncodeAddress(ByteWriter& w, const PictureAddress& a);
PictureAddress DecodeAddress(ByteReader& r);

// A burst request for parts of a picture's bytes: its ZPT data or its
// thumbnail's pixels, one range or several (what an earlier burst lost, and the
// next new part). total is the size the driver was told; a picture that changed
// since is refused. The camera answers with pieces of at most piece bytes, range
// after range.
struct ReadRequest {
  // kPacked: the picture's packed ZPT data, of the size kPack answered.
  enum : uint8_t { kNative = 0, kThumbnail = 1, kPacked = 2 };
  static constexpr size_t kMaxRanges = 16;
  struct Range {
    uint32_t offset = 0, length = 0;
  };
  PictureAddress address;
  uint8_t part = kNative;
  uint32_t total = 0;
  uint16_t piece = 0;
  std::vector<Range> ranges;
  uint64_t Bytes() const {
    uint64_t n = 0;
    for (const Range& r : ranges) n += r.length;
    return n;
  }
};
std::vector<uint8_t> EncodeReadRequest(const ReadRequest& r);
bool DecodeReadRequest(const std::vector<uint8_t>& p, ReadRequest& r);

// What the camera tells about one picture.
struct PictureRecord {
  uint8_t memory = 0;
  int16_t album = 0;          // the album that holds it (0 none)
  int16_t number = 0;         // its number within that album
  int16_t globalNumber = 0;   // its number across the memory's albums
  uint32_t nativeSize = 0;    // bytes of its ZPT data
  int32_t cameraType = 104;
  int32_t width = 0, height = 0;
  int16_t taken[6] = {};      // second, minute, hour, day, month 1-12, year in full
  uint8_t extended[168] = {}; // an ExtendedInfo record
  uint16_t thumbWidth = 0, thumbHeight = 0;
  std::vector<uint8_t> thumbnail;  // top-down RGB rows, when asked for
  std::vector<uint8_t> thumbnailJpeg;  // the thumbnail as a JPEG stream, when asked for (kThumbJpeg)
};
// The thumbnail byte of a picture information request.
enum : uint8_t { kThumbNone = 0, kThumbPixels = 1, kThumbJpeg = 2 };
std::vector<uint8_t> EncodePictureRecord(const PictureRecord& r);
bool DecodePictureRecord(const std::vector<uint8_t>& p, PictureRecord& r);

// The reply of kError: a driver status code.
std::vector<uint8_t> EncodeError(int16_t code);
int16_t DecodeError(const std::vector<uint8_t>& p);

}  // namespace norrik::proto
