// The diagnostic log in the native build (the emulator and the host tests):
// the environment names the file.
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "diag/DiagLog.h"

namespace diag::platform {

const char kLineEnd[] = "\n";

void Lookup(std::string& path, std::string& limitKb) {
  const char* p = std::getenv("TAMBER_LOG");
  const char* l = std::getenv("TAMBER_LOG_LIMIT_KB");
  path = p ? p : "";
  limitKb = l ? l : "";
}

void Now(char (&out)[32]) {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  std::tm t{};
  const time_t s = tv.tv_sec;
  localtime_r(&s, &t);
  std::snprintf(out, sizeof out, "%04d-%02d-%02d %02d:%02d:%02d.%03d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                t.tm_hour, t.tm_min, t.tm_sec, static_cast<int>(tv.tv_usec / 1000));
}

uint32_t ProcessId() { return static_cast<uint32_t>(getpid()); }

uint64_t FileSize(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

bool Append(const std::string& path, const char* text, size_t size, bool afresh) {
  std::FILE* f = std::fopen(path.c_str(), afresh ? "wb" : "ab");
  if (!f) return false;
  const bool ok = std::fwrite(text, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

}  // namespace diag::platform
