// The stand-in TWAIN_32.DLL: DSM_Entry takes only DAT_NULL notifications.
#include <windows.h>

#include "StubSourceManager.h"

namespace {
StubManagerState g_state;
}

extern "C" {

__declspec(dllexport) StubManagerState* __cdecl StubManager_State() { return &g_state; }

TW_UINT16 WINAPI DSM_Entry(TW_IDENTITY* origin, TW_IDENTITY*, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                           TW_MEMREF) {
  if (dg != DG_CONTROL || dat != DAT_NULL || (msg != MSG_XFERREADY && msg != MSG_CLOSEDSREQ))
    return TWRC_FAILURE;
  if (origin) g_state.sourceId = origin->Id;
  if (msg == MSG_XFERREADY)
    ++g_state.xferReadyCount;
  else
    ++g_state.closeRequestCount;
  if (g_state.onNotify) g_state.onNotify(msg);
  return msg == MSG_XFERREADY ? g_state.xferReadyAnswer : g_state.closeRequestAnswer;
}
}
