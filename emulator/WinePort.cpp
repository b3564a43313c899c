// The emulator's port: the pty, made raw and linked as dosdevices/comN of the
// Wine prefix, and the prefix's Ports key that names it; wine's reg tool run
// for that key.
#include "WinePort.h"

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" char** environ;

namespace tamber {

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
extern const char kPortsKey[] = "HKLM\\Software\\Wine\\Ports";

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

bool OpenPort(const Options& o, Port& port) {
  if (!OpenPty(o, port.master, port.slave, port.link, port.slaveName)) {
    std::fprintf(stderr, "tamber-camera: cannot create the pty or its link in %s/dosdevices: %s\n",
                 o.prefix.c_str(), std::strerror(errno));
    return false;
  }
  port.name = "COM" + std::to_string(o.com);
  port.registered = IsWinePrefix(o.prefix) &&
                    RunWineReg(o.prefix, {"add", kPortsKey, "/v", port.name, "/t", "REG_SZ", "/d", port.slaveName, "/f"});
  if (IsWinePrefix(o.prefix) && !port.registered)
    std::fprintf(stderr, "tamber-camera: could not name %s in the prefix's %s key; only its link serves it\n",
                 port.name.c_str(), kPortsKey);
  // Starting wine for that may have mapped the machine's ports over the link: link again.
  if (!LinkPort(port.slaveName, port.link)) {
    std::fprintf(stderr, "tamber-camera: cannot link %s: %s\n", port.link.c_str(), std::strerror(errno));
    return false;
  }
  return true;
}

void UnlinkPort(const Options& o, const Port& port) {
  ::unlink(port.link.c_str());
  if (port.registered) RunWineReg(o.prefix, {"delete", kPortsKey, "/v", port.name, "/f"});
}

}  // namespace tamber
