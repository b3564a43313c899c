// The serial transport as the driver sees it: opening a COM port as a ByteChannel.
// The only code that touches the port lives behind this function.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "norrik/protocol/Link.h"

namespace norrik {

// Opens COM<port> at 9600 bit/s, 8 data bits, no parity, one stop bit, no flow
// control. On failure returns null and sets status to a driver code (-1001).
std::unique_ptr<proto::ByteChannel> OpenSerialPort(int port, int16_t& status);

constexpr int kMaxSerialPort = 256;
// The serial ports the system has, COM1 to COM256, in number order: those of
// its serial device map and its COM device names, and under Wine the ports of
// the prefix (its dosdevices folder), which those do not always list.
std::vector<int> ListSerialPorts();
// Whether COM<port> opens for reading and writing, unshared, and takes 2048-byte
// queues; it is closed at once.
bool ProbeSerialPort(int port);

}  // namespace norrik
