// Hooks of the driver that its tests use: the functions that list and open
// lines, the capabilities its hello offers, and its memory of the lines.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "norrik/protocol/Link.h"

namespace norrik {

using ChannelOpener = std::unique_ptr<proto::ByteChannel> (*)(int port, int16_t& status);
// Replaces how NrkOpenCamera opens its line (null: the serial port again).
void SetChannelOpener(ChannelOpener opener);
// What the driver's hello offers from now on (proto::kAllCapabilities by
// default; 0 sends the hello of the first protocol, as an older driver does).
void SetOfferedCapabilities(uint32_t capabilities);
// Forgets what earlier sessions showed of every port's line.
void ForgetLines();

using PortLister = std::vector<int> (*)();
// Replaces the list of ports that a search tries and NrkProbePorts probes (null:
// the system's serial ports again).
void SetPortLister(PortLister lister);

}  // namespace norrik
