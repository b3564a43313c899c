// tamber-camera: the emulated Tamber camera on a pty that Wine sees as a COM port.
// It answers the driver's protocol from a state folder, paces its output at the
// agreed line speed and injects line and camera faults on request.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CameraModel.h"
#include "LineFaults.h"
#include "Photographs.h"
#include "norrik/protocol/Responder.h"

namespace {

volatile sig_atomic_t gStop = 0;
void OnSignal(int) { gStop = 1; }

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

struct Options {
  std::string prefix, state, control, pidFile, photos;
  bool oldCamera = false;
  int com = 0;
  bool pacing = true;
  std::vector<std::string> faults;
};

void Usage() {
  std::fprintf(stderr,
               "usage: tamber-camera --prefix WINEPREFIX --com N --state DIR [--no-pacing]\n"
               "       [--pid-file FILE] [--control FILE] [--photos DIR] [--old-camera]\n"
               "       [--fault KEY=VALUE]...\n"
               "--photos: new pictures (and a new state folder's first six) show the JPEG\n"
               "        and PPM photographs of DIR in turn instead of the colour chart\n"
               "--old-camera: knows no capability of the hello (capabilities=0)\n"
               "faults: no_answer=1 cut_after=BYTES cut_ms=MS damage_rate=P damage_frames=N\n"
               "        drop_frames=N fragment=1 delay_ms=MS no_card=1 memory_full=1\n"
               "        too_many_albums=1 max_speed=BPS battery=STEP(0-2) flat_battery=1 seed=N\n"
               "        restart=N (a new N restarts the camera from its state folder)\n"
               "        flood_ms=MS; a lying camera: extra_names=N extra_albums=N thumb_width=W\n"
               "        thumb_height=H foreign_code=C bogus_lengths=1 piece_extra=N\n"
               "        thumb_jpeg_lie=1-3 packed_lie=1-5\n"
               "        capabilities=BITS (1 JPEG thumbnails, 2 packed pictures, 4 keep-alive)\n"
               "        busy_ms=MS (each write to memory takes that much longer)\n"
               "        strict_hello=1 (an older camera that refuses a longer hello)\n"
               "        empty_records=1 lose_take_reply=1 lose_delete_reply=1 (the next take or delete\n"
               "        runs, its reply is lost with the session)\n");
}

bool ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--prefix" && value(o.prefix)) continue;
    if (a == "--state" && value(o.state)) continue;
    if (a == "--control" && value(o.control)) continue;
    if (a == "--pid-file" && value(o.pidFile)) continue;
    if (a == "--photos" && value(o.photos)) continue;
    if (a == "--old-camera") { o.oldCamera = true; continue; }
    if (a == "--com" && value(v)) { o.com = std::atoi(v.c_str()); continue; }
    if (a == "--fault" && value(v)) { o.faults.push_back(v); continue; }
    if (a == "--no-pacing") { o.pacing = false; continue; }
    return false;
  }
  return !o.prefix.empty() && !o.state.empty() && o.com >= 1 && o.com <= 256;
}

bool WriteAll(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) {
        if (gStop) return false;
        continue;
      }
      if (errno == EAGAIN) {
        pollfd pf{fd, POLLOUT, 0};
        ::poll(&pf, 1, 100);
        if (gStop) return false;
        continue;
      }
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

extern "C" char** environ;

// Runs wine's reg tool in the prefix with these arguments and waits for it;
// its output goes nowhere. True when it succeeded.
bool RunWineReg(const std::string& prefix, std::vector<std::string> args) {
  const char* wine = std::getenv("WINE");
  args.insert(args.begin(), {wine && *wine ? wine : "wine", "reg"});
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = {"WINEPREFIX=" + prefix, "WINEDEBUG=-all", "WINEDLLOVERRIDES=mscoree,mshtml="};
  for (char** e = environ; *e; ++e) {
    const std::string v = *e;
    if (v.rfind("WINEPREFIX=", 0) && v.rfind("WINEDEBUG=", 0) && v.rfind("WINEDLLOVERRIDES=", 0)) env.push_back(v);
  }
  std::vector<char*> envp;
  for (auto& v : env) envp.push_back(v.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  for (int fd = 0; fd <= 2; ++fd) posix_spawn_file_actions_addopen(&files, fd, "/dev/null", fd ? O_WRONLY : O_RDONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &files, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&files);
  if (rc != 0) return false;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Wine maps a prefix's COM ports afresh when it starts: a port named in the
// prefix's HKLM\Software\Wine\Ports key keeps the device given there, where a
// link of dosdevices alone would be replaced by the machine's own serial port.
// Only a real prefix (one with its registry) is given the value.
bool IsWinePrefix(const std::string& prefix) {
  struct stat st {};
  return ::stat((prefix + "/system.reg").c_str(), &st) == 0;
}
const char kPortsKey[] = "HKLM\\Software\\Wine\\Ports";

// Links the pty as dosdevices/comN, replacing whatever is there.
bool LinkPort(const std::string& slaveName, const std::string& link) {
  const std::string tmp = link + ".tmp" + std::to_string(::getpid());
  ::unlink(tmp.c_str());
  if (::symlink(slaveName.c_str(), tmp.c_str()) != 0 || ::rename(tmp.c_str(), link.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return false;
  }
  return true;
}

// Creates the pty, makes it raw and links it as dosdevices/comN of the prefix.
bool OpenPty(const Options& o, int& master, int& slave, std::string& link, std::string& slaveName) {
  master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return false;
  const char* name = ::ptsname(master);
  if (!name) return false;
  slaveName = name;
  // Our own copy of the slave keeps the master readable while Wine has the port closed.
  slave = ::open(slaveName.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) return false;
  termios t{};
  if (::tcgetattr(slave, &t) == 0) {
    ::cfmakeraw(&t);
    ::tcsetattr(slave, TCSANOW, &t);
  }
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  const std::string dir = o.prefix + "/dosdevices";
  ::mkdir(dir.c_str(), 0755);
  link = dir + "/com" + std::to_string(o.com);
  return LinkPort(slaveName, link);
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!ParseOptions(argc, argv, o)) {
    Usage();
    return 2;
  }
  if (o.control.empty()) o.control = o.state + "/faults";

  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a blocked read or write must return on a signal
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);

  std::vector<std::string> photos;
  if (!o.photos.empty()) {
    photos = tamber::ListPhotographs(o.photos);
    if (photos.empty()) {
      std::fprintf(stderr, "tamber-camera: no JPEG or PPM photographs in %s\n", o.photos.c_str());
      return 2;
    }
  }
  tamber::CameraModel camera(o.state);
  camera.SetPhotographs(photos);
  if (o.oldCamera) camera.faults.capabilities = 0;
  std::string error;
  if (!camera.Load(error)) {
    std::fprintf(stderr, "tamber-camera: %s\n", error.c_str());
    return 1;
  }
  tamber::LineFaults base;
  for (const auto& f : o.faults) {
    if (!tamber::ApplyFault(f, base, camera.faults, camera.hostile)) {
      std::fprintf(stderr, "tamber-camera: unknown fault %s\n", f.c_str());
      return 2;
    }
  }
  const tamber::CameraFaults baseCamera = camera.faults;
  const tamber::HostileFaults baseHostile = camera.hostile;
  tamber::FaultyLine line;
  line.Arm(base, 0);
  tamber::LineFaults& faults = line.faults;
  tamber::ControlFile control(o.control);

  int master = -1, slave = -1;
  std::string link, slaveName;
  if (!OpenPty(o, master, slave, link, slaveName)) {
    std::fprintf(stderr, "tamber-camera: cannot create the pty or its link in %s/dosdevices: %s\n",
                 o.prefix.c_str(), std::strerror(errno));
    return 1;
  }
  const std::string portName = "COM" + std::to_string(o.com);
  const bool registered = IsWinePrefix(o.prefix) &&
                          RunWineReg(o.prefix, {"add", kPortsKey, "/v", portName, "/t", "REG_SZ", "/d", slaveName, "/f"});
  if (IsWinePrefix(o.prefix) && !registered)
    std::fprintf(stderr, "tamber-camera: could not name %s in the prefix's %s key; only its link serves it\n",
                 portName.c_str(), kPortsKey);
  // Starting wine for that may have mapped the machine's ports over the link: link again.
  if (!LinkPort(slaveName, link)) {
    std::fprintf(stderr, "tamber-camera: cannot link %s: %s\n", link.c_str(), std::strerror(errno));
    return 1;
  }
  if (!o.pidFile.empty()) {
    std::ofstream(o.pidFile + ".tmp") << ::getpid() << "\n";
    ::rename((o.pidFile + ".tmp").c_str(), o.pidFile.c_str());
  }

  norrik::proto::Responder responder;
  Pacer pacer;
  uint32_t speed = norrik::proto::kOpeningSpeed;
  pacer.SetSpeed(o.pacing ? speed : 0);
  Clock::time_point cutUntil{};
  bool cutActive = false;
  bool sessionLost = false;  // after a pulled line only a hello is understood
  int restarts = base.restart;
  const auto handler = [&](const norrik::proto::Frame& rq, std::vector<norrik::proto::Frame>& rp) {
    if (sessionLost && rq.command != norrik::proto::kHello) {
      rp[0].flags = norrik::proto::kSilent;
      return;
    }
    sessionLost = false;
    // The camera works on the request in a thread of its own, while this one
    // tells a driver that agreed to it, every kKeepAliveEvery, that the camera
    // is still working; a slow memory (busy_ms) is waited out the same way.
    const bool keepAlive = (camera.agreed() & norrik::proto::kCapKeepAlive) && rq.command != norrik::proto::kHello;
    const auto busy = [&] {
      if (!keepAlive || gStop) return;
      std::vector<uint8_t> frame;
      norrik::proto::AppendFrame(frame, rq.command, norrik::proto::kReply | norrik::proto::kBusy, rq.sequence,
                                 nullptr, 0);
      line.DamageExtra(frame.data(), frame.size());
      pacer.Send(frame.size());
      WriteAll(master, frame.data(), frame.size());
    };
    constexpr auto kKeepAliveEvery = std::chrono::milliseconds(150);
    auto work = std::async(std::launch::async, [&] { camera.Handle(rq, rp); });
    while (work.wait_for(kKeepAliveEvery) != std::future_status::ready) busy();
    work.get();
    const auto until = Clock::now() + std::chrono::milliseconds(camera.TakeWorkMs());
    while (Clock::now() < until && !gStop) {
      std::this_thread::sleep_for(std::min<Clock::duration>(kKeepAliveEvery, until - Clock::now()));
      if (Clock::now() < until) busy();
    }
  };

  std::vector<uint8_t> in(4096), out;
  while (!gStop) {
    pollfd pf{master, POLLIN, 0};
    const int pr = ::poll(&pf, 1, 200);
    if (cutActive && Clock::now() >= cutUntil) {
      // The line comes back: the camera has lost the session and waits for a hello.
      cutActive = false;
      sessionLost = true;
      responder.Reset();
      speed = norrik::proto::kOpeningSpeed;
      pacer.SetSpeed(o.pacing ? speed : 0);
    }
    if (pr <= 0) continue;
    const ssize_t n = ::read(master, in.data(), in.size());
    if (n <= 0) {
      if (n < 0 && errno != EAGAIN && errno != EINTR) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    if (control.Changed()) {
      tamber::LineFaults next = base;
      camera.faults = baseCamera;
      camera.hostile = baseHostile;
      control.Apply(next, camera.faults, camera.hostile);
      line.Arm(next, camera.bulkBytesSent());
      if (next.restart != restarts) {
        // Switched off and on: everything the camera holds comes from its state folder again.
        restarts = next.restart;
        tamber::CameraModel fresh(o.state);
        fresh.SetPhotographs(photos);
        if (!fresh.Load(error)) {
          std::fprintf(stderr, "tamber-camera: restart: %s\n", error.c_str());
          break;
        }
        fresh.faults = camera.faults;
        fresh.hostile = camera.hostile;
        camera = std::move(fresh);
        sessionLost = true;
        responder.Reset();
        speed = norrik::proto::kOpeningSpeed;
        pacer.SetSpeed(o.pacing ? speed : 0);
      }
    }
    if (cutActive || faults.noAnswer) continue;  // the line is dead: bytes vanish
    pacer.Receive(static_cast<size_t>(n));
    line.DamageRequest(in.data(), static_cast<size_t>(n));
    out.clear();
    responder.Feed(in.data(), static_cast<size_t>(n), out, handler);
    if (camera.TakeLostReply()) {
      // The cable was pulled as the reply went out: nothing arrives, and the
      // camera, plugged back, waits for a hello at the opening speed.
      out.clear();
      sessionLost = true;
      responder.Reset();
      speed = norrik::proto::kOpeningSpeed;
      pacer.SetSpeed(o.pacing ? speed : 0);
    }
    if (out.empty()) continue;
    if (faults.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(faults.delayMs));
    if (faults.floodMs > 0) {
      // A camera gone mad: noise for a while instead of its answer.
      const size_t bytes = o.pacing ? std::max<size_t>(64, speed / 10 * faults.floodMs / 1000) : 200000;
      out = line.Flood(bytes);
    }
    bool cut = false;
    const size_t sendBytes = line.ShapeReply(out, camera.bulkBytesSent(), cut);
    if (cut) {
      cutActive = true;
      cutUntil = Clock::now() + std::chrono::milliseconds(faults.cutMs);
    }
    size_t at = 0;
    while (at < sendBytes && !gStop) {
      size_t piece = std::min<size_t>(sendBytes - at, 256);
      if (faults.fragment) piece = std::min<size_t>(piece, 1 + line.Random() % 31);
      pacer.Send(piece);
      if (!WriteAll(master, out.data() + at, piece)) break;
      at += piece;
      if (faults.fragment) std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    if (const uint32_t s = camera.TakePendingSpeed()) {
      speed = s;
      pacer.SetSpeed(o.pacing ? speed : 0);
    }
  }
  ::unlink(link.c_str());
  if (registered) RunWineReg(o.prefix, {"delete", kPortsKey, "/v", portName, "/f"});
  if (!o.pidFile.empty()) ::unlink(o.pidFile.c_str());
  ::close(slave);
  ::close(master);
  return 0;
}
