// CWinApp: the module's application object. Exactly one per module, a global
// constructed when the module loads; the module's entry point initialises it
// on attach (InitInstance) and runs its exit on detach (ExitInstance).
#pragma once
#include <windows.h>

#include <string>

#include "framework/Object.h"
#include "framework/Profile.h"

class CWnd;

class CWinApp : public CObject {
 public:
  CWinApp();
  ~CWinApp() override;

  virtual BOOL InitInstance() { return TRUE; }
  virtual int ExitInstance() { return 0; }

  // The message filter: offers the message to the objects of the window it is
  // for and of each parent up to its top-level window, innermost first.
  // TRUE when one of them took it (it must then not be dispatched).
  virtual BOOL PreTranslateMessage(MSG* msg);

  // Opens the module's help file (its own name with the extension .HLP).
  virtual void WinHelp(DWORD_PTR data, UINT command, HWND caller);

  // Profile functions on the module's own profile file (its name with .INI,
  // in the Windows directory).
  int GetProfileInt(const char* section, const char* key, int defaultValue) const;
  std::string GetProfileString(const char* section, const char* key, const char* defaultText) const;
  bool WriteProfileInt(const char* section, const char* key, int value) const;
  bool WriteProfileString(const char* section, const char* key, const std::string& value) const;

  HINSTANCE m_hInstance = nullptr;
  CWnd* m_pMainWnd = nullptr;  // not owned
  std::string m_profileName;   // "<module>.INI"
  std::string m_helpPath;      // full path of "<module>.HLP"
};

// Sets up the framework for a module and its application object: instance
// and resource handle, profile and help names. A DLL calls it from its entry
// point; a program may call it itself.
void AfxWinInit(HINSTANCE instance);

// The body of a DLL entry point that uses the framework: attach initialises
// the module and runs the application object's InitInstance (a failure fails
// the load), detach runs its ExitInstance. No exception leaves it.
BOOL AfxDllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);
