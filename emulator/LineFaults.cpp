// Parsing of fault requests.
#include "LineFaults.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace tamber {

bool ApplyFault(const std::string& kv, LineFaults& l, CameraFaults& c) {
  HostileFaults h;
  return ApplyFault(kv, l, c, h);
}

bool ApplyFault(const std::string& kv, LineFaults& l, CameraFaults& c, HostileFaults& h) {
  const size_t eq = kv.find('=');
  if (eq == std::string::npos) return false;
  const std::string key = kv.substr(0, eq), value = kv.substr(eq + 1);
  char* end = nullptr;
  const double v = std::strtod(value.c_str(), &end);
  if (value.empty() || *end != 0) return false;
  const long i = static_cast<long>(v);
  if (key == "no_answer") l.noAnswer = i != 0;
  else if (key == "cut_after") l.cutAfter = i;
  else if (key == "cut_ms") l.cutMs = static_cast<int>(i);
  else if (key == "damage_rate") l.damageRate = v;
  else if (key == "damage_frames") l.damageFrames = static_cast<int>(i);
  else if (key == "drop_frames") l.dropFrames = static_cast<int>(i);
  else if (key == "fragment") l.fragment = i != 0;
  else if (key == "delay_ms") l.delayMs = static_cast<int>(i);
  else if (key == "seed") l.seed = static_cast<uint32_t>(i);
  else if (key == "restart") l.restart = static_cast<int>(i);
  else if (key == "flood_ms") l.floodMs = static_cast<int>(i);
  else if (key == "extra_names") h.extraNames = static_cast<int>(i);
  else if (key == "extra_albums") h.extraAlbums = static_cast<int>(i);
  else if (key == "thumb_width") h.thumbWidth = static_cast<int>(i);
  else if (key == "thumb_height") h.thumbHeight = static_cast<int>(i);
  else if (key == "foreign_code") h.foreignCode = static_cast<int>(i);
  else if (key == "bogus_lengths") h.bogusLengths = i != 0;
  else if (key == "piece_extra") h.pieceExtra = static_cast<int>(i);
  else if (key == "thumb_jpeg_lie") h.thumbJpegLie = static_cast<int>(i);
  else if (key == "packed_lie") h.packedLie = static_cast<int>(i);
  else if (key == "capabilities" && v >= 0 && v <= 0xFFFFFFFF) c.capabilities = static_cast<uint32_t>(v);
  else if (key == "strict_hello") c.strictHello = i != 0;
  else if (key == "busy_ms" && i >= 0) c.busyMs = static_cast<int>(std::min<long>(i, 1L << 30));
  else if (key == "no_card") c.noCard = i != 0;
  else if (key == "memory_full") c.memoryFull = i != 0;
  else if (key == "too_many_albums") c.tooManyAlbums = i != 0;
  else if (key == "max_speed") c.maxSpeed = static_cast<uint32_t>(i);
  else if (key == "battery" && i >= kBatteryFull && i <= kBatteryLow) c.battery = static_cast<int>(i);
  else if (key == "flat_battery") c.flatBattery = i != 0;
  else if (key == "lose_take_reply") c.loseTakeReply = i != 0;
  else if (key == "lose_delete_reply") c.loseDeleteReply = i != 0;
  else if (key == "empty_records") h.emptyRecords = i != 0;
  else return false;
  return true;
}

bool ControlFile::Changed() {
  struct stat st {};
  if (::stat(path_.c_str(), &st) != 0) {
    const bool was = seen_;
    seen_ = false;
    return was;
  }
  const int64_t mtime = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  const bool changed = !seen_ || mtime != mtimeNs_ || st.st_size != size_ || static_cast<int64_t>(st.st_ino) != inode_;
  seen_ = true;
  mtimeNs_ = mtime;
  size_ = st.st_size;
  inode_ = static_cast<int64_t>(st.st_ino);
  return changed;
}

void ControlFile::Apply(LineFaults& line, CameraFaults& camera, HostileFaults& hostile) const {
  std::ifstream in(path_);
  std::string s;
  while (std::getline(in, s)) {
    if (!s.empty() && s.back() == '\r') s.pop_back();
    if (s.empty() || s[0] == '#') continue;
    ApplyFault(s, line, camera, hostile);
  }
}

void FaultyLine::Damage(uint8_t* p, size_t n) {
  if (faults.damageRate <= 0) return;
  // Gaps between damaged bytes are geometric: one draw per damaged byte, not per byte.
  std::geometric_distribution<uint64_t> gap(faults.damageRate);
  for (uint64_t at = gap(rng_); at < n; at += 1 + gap(rng_)) p[at] ^= static_cast<uint8_t>(1u << (rng_() % 8));
}

void FaultyLine::DamageRequest(uint8_t* p, size_t n) { Damage(p, n); }

size_t FaultyLine::ShapeReply(std::vector<uint8_t>& out, uint64_t bulkBytesNow, bool& cut) {
  cut = false;
  size_t send = out.size();
  if (faults.cutAfter >= 0 && bulkBytesNow - cutBase_ >= static_cast<uint64_t>(faults.cutAfter)) {
    faults.cutAfter = -1;  // the cable is pulled in the middle of this reply
    send /= 2;
    cut = true;
  }
  if (faults.dropFrames > 0) {
    --faults.dropFrames;
    send = 0;
  }
  if (send > 0 && faults.damageFrames > 0) {
    --faults.damageFrames;
    out[send / 2] ^= 0x5A;
  }
  Damage(out.data(), send);
  return send;
}

std::vector<uint8_t> FaultyLine::Flood(size_t n) {
  std::vector<uint8_t> noise;
  noise.reserve(n + 64);
  while (noise.size() < n) {
    if (rng_() % 8 == 0) {
      // A sound frame that answers nothing the driver asked (another sequence number).
      const uint8_t junk[8] = {1, 2, 3, 4, 5, 6, 7, 8};
      norrik::proto::AppendFrame(noise, static_cast<uint8_t>(rng_()), norrik::proto::kReply,
                                 static_cast<uint8_t>(rng_()), junk, sizeof junk);
    } else {
      noise.push_back(rng_() % 4 == 0 ? norrik::proto::kSync0 : static_cast<uint8_t>(rng_()));
    }
  }
  return noise;
}

}  // namespace tamber
