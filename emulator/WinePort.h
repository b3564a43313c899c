// The emulator's port: a pty that a Wine prefix sees as COMn, through the
// prefix's dosdevices link and its HKLM\Software\Wine\Ports key.
#pragma once
#include <string>
#include <vector>

#include "Options.h"

namespace tamber {

extern const char kPortsKey[];  // HKLM\Software\Wine\Ports

// Runs wine's reg tool in the prefix with these arguments and waits for it;
// its output goes nowhere. True when it succeeded.
bool RunWineReg(const std::string& prefix, std::vector<std::string> args);
// A real prefix, one with its registry.
bool IsWinePrefix(const std::string& prefix);
// Links the pty as dosdevices/comN, replacing whatever is there.
bool LinkPort(const std::string& slaveName, const std::string& link);
// Creates the pty, makes it raw and links it as dosdevices/comN of the prefix.
bool OpenPty(const Options& o, int& master, int& slave, std::string& link, std::string& slaveName);

struct Port {
  int master = -1, slave = -1;  // the pty's two sides; our slave keeps the master readable
  std::string link, slaveName;  // dosdevices/comN and the pty it names
  std::string name;             // COMn
  bool registered = false;      // named in the prefix's Ports key
};
// Opens the pty, names it in the Ports key of a real prefix and links it; says
// why on stderr and gives false when the pty or its link cannot be made.
bool OpenPort(const Options& o, Port& port);
// Removes the link and the Ports value again.
void UnlinkPort(const Options& o, const Port& port);

}  // namespace tamber
