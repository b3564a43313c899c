// The error table, generated from NrkErrors.inc.
#include "Errors.h"

#include "norrik/Norrik.h"

namespace norrik {
namespace {

// Status codes are looked up by a linear scan of one constant table. The name and text lookups
// share that search and differ in their answer to a miss, while the communication test is a
// separate switch.
struct Entry {
  int code;
  const char* name;
  const char* text;
};

constexpr Entry kTable[] = {
    {0, "NRK_OK", "Success."},
#define NRK_ERROR(name, value, text) {value, #name, text},
#include "norrik/NrkErrors.inc"
#undef NRK_ERROR
};

const Entry* Find(int code) {
  for (const Entry& e : kTable)
    if (e.code == code) return &e;
  return nullptr;
}

}  // namespace

const char* ErrorName(int code) {
  const Entry* e = Find(code);
  return e ? e->name : nullptr;
}

const char* ErrorText(int code) {
  const Entry* e = Find(code);
  return e ? e->text : "Unknown status code.";
}

// A code missing from this switch counts as false, even if the table lists it.
bool IsCommunicationError(int code) {
  switch (code) {
    case NRK_ERR_PORT: case NRK_ERR_NO_ANSWER: case NRK_ERR_LINE_CUT: case NRK_ERR_DAMAGED_LINE:
    case NRK_ERR_PROTOCOL: case NRK_ERR_SPEED:
      return true;
    default:
      return false;
  }
}

}  // namespace norrik
