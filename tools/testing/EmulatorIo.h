// The camera emulator's counters of bytes read and written (its line, and for
// reads also the picture files it opens), read from /proc through Wine's Z:
// drive, for benchmarks that compare a time with the line time of its bytes.
// The emulator is the one emulator/with-camera started for this program.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

struct EmulatorIo {
  unsigned long long rchar = 0, wchar = 0;
};

class EmulatorIoCounters {
 public:
  // Finds the emulator by the pid file beside its control file; false without one.
  bool Find() {
    const char* control = std::getenv("TAMBER_CAMERA_CONTROL");
    if (!control) return false;
    std::string pidFile = control;
    const size_t slash = pidFile.find_last_of('\\');
    if (slash == std::string::npos) return false;
    pidFile = pidFile.substr(0, slash + 1) + "pid";
    int pid = 0;
    if (FILE* f = std::fopen(pidFile.c_str(), "r")) {
      if (std::fscanf(f, "%d", &pid) != 1) pid = 0;
      std::fclose(f);
    }
    if (pid > 0) m_path = "Z:\\proc\\" + std::to_string(pid) + "\\io";
    return !m_path.empty();
  }
  bool Read(EmulatorIo& io) const {
    FILE* f = m_path.empty() ? nullptr : std::fopen(m_path.c_str(), "r");
    if (!f) return false;
    char key[32];
    unsigned long long value;
    while (std::fscanf(f, "%31s %llu", key, &value) == 2) {
      if (!std::strcmp(key, "rchar:")) io.rchar = value;
      if (!std::strcmp(key, "wchar:")) io.wchar = value;
    }
    std::fclose(f);
    return true;
  }

 private:
  std::string m_path;
};
