// A handler's outcome: a TWAIN return code and, for failures, the condition
// code to record. Return and condition codes overlap in value (TWRC_NOTDSEVENT
// and TWCC_OPERATIONERROR are both 5), so they travel as a pair.
#pragma once
#include "twain/Twain.h"

namespace glimmet {

struct Result {
  TW_UINT16 rc = TWRC_SUCCESS;
  TW_UINT16 cc = TWCC_SUCCESS;

  static Result Ok() { return {}; }
  // An outcome that is not a failure: TWRC_CANCEL, TWRC_DSEVENT, TWRC_NOTDSEVENT, TWRC_XFERDONE.
  static Result Return(TW_UINT16 rc) { return {rc, TWCC_SUCCESS}; }
  static Result Fail(TW_UINT16 cc) { return {TWRC_FAILURE, cc}; }
  // Out of memory (and a few refusals the caller must check): TWRC_CHECKSTATUS, condition 2.
  static Result CheckStatus() { return {TWRC_CHECKSTATUS, TWCC_LOWMEMORY}; }
  // A failure the acquire library reported, its code with the library bit set.
  static Result Library(int code) { return Fail(TW_UINT16(0x8000 | (code & 0x7fff))); }

  bool ok() const { return rc == TWRC_SUCCESS; }
  bool failed() const { return rc == TWRC_FAILURE; }
};

}  // namespace glimmet
