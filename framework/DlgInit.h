// Dialog initialisation data: the list of messages (combo box and list box
// texts) that a dialog template's companion resource asks the framework to
// send to its controls when the dialog initialises.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fw {

// Resource type of dialog initialisation data.
constexpr uint16_t kResourceTypeDlgInit = 240;
// The data names its messages by their 16-bit Windows numbers, as resource
// compilers write them: 0x0403 adds a combo box string, 0x0401 a list box one.
constexpr uint16_t kDlgInitComboAddString = 0x0403;
constexpr uint16_t kDlgInitListAddString = 0x0401;
constexpr uint32_t kWin32ComboAddString = 0x0143;  // CB_ADDSTRING
constexpr uint32_t kWin32ListAddString = 0x0180;   // LB_ADDSTRING

struct DlgInitEntry {
  uint16_t controlId;
  uint16_t message;
  std::string text;  // up to the first terminator within the entry
};

// Entries in resource order. Each entry is a 16-bit control id, a 16-bit
// message, a 32-bit byte count and that many bytes of text; a zero control
// id or the end of the data ends the list. An entry whose byte count runs
// past the data is dropped with everything after it; *complete reports it.
std::vector<DlgInitEntry> ParseDlgInit(const uint8_t* data, size_t size, bool* complete = nullptr);

// The Win32 message to send for an entry's message: the two add-string
// messages in either numbering; anything else gives 0 and is not sent, so
// resource data cannot make the framework send arbitrary messages.
uint32_t DlgInitMessageToWin32(uint16_t message);

}  // namespace fw
