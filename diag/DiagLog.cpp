// The diagnostic log's state and line format, free of any platform header.
#include "diag/DiagLog.h"

#include <cstdio>
#include <cstdlib>

namespace diag {

int gState = kUnknown;

namespace {
std::string gPath;
uint64_t gLimit = kDefaultLimitBytes;
constexpr size_t kMaxLine = 1024;  // longer texts are cut
}  // namespace

uint64_t LimitFromText(const std::string& kb) {
  if (kb.empty()) return kDefaultLimitBytes;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(kb.c_str(), &end, 10);
  // Up to a gigabyte; anything else is not a limit a person meant.
  if (!end || *end != 0 || v == 0 || v > 1024ull * 1024ull) return kDefaultLimitBytes;
  return v * 1024u;
}

void Configure(const std::string& path, uint64_t limitBytes) {
  gPath = path;
  gLimit = limitBytes ? limitBytes : kDefaultLimitBytes;
  gState = path.empty() ? kOff : kOn;
}

void Reset() {
  gPath.clear();
  gState = kUnknown;
}

bool Resolve() {
  if (gState == kUnknown) {
    try {
      std::string path, limit;
      platform::Lookup(path, limit);
      Configure(path, LimitFromText(limit));
    } catch (...) {
      gState = kOff;
    }
  }
  return gState == kOn;
}

void Write(const char* module, const char* format, ...) {
  if (gState != kOn) return;
  char stamp[32];
  platform::Now(stamp);
  char line[kMaxLine + 128];
  int at = std::snprintf(line, sizeof line, "%s %5u %-7s ", stamp, static_cast<unsigned>(platform::ProcessId()),
                         module ? module : "");
  if (at < 0) return;
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(line + at, kMaxLine, format, args);
  va_end(args);
  if (n < 0) return;
  at += n < static_cast<int>(kMaxLine) ? n : static_cast<int>(kMaxLine) - 1;
  at += std::snprintf(line + at, sizeof line - static_cast<size_t>(at), "%s", platform::kLineEnd);
  try {
    // Past the limit the file starts afresh, with a note that says so.
    if (platform::FileSize(gPath) + static_cast<uint64_t>(at) > gLimit) {
      char note[200];
      const int m = std::snprintf(note, sizeof note, "%s %5u %-7s log started afresh: it reached its limit of %lu bytes%s",
                                  stamp, static_cast<unsigned>(platform::ProcessId()), module ? module : "",
                                  static_cast<unsigned long>(gLimit), platform::kLineEnd);
      if (m < 0 || !platform::Append(gPath, note, static_cast<size_t>(m), true)) {
        gState = kOff;
        return;
      }
    }
    // A log that cannot be written is given up, silently.
    if (!platform::Append(gPath, line, static_cast<size_t>(at), false)) gState = kOff;
  } catch (...) {
    gState = kOff;
  }
}

}  // namespace diag
