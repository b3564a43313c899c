// Names and texts of the driver's status codes, from the one list in NrkErrors.inc.
#pragma once
#include <cstdint>

namespace norrik {

// "NRK_ERR_NO_CARD" for -1005, "NRK_OK" for 0, null for a code not in the list.
const char* ErrorName(int code);
// The meaning of a code; "Unknown status code." for one not in the list.
const char* ErrorText(int code);
// True for the codes that mean the line or the camera's answer failed.
bool IsCommunicationError(int code);

}  // namespace norrik
