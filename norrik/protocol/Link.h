// The driver's side of the camera protocol: one request, one reply, with
// time-outs, resending of lost or damaged frames, and the speed change at open.
// Pure: it talks to the line through ByteChannel, which the serial transport
// (or a test's loopback) implements.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "Frame.h"
#include "Wire.h"
#include "norrik/Norrik.h"

namespace norrik::proto {

// The line as the protocol sees it.
class ByteChannel {
 public:
  virtual ~ByteChannel() = default;
  // Waits up to timeoutMs for bytes; returns how many were read, 0 on time-out,
  // negative when the line failed.
  virtual int Read(uint8_t* buffer, size_t size, int timeoutMs) = 0;
  virtual bool Write(const uint8_t* data, size_t size) = 0;
  virtual bool SetSpeed(uint32_t bitsPerSecond) = 0;
  virtual uint32_t NowMs() = 0;  // a monotonic millisecond clock
};

// Outcome of an exchange, as driver status codes (the one list, NrkErrors.inc).
enum LinkResult : int16_t {
  kLinkOk = NRK_OK,
  kLinkNoAnswer = NRK_ERR_NO_ANSWER,     // nothing sound came back after every attempt
  kLinkDamaged = NRK_ERR_DAMAGED_LINE,   // replies kept arriving damaged
  kLinkProtocol = NRK_ERR_PROTOCOL,      // a sound reply that does not fit the request
  kLinkPortFailed = NRK_ERR_PORT,        // the port itself failed
  kLinkSpeed = NRK_ERR_SPEED,            // no agreement on the line speed
  kLinkCameraModel = NRK_ERR_CAMERA_MODEL,
};

struct LinkStats {
  uint64_t bytesSent = 0, bytesReceived = 0;
  uint32_t exchanges = 0, resends = 0, damagedFrames = 0, timeouts = 0, naks = 0;
  uint32_t keepAlives = 0, busyTimeouts = 0;
};

// What one burst brought: sound pieces, damaged ones, and whether its end was seen.
struct BurstResult {
  uint32_t pieces = 0, damaged = 0;
  bool ended = false;
};

// True for a status code of the driver's table (NRK_ERR_TOO_MANY_ALBUMS .. NRK_ERR_PARAM).
bool IsDriverCode(int code);

class Link {
 public:
  explicit Link(ByteChannel& channel) : channel_(channel) {}

  // Opens a session: greets the camera at the opening speed, agrees on
  // bitsPerSecond and on the capabilities offered, switches the port and
  // checks the new speed with a ping.
  int16_t Open(uint32_t bitsPerSecond, HelloReply& hello);
  // Ends the session politely; the camera returns to the opening speed.
  int16_t Close();

  // One exchange. replyBytes is the expected size of the reply (for the
  // time-out); workMs the time the camera may need before answering.
  // A refusal by the camera returns its code (kError frame).
  int16_t Exchange(Command command, const std::vector<uint8_t>& request, std::vector<uint8_t>& reply,
                   size_t replyBytes = 64, int workMs = 0);

  // One burst: a request answered by pieces (u32 offset, bytes), the last one
  // flagged kLast. Each sound piece goes to sink; damaged or lost pieces are the
  // caller's to ask for again. kLinkOk once any piece came (result tells how the
  // burst went), kLinkNoAnswer when none did, or the camera's refusal.
  using PieceSink = std::function<void(uint32_t offset, const uint8_t* data, size_t size)>;
  int16_t Burst(Command command, const std::vector<uint8_t>& request, size_t pieceBytes, size_t burstBytes,
                const PieceSink& sink, BurstResult& result);

  uint32_t speed() const { return speed_; }
  // Capabilities the hello offers (0: the hello of the first protocol, without them).
  void set_offer(uint32_t capabilities) { offer_ = capabilities; }
  // What the camera and this driver agreed on at the last hello.
  uint32_t capabilities() const { return agreed_; }
  // Longest a camera that says it is working may hold one exchange.
  void set_busy_limit(int ms) { busyLimitMs_ = ms; }
  // True when the last exchange or burst was given up on because the camera
  // stayed working past the busy limit (its result is kLinkNoAnswer).
  bool gaveUpBusy() const { return gaveUpBusy_; }
  const LinkStats& stats() const { return stats_; }
  void set_attempts(int n) { attempts_ = n; }
  void set_base_timeout(int ms) { baseTimeoutMs_ = ms; }
  // Milliseconds an exchange of this many line bytes may take at the current speed.
  int TimeoutFor(size_t lineBytes, int workMs) const;
  // Milliseconds the line needs for this many bytes, twice over for slack.
  int LineMs(size_t lineBytes) const;

 private:
  int16_t ExchangeOnce(Command command, const std::vector<uint8_t>& request, std::vector<uint8_t>& reply,
                       size_t replyBytes, int workMs);
  int16_t BurstOnce(Command command, const std::vector<uint8_t>& request, size_t pieceBytes, size_t burstBytes,
                    const PieceSink& sink, BurstResult& result);
  void Trace(const char* kind, uint8_t command, size_t requestBytes, const LinkStats& before, uint32_t startMs,
             int16_t rc, const char* detail) const;
  // What a frame means to the exchange waiting for it.
  enum class Verdict { kWait, kResend, kDone };
  enum class Wait { kDone, kResend, kTimeout, kPortFailed, kBusyTooLong };
  // Reads until onFrame or onDamaged says the attempt is over, or the line stays
  // quiet: the first byte may take firstMs, later ones at most the base time-out
  // after the byte before (bytes that keep coming extend the wait, up to capMs).
  // A keep-alive for the exchange starts both waits afresh, until the camera
  // has been working for longer than the busy limit.
  Wait Await(uint8_t sequence, int firstMs, int capMs, const std::function<Verdict(Frame&)>& onFrame,
             const std::function<Verdict(const FrameReader::Damaged&)>& onDamaged);

  ByteChannel& channel_;
  FrameReader reader_;
  uint32_t speed_ = kOpeningSpeed;
  uint8_t sequence_ = 0;
  int attempts_ = 4;
  int baseTimeoutMs_ = 400;
  int busyLimitMs_ = 30000;
  uint32_t offer_ = kAllCapabilities;
  uint32_t agreed_ = 0;
  bool gaveUpBusy_ = false;
  LinkStats stats_;
};

}  // namespace norrik::proto
