// CWinApp and the framework's module start and stop.
#include "framework/WinApp.h"

#include "framework/Module.h"
#include "framework/Wnd.h"

// Registers the module's application object for as long as it lives, derives its profile and help
// file names from the module's path, and runs its start and stop from the DLL entry point.
// AfxDllMain calls AfxWinInit before InitInstance, so the instance handle and both names are set
// by the time InitInstance runs. The profile methods build a temporary fw::ProfileFile on
// m_profileName at each call, and WinHelp reads m_helpPath, so both depend on AfxWinInit having
// found a registered object.
CWinApp::CWinApp() { fw::RegisterApp(this); }

CWinApp::~CWinApp() { fw::UnregisterApp(this); }

BOOL CWinApp::PreTranslateMessage(MSG* msg) {
  if (!msg) return FALSE;
  for (HWND hwnd = msg->hwnd; hwnd; hwnd = ::GetParent(hwnd)) {
    if (CWnd* wnd = CWnd::FromHandlePermanent(hwnd))
      if (wnd->PreTranslateMessage(msg)) return TRUE;
    // GetParent of a top-level window names its owner: stop at the top level.
    if (!(::GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD)) break;
  }
  return FALSE;
}

void CWinApp::WinHelp(DWORD_PTR data, UINT command, HWND caller) {
  HWND top = caller ? ::GetAncestor(caller, GA_ROOT) : nullptr;
  ::WinHelpA(top, m_helpPath.c_str(), command, data);
}

int CWinApp::GetProfileInt(const char* section, const char* key, int defaultValue) const {
  return fw::ProfileFile(m_profileName).GetInt(section, key, defaultValue);
}
std::string CWinApp::GetProfileString(const char* section, const char* key, const char* defaultText) const {
  return fw::ProfileFile(m_profileName).GetString(section, key, defaultText);
}
bool CWinApp::WriteProfileInt(const char* section, const char* key, int value) const {
  return fw::ProfileFile(m_profileName).WriteInt(section, key, value);
}
bool CWinApp::WriteProfileString(const char* section, const char* key, const std::string& value) const {
  return fw::ProfileFile(m_profileName).WriteString(section, key, value);
}

void AfxWinInit(HINSTANCE instance) {
  fw::SetInstanceHandle(instance);
  char path[MAX_PATH] = {};
  DWORD n = GetModuleFileNameA(instance, path, MAX_PATH);
  // GetModuleFileNameA returns the buffer size when it had to cut the path. That result and a
  // failure both leave full empty, and the names become ".INI" and ".HLP".
  std::string full(path, n < MAX_PATH ? n : 0);
  const size_t slash = full.find_last_of("\\/");
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = full.find_last_of('.');
  // A dot before nameStart belongs to a folder. In C:\a.b\tool the last dot is at 4 and nameStart
  // is 7, so dot moves to the end, 11, and the names are tool.INI and C:\a.b\tool.HLP.
  if (dot == std::string::npos || dot < nameStart) dot = full.size();
  if (CWinApp* app = AfxGetApp()) {
    app->m_hInstance = instance;
    app->m_profileName = full.substr(nameStart, dot - nameStart) + ".INI";
    app->m_helpPath = full.substr(0, dot) + ".HLP";
  }
}

namespace {
bool g_initialised = false;  // InitInstance succeeded: detach runs ExitInstance
}

BOOL AfxDllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  try {
    if (reason == DLL_PROCESS_ATTACH) {
      DisableThreadLibraryCalls(instance);
      AfxWinInit(instance);
      CWinApp* app = AfxGetApp();
      // A module without an application object counts as started. After a FALSE from InitInstance
      // the loader still sends a detach, and the flag then keeps ExitInstance from running.
      g_initialised = !app || app->InitInstance();
      return g_initialised ? TRUE : FALSE;
    }
    if (reason == DLL_PROCESS_DETACH) {
      CWinApp* app = AfxGetApp();
      if (app && g_initialised) app->ExitInstance();
      g_initialised = false;
    }
    return TRUE;
  } catch (...) {
    return reason == DLL_PROCESS_ATTACH ? FALSE : TRUE;
  }
}
