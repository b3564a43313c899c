// The host build has no COM ports: the driver's host tests give it their own line.
#include "Transport.h"
#include "norrik/Norrik.h"

namespace norrik {

std::unique_ptr<proto::ByteChannel> OpenSerialPort(int, int16_t& status) {
  status = NRK_ERR_PORT;
  return nullptr;
}

std::vector<int> ListSerialPorts() { return {}; }

bool ProbeSerialPort(int) { return false; }

}  // namespace norrik
