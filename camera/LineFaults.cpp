// Parsing of fault requests.
#include "LineFaults.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

namespace tamber {

bool ApplyFault(const std::string& kv, LineFaults& l, CameraFaults& c) {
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
  else if (key == "no_card") c.noCard = i != 0;
  else if (key == "memory_full") c.memoryFull = i != 0;
  else if (key == "too_many_albums") c.tooManyAlbums = i != 0;
  else if (key == "max_speed") c.maxSpeed = static_cast<uint32_t>(i);
  else if (key == "battery" && i >= kBatteryFull && i <= kBatteryLow) c.battery = static_cast<int>(i);
  else if (key == "flat_battery") c.flatBattery = i != 0;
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

void ControlFile::Apply(LineFaults& line, CameraFaults& camera) const {
  std::ifstream in(path_);
  std::string s;
  while (std::getline(in, s)) {
    if (!s.empty() && s.back() == '\r') s.pop_back();
    if (s.empty() || s[0] == '#') continue;
    ApplyFault(s, line, camera);
  }
}

}  // namespace tamber
