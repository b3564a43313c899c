// Frames of the camera protocol and the reader that finds them in a byte stream.
//
// A frame on the line:
//   0  0xA5 0x5A      sync
//   2  command        what the frame is about (Command in Wire.h)
//   3  flags          kReply, kNak, kError, kLast, kBusy
//   4  sequence       chosen by the driver per exchange; a reply carries the request's
//   5  length         payload bytes, 16-bit little-endian, at most kMaxPayload
//   7  header CRC-8   over bytes 2-6
//   8  payload
//   .. CRC-32         over bytes 2 .. end of payload, little-endian
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace norrik::proto {

constexpr uint8_t kSync0 = 0xA5, kSync1 = 0x5A;
constexpr size_t kHeaderSize = 8, kTrailerSize = 4, kFrameOverhead = kHeaderSize + kTrailerSize;
// Bulk data moves in bursts: one request asks for up to kMaxBurst bytes, and the
// camera answers with pieces of kMinPiece to kMaxPiece bytes, each a frame of its
// own, so a damaged piece costs only itself. The largest payload (a picture record
// with its 80 x 60 thumbnail) fits in kMaxPayload.
constexpr size_t kMinPiece = 64, kMaxPiece = 4096;
constexpr size_t kMaxBurst = 65536;
constexpr size_t kMaxPayload = 16384 + 256;

enum FrameFlags : uint8_t {
  kReply = 0x01,  // from the camera, answering the request with the same sequence number
  kNak = 0x02,    // the request with this sequence number arrived damaged: send it again
  kError = 0x04,  // the camera refused the command; payload is a 16-bit status code
  kLast = 0x08,   // the last piece of a burst
  kBusy = 0x10,   // keep-alive: the camera is still working on the request (empty payload)
  kSilent = 0x80, // never on the line: a handler's way to leave a request unanswered
};

struct Frame {
  uint8_t command = 0;
  uint8_t flags = 0;
  uint8_t sequence = 0;
  std::vector<uint8_t> payload;
};

// Appends the frame's bytes to out. A payload above kMaxPayload is cut to it.
void AppendFrame(std::vector<uint8_t>& out, uint8_t command, uint8_t flags, uint8_t sequence,
                 const uint8_t* payload, size_t size);
std::vector<uint8_t> EncodeFrame(const Frame& frame);

// Collects bytes as they arrive, in pieces of any size, and hands out whole frames.
// Noise between frames is skipped; a frame whose header is sound but whose CRC-32
// fails is counted as damaged and its header kept, so the receiver can ask for it again.
class FrameReader {
 public:
  void Feed(const uint8_t* data, size_t size);
  // Takes the next whole frame; false when none is complete yet.
  bool Next(Frame& out);
  // True while a whole frame or a damaged one waits to be taken.
  bool Pending() const { return nextFrame_ < frames_.size() || !damaged_.empty(); }
  // Drops all buffered bytes and queued frames (after a line reset).
  void Reset();

  struct Damaged {
    uint8_t command, flags, sequence;
  };
  // Frames with a sound header and a bad CRC-32, oldest first; cleared by TakeDamaged.
  std::vector<Damaged> TakeDamaged();
  // The same into out (its contents replaced), without allocating each time.
  void TakeDamaged(std::vector<Damaged>& out);
  size_t damagedCount() const { return damagedTotal_; }
  size_t skippedBytes() const { return skipped_; }
  size_t buffered() const { return buffer_.size() - start_; }

 private:
  // Finds the frames in bytes[0, size); returns how many bytes it used up.
  size_t Parse(const uint8_t* bytes, size_t size);
  std::vector<uint8_t> buffer_;
  size_t start_ = 0;
  size_t needed_ = 0;  // bytes from start_ the next parse needs to get further
  std::vector<Frame> frames_;
  size_t nextFrame_ = 0;
  std::vector<Damaged> damaged_;
  size_t damagedTotal_ = 0;
  size_t skipped_ = 0;
};

}  // namespace norrik::proto
