// The driver's line to a tamber-camera process on its pty, for host tests and
// benchmarks: starts the emulator in a scratch folder, opens the pty's slave side
// as a ByteChannel, rewrites the emulator's control file, and stops it by its pid.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "norrik/protocol/Link.h"

namespace tamber {

class PtyChannel final : public norrik::proto::ByteChannel {
 public:
  explicit PtyChannel(int fd) : fd_(fd) {}
  ~PtyChannel() override { ::close(fd_); }
  int Read(uint8_t* buffer, size_t size, int timeoutMs) override {
    pollfd p{fd_, POLLIN, 0};
    const int r = ::poll(&p, 1, timeoutMs);
    if (r < 0) return errno == EINTR ? 0 : -1;
    if (r == 0) return 0;
    const ssize_t n = ::read(fd_, buffer, size);
    if (n < 0) return errno == EAGAIN || errno == EINTR ? 0 : -1;
    return static_cast<int>(n);
  }
  bool Write(const uint8_t* data, size_t size) override {
    while (size > 0) {
      const ssize_t n = ::write(fd_, data, size > 4096 ? 4096 : size);
      if (n < 0) {
        if (errno != EAGAIN && errno != EINTR) return false;
        pollfd p{fd_, POLLOUT, 0};
        ::poll(&p, 1, 100);
        continue;
      }
      data += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  }
  bool SetSpeed(uint32_t) override { return true; }  // a pty has no speed: the emulator paces
  uint32_t NowMs() override {
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
  }

 private:
  int fd_;
};

class EmulatorProcess {
 public:
  // Starts the emulator; pacing holds the line to its speed.
  // TAMBER_CAMERA, when set, names another emulator binary (as for with-camera).
  // options go on its command line as they are (--photos DIR, --old-camera).
  EmulatorProcess(std::string binary, bool pacing, const std::vector<std::string>& faults = {},
                  const std::vector<std::string>& options = {}) {
    if (const char* other = std::getenv("TAMBER_CAMERA")) binary = other;
    char tmpl[] = "/tmp/norrik-pty-XXXXXX";
    if (!::mkdtemp(tmpl)) return;
    dir_ = tmpl;
    std::vector<std::string> args = {binary, "--prefix", dir_, "--com", "1", "--state", dir_ + "/state",
                                     "--pid-file", dir_ + "/pid", "--control", dir_ + "/faults"};
    if (!pacing) args.push_back("--no-pacing");
    for (const auto& f : faults) {
      args.push_back("--fault");
      args.push_back(f);
    }
    args.insert(args.end(), options.begin(), options.end());
    pid_ = ::fork();
    if (pid_ == 0) {
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    for (int i = 0; i < 1000 && !std::filesystem::exists(dir_ + "/pid"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ~EmulatorProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  bool running() const { return pid_ > 0 && std::filesystem::exists(dir_ + "/pid"); }
  const std::string& dir() const { return dir_; }
  // Opens the pty as the driver's line.
  std::unique_ptr<norrik::proto::ByteChannel> Open() const {
    const int fd = ::open((dir_ + "/dosdevices/com1").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    termios t{};
    if (::tcgetattr(fd, &t) == 0) {
      ::cfmakeraw(&t);
      ::tcsetattr(fd, TCSANOW, &t);
    }
    return std::make_unique<PtyChannel>(fd);
  }
  void SetFaults(const std::string& text) const {
    std::ofstream(dir_ + "/faults.tmp", std::ios::trunc) << text;
    std::filesystem::rename(dir_ + "/faults.tmp", dir_ + "/faults");
  }

 private:
  std::string dir_;
  pid_t pid_ = -1;
};

}  // namespace tamber
