// Hooks of the driver that its tests use: the function that opens a line.
#pragma once
#include <cstdint>
#include <memory>

#include "norrik/protocol/Link.h"

namespace norrik {

using ChannelOpener = std::unique_ptr<proto::ByteChannel> (*)(int port, int16_t& status);
// Replaces how NrkOpenCamera opens its line (null: the serial port again).
void SetChannelOpener(ChannelOpener opener);

}  // namespace norrik
