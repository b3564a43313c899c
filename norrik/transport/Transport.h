// The serial transport as the driver sees it: opening a COM port as a ByteChannel.
// The only code that touches the port lives behind this function.
#pragma once
#include <cstdint>
#include <memory>

#include "norrik/protocol/Link.h"

namespace norrik {

// Opens COM<port> at 9600 bit/s, 8 data bits, no parity, one stop bit, no flow
// control. On failure returns null and sets status to a driver code (-1001).
std::unique_ptr<proto::ByteChannel> OpenSerialPort(int port, int16_t& status);

}  // namespace norrik
