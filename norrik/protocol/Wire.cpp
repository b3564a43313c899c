// Payload encoders and decoders of the camera protocol.
#include "Wire.h"

namespace norrik::proto {

bool IsValidSpeed(uint32_t bps) {
  switch (bps) {
    case 9600: case 19200: case 38400: case 57600: case 115200: case 230400: return true;
    default: return false;
  }
}

std::vector<uint8_t> EncodeHelloReply(const HelloReply& r) {
  ByteWriter w;
  w.U32(r.speed);
  w.U16(r.model);
  w.U16(r.firmware);
  w.U16(r.maxPayload);
  w.Text(r.identity, 33);
  if (r.hasCapabilities) w.U32(r.capabilities);
  return w.bytes;
}

bool DecodeHelloReply(const std::vector<uint8_t>& p, HelloReply& r) {
  ByteReader b(p);
  r.speed = b.U32();
  r.model = b.U16();
  r.firmware = b.U16();
  r.maxPayload = b.U16();
  r.identity = b.Text(33);
  if (!b.ok()) return false;
  size_t rest = 0;
  b.Rest(rest);
  r.hasCapabilities = rest >= 4;
  r.capabilities = r.hasCapabilities ? b.U32() : 0;
  return b.ok();
}

std::vector<uint8_t> EncodeConfig(const ConfigPayload& c) {
  ByteWriter w;
  w.U8(c.parts);
  w.Bytes(c.settings, sizeof c.settings);
  for (int16_t v : c.clock) w.I16(v);
  w.Bytes(c.userName, sizeof c.userName);
  return w.bytes;
}

bool DecodeConfig(const std::vector<uint8_t>& p, ConfigPayload& c) {
  ByteReader b(p);
  c.parts = b.U8();
  b.Bytes(c.settings, sizeof c.settings);
  for (int16_t& v : c.clock) v = b.I16();
  b.Bytes(c.userName, sizeof c.userName);
  c.userName[sizeof c.userName - 1] = 0;
  return b.ok() && b.atEnd();
}

void EncodeAddress(ByteWriter& w, const PictureAddress& a) {
  w.U8(a.memory);
  w.I16(a.album);
  w.I16(a.picture);
}

PictureAddress DecodeAddress(ByteReader& r) {
  PictureAddress a;
  a.memory = r.U8();
  a.album = r.I16();
  a.picture = r.I16();
  return a;
}

std::vector<uint8_t> EncodeReadRequest(const ReadRequest& r) {
  ByteWriter w;
  EncodeAddress(w, r.address);
  w.U8(r.part);
  w.U32(r.total);
  w.U16(r.piece);
  w.U8(static_cast<uint8_t>(r.ranges.size()));
  for (const auto& range : r.ranges) {
    w.U32(range.offset);
    w.U32(range.length);
  }
  return w.bytes;
}

bool DecodeReadRequest(const std::vector<uint8_t>& p, ReadRequest& r) {
  ByteReader b(p);
  r.address = DecodeAddress(b);
  r.part = b.U8();
  r.total = b.U32();
  r.piece = b.U16();
  const size_t n = b.U8();
  if (!b.ok() || n == 0 || n > ReadRequest::kMaxRanges) return false;
  r.ranges.assign(n, {});
  for (auto& range : r.ranges) {
    range.offset = b.U32();
    range.length = b.U32();
  }
  return b.ok() && b.atEnd();
}

std::vector<uint8_t> EncodePictureRecord(const PictureRecord& r) {
  ByteWriter w;
  w.U8(r.memory);
  w.I16(r.album);
  w.I16(r.number);
  w.I16(r.globalNumber);
  w.U32(r.nativeSize);
  w.I32(r.cameraType);
  w.I32(r.width);
  w.I32(r.height);
  for (int16_t v : r.taken) w.I16(v);
  w.Bytes(r.extended, sizeof r.extended);
  w.U16(r.thumbWidth);
  w.U16(r.thumbHeight);
  w.U32(static_cast<uint32_t>(r.thumbnail.size()));
  w.Bytes(r.thumbnail.data(), r.thumbnail.size());
  if (!r.thumbnailJpeg.empty()) {
    w.U32(static_cast<uint32_t>(r.thumbnailJpeg.size()));
    w.Bytes(r.thumbnailJpeg.data(), r.thumbnailJpeg.size());
  }
  return w.bytes;
}

bool DecodePictureRecord(const std::vector<uint8_t>& p, PictureRecord& r) {
  ByteReader b(p);
  r.memory = b.U8();
  r.album = b.I16();
  r.number = b.I16();
  r.globalNumber = b.I16();
  r.nativeSize = b.U32();
  r.cameraType = b.I32();
  r.width = b.I32();
  r.height = b.I32();
  for (int16_t& v : r.taken) v = b.I16();
  b.Bytes(r.extended, sizeof r.extended);
  r.thumbWidth = b.U16();
  r.thumbHeight = b.U16();
  const uint32_t n = b.U32();
  if (!b.ok()) return false;
  size_t rest = 0;
  const uint8_t* t = b.Rest(rest);
  if (n > rest) return false;
  if (n != 0 && n != static_cast<size_t>(r.thumbWidth) * r.thumbHeight * 3) return false;
  r.thumbnail.assign(t, t + n);
  r.thumbnailJpeg.clear();
  if (n == rest) return true;
  // After the pixels, a JPEG thumbnail: u32 length and exactly that many bytes.
  ByteReader j(t + n, rest - n);
  const uint32_t m = j.U32();
  size_t left = 0;
  const uint8_t* jpeg = j.Rest(left);
  if (!j.ok() || m == 0 || m != left) return false;
  r.thumbnailJpeg.assign(jpeg, jpeg + m);
  return true;
}

std::vector<uint8_t> EncodeError(int16_t code) {
  ByteWriter w;
  w.I16(code);
  return w.bytes;
}

int16_t DecodeError(const std::vector<uint8_t>& p) {
  ByteReader b(p);
  const int16_t code = b.I16();
  return b.ok() ? code : 0;
}

}  // namespace norrik::proto
