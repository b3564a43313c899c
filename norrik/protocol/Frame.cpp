// Frame encoding and the resynchronising frame reader.
#include "Frame.h"

#include <cstring>

#include "Crc.h"
#include "common/ByteOrder.h"

namespace norrik::proto {

void AppendFrame(std::vector<uint8_t>& out, uint8_t command, uint8_t flags, uint8_t sequence,
                 const uint8_t* payload, size_t size) {
  if (size > kMaxPayload) size = kMaxPayload;
  const size_t at = out.size();
  out.resize(at + kFrameOverhead + size);
  uint8_t* f = out.data() + at;
  f[0] = kSync0;
  f[1] = kSync1;
  f[2] = command;
  f[3] = flags;
  f[4] = sequence;
  byteorder::StoreLe16(f + 5, static_cast<uint16_t>(size));
  f[7] = Crc8(f + 2, 5);
  if (size > 0) std::memcpy(f + kHeaderSize, payload, size);
  const uint32_t crc = Crc32(f + 2, kHeaderSize - 2 + size);
  uint8_t* t = f + kHeaderSize + size;
  byteorder::StoreLe32(t, crc);
}

std::vector<uint8_t> EncodeFrame(const Frame& frame) {
  std::vector<uint8_t> out;
  AppendFrame(out, frame.command, frame.flags, frame.sequence, frame.payload.data(),
              frame.payload.size());
  return out;
}

void FrameReader::Feed(const uint8_t* data, size_t size) {
  if (size == 0) return;
  if (start_ == buffer_.size()) {
    // Nothing buffered: the frames are read straight from the caller's bytes
    // and only what is left of them (a frame still arriving) is kept.
    const size_t used = Parse(data, size);
    buffer_.assign(data + used, data + size);
    start_ = 0;
    return;
  }
  // Compact once the consumed part dominates, so the buffer never grows without bound.
  if (start_ > 0 && start_ >= buffer_.size() / 2) {
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
    start_ = 0;
  }
  buffer_.insert(buffer_.end(), data, data + size);
  // A frame still arriving is read again only once all of it (or all of its
  // header) is here: until then the reader would stop at the same place.
  if (buffer_.size() - start_ < needed_) return;
  start_ += Parse(buffer_.data() + start_, buffer_.size() - start_);
  if (start_ == buffer_.size()) {
    buffer_.clear();
    start_ = 0;
  }
}

size_t FrameReader::Parse(const uint8_t* bytes, size_t size) {
  size_t at = 0;
  for (;;) {
    const size_t avail = size - at;
    needed_ = 2;
    if (avail < 2) break;
    const uint8_t* p = bytes + at;
    if (p[0] != kSync0 || p[1] != kSync1) {
      // Noise: on to the next byte that may start a sync, or to the last byte,
      // which may be the first half of one.
      const void* sync = std::memchr(p + 1, kSync0, avail - 1);
      const size_t skip = sync ? static_cast<size_t>(static_cast<const uint8_t*>(sync) - p) : avail - 1;
      at += skip;
      skipped_ += skip;
      continue;
    }
    needed_ = kHeaderSize;
    if (avail < kHeaderSize) break;
    const size_t length = byteorder::LoadLe16(p + 5);
    if (Crc8(p + 2, 5) != p[7] || length > kMaxPayload) {
      ++at;  // a false sync or a damaged header: look for the next sync
      ++skipped_;
      continue;
    }
    const size_t total = kFrameOverhead + length;
    needed_ = total;
    if (avail < total) break;
    const uint8_t* t = p + kHeaderSize + length;
    const uint32_t crc = byteorder::LoadLe32(t);
    if (Crc32(p + 2, kHeaderSize - 2 + length) != crc) {
      damaged_.push_back({p[2], p[3], p[4]});
      ++damagedTotal_;
      ++at;  // the header may itself be noise that happened to check: rescan inside
      ++skipped_;
      continue;
    }
    Frame f;
    f.command = p[2];
    f.flags = p[3];
    f.sequence = p[4];
    f.payload.assign(p + kHeaderSize, p + kHeaderSize + length);
    frames_.push_back(std::move(f));
    at += total;
  }
  return at;
}

bool FrameReader::Next(Frame& out) {
  if (nextFrame_ >= frames_.size()) {
    frames_.clear();
    nextFrame_ = 0;
    return false;
  }
  out = std::move(frames_[nextFrame_++]);
  if (nextFrame_ == frames_.size()) {
    frames_.clear();
    nextFrame_ = 0;
  }
  return true;
}

void FrameReader::Reset() {
  buffer_.clear();
  start_ = 0;
  needed_ = 0;
  frames_.clear();
  nextFrame_ = 0;
  damaged_.clear();
}

std::vector<FrameReader::Damaged> FrameReader::TakeDamaged() {
  std::vector<Damaged> out;
  out.swap(damaged_);
  return out;
}

void FrameReader::TakeDamaged(std::vector<Damaged>& out) {
  // Copied, not swapped: each vector keeps its own storage, so that a caller
  // that keeps out allocates only when the list is longer than ever before.
  out.assign(damaged_.begin(), damaged_.end());
  damaged_.clear();
}

}  // namespace norrik::proto
