// The emulator's pacing of its line: both directions held to the agreed speed.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>

namespace tamber {

using Clock = std::chrono::steady_clock;

// Holds both directions of the line to its speed, ten bit times per byte. A
// piece is handed on only once its last byte would have crossed the line: a
// reply goes out no faster than the line carries it, and a request is heard
// only when the line has carried all of it (a pty delivers it at once).
class Pacer {
 public:
  void SetSpeed(uint32_t bps) { bps_ = bps; }
  // Waits until n more bytes have crossed in one direction; free is when that
  // direction was last busy until.
  void Cross(size_t n, Clock::time_point& free) {
    if (!bps_) return;
    const auto now = Clock::now();
    // Idle: start counting afresh. Lateness below a millisecond is the sleep's
    // own, and is not charged again to the next piece.
    if (free + std::chrono::milliseconds(1) < now) free = now;
    free += std::chrono::microseconds(static_cast<uint64_t>(n) * 10'000'000ull / bps_);
    std::this_thread::sleep_until(free);
  }
  void Send(size_t n) { Cross(n, sendFree_); }
  void Receive(size_t n) { Cross(n, receiveFree_); }

 private:
  uint32_t bps_ = 0;
  Clock::time_point sendFree_{}, receiveFree_{};
};

}  // namespace tamber
