// Names of TWAIN capabilities, item and container types, and the text form
// in which twacquire prints and reads capability values.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace twacquire {

const char* CapabilityName(uint16_t id);
const char* ItemTypeName(uint16_t type);
const char* ContainerName(uint16_t conType);
// A capability id from a name ("ICAP_XFERMECH") or a number (259, 0x103); -1 if unknown.
int ParseCapability(const std::string& text);
// An item type from its name without the prefix ("UINT16") or a number; -1 if unknown.
int ParseItemType(const std::string& text);
// A container's bytes as text: "ENUMERATION UINT16 current=0 default=0 items=2,1,3".
std::string FormatContainer(uint16_t conType, const std::vector<uint8_t>& bytes);

}  // namespace twacquire
