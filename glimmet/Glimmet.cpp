// The module's entry points: attach and detach create and destroy the one
// data source, and DS_Entry hands every triplet to it.
#include <windows.h>

#include "AcquireLink.h"
#include "Memory.h"
#include "DataSource.h"
#include "TripletNames.h"
#include "diag/DiagLog.h"

using glimmet::CDataSource;
using glimmet::g_dataSource;

namespace glimmet {
namespace {
// One line for a triplet the source answered: its names, what it was about
// (a capability, a posted message), the return code and the condition code.
// Events the source did not take are left out: every message of the
// application passes by.
void LogTriplet(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data, TW_UINT16 rc) {
  char detail[48] = "";
  if (dat == DAT_EVENT) {
    if (rc == TWRC_NOTDSEVENT) return;
    if (IsReadable(data, sizeof(TW_EVENT)) && static_cast<TW_EVENT*>(data)->TWMessage != MSG_NULL)
      wsprintfA(detail, " posts 0x%04x", static_cast<TW_EVENT*>(data)->TWMessage);
  } else if (dat == DAT_CAPABILITY && IsReadable(data, sizeof(TW_CAPABILITY))) {
    wsprintfA(detail, " cap 0x%04x", static_cast<TW_CAPABILITY*>(data)->Cap);
  }
  TW_UINT16 cc = g_conditionCode;
  if (dat == DAT_STATUS && rc == TWRC_SUCCESS && IsReadable(data, sizeof(TW_STATUS)))
    cc = static_cast<TW_STATUS*>(data)->ConditionCode;
  DIAG_LOG("Glimmet", "%s%s -> TWRC %u TWCC %u", TripletText(dg, dat, msg).c_str(), detail, rc, cc);
}
}  // namespace
}  // namespace glimmet

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  try {
    if (reason == DLL_PROCESS_ATTACH) {
      DisableThreadLibraryCalls(instance);
      new CDataSource(instance);
    } else if (reason == DLL_PROCESS_DETACH) {
      // A non-null reserved means the process is ending: the acquire library
      // is not called then. Unloaded by FreeLibrary, the source still closes
      // an open window and the camera driver through it.
      glimmet::g_processEnding = reserved != nullptr;
      delete g_dataSource;
      // The acquire library goes with the source, as an imported library
      // does: its settings are saved now and read again at the next load.
      if (!reserved) glimmet::AcquireLibrary::Unload();
    }
  } catch (...) {
    return FALSE;
  }
  return TRUE;
}

// The data source entry: every operation of the source manager arrives here.
extern "C" TW_UINT16 WINAPI DS_Entry(TW_IDENTITY* origin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                                     TW_MEMREF data) {
  try {
    if (!g_dataSource) return TWRC_FAILURE;
    const TW_UINT16 rc = g_dataSource->Entry({origin, dg, dat, msg, data});
    if (diag::Enabled()) glimmet::LogTriplet(dg, dat, msg, data, rc);
    return rc;
  } catch (...) {
    return TWRC_FAILURE;
  }
}
