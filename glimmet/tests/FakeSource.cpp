// A stand-in data source for the source manager's tests: its product name is
// its own file name without ".ds", so one build copied under two names makes
// two sources. It opens and closes and answers nothing else.
#include <windows.h>

#include <cstring>

#include "twain/Twain.h"

extern "C" TW_UINT16 WINAPI DS_Entry(TW_IDENTITY* origin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
  if (dg != DG_CONTROL) return TWRC_FAILURE;
  if (dat == DAT_IDENTITY && msg == MSG_GET) {
    auto* id = static_cast<TW_IDENTITY*>(data);
    HMODULE self = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&DS_Entry), &self);
    char path[MAX_PATH] = {};
    GetModuleFileNameA(self, path, MAX_PATH);
    const char* name = std::strrchr(path, '\\') ? std::strrchr(path, '\\') + 1 : path;
    const TW_UINT32 keep = id->Id;
    *id = TW_IDENTITY{};
    id->Id = keep;
    id->ProtocolMajor = 1;
    id->ProtocolMinor = 9;
    id->SupportedGroups = DG_CONTROL | DG_IMAGE;
    std::strncpy(id->Manufacturer, "Test", sizeof id->Manufacturer - 1);
    const size_t n = std::strlen(name) > 3 ? std::strlen(name) - 3 : 0;
    std::strncpy(id->ProductName, name, n < sizeof id->ProductName ? n : sizeof id->ProductName - 1);
    return TWRC_SUCCESS;
  }
  if (dat == DAT_IDENTITY && (msg == MSG_OPENDS || msg == MSG_CLOSEDS)) return TWRC_SUCCESS;
  if (dat == DAT_STATUS) {
    static_cast<TW_STATUS*>(data)->ConditionCode = TWCC_SUCCESS;
    return TWRC_SUCCESS;
  }
  return TWRC_FAILURE;
}
