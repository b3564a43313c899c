// The module's entry points: attach and detach create and destroy the one
// data source, and DS_Entry hands every triplet to it.
#include <windows.h>

#include "AcquireLink.h"
#include "DataSource.h"

using glimmet::CDataSource;
using glimmet::g_dataSource;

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
    return g_dataSource->Entry({origin, dg, dat, msg, data});
  } catch (...) {
    return TWRC_FAILURE;
  }
}
