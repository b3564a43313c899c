// Shows our source manager's Select Source dialog for a screenshot: it opens
// the manager beside this program and asks it for MSG_USERSELECT; the dialog
// lists the sources the manager finds (TAMBER_DSM_SOURCES names the folder).
// Options: --ready FILE, --time MS (tools/testing/ScreenshotTimer.h); the
// dialog is cancelled when the time is up, so no default source changes.
#include <windows.h>

#include <cstdio>
#include <string>

#include "testing/ScreenshotTimer.h"
#include "twain/Twain.h"

namespace {

ScreenshotTimer g_timer(2500);

BOOL CALLBACK FindDialog(HWND window, LPARAM out) {
  char caption[64] = {};
  GetWindowTextA(window, caption, sizeof caption);
  if (std::strcmp(caption, "Select Source") != 0 || !IsWindowVisible(window)) return TRUE;
  *reinterpret_cast<HWND*>(out) = window;
  return FALSE;
}

void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
  HWND dialog = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindDialog, reinterpret_cast<LPARAM>(&dialog));
  if (!dialog) return;
  if (g_timer.FirstSight()) return;
  g_timer.ReportAndClose(dialog);
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) g_timer.TakeOption(argc, argv, i);
  char self[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string dir(self);
  dir = dir.substr(0, dir.find_last_of('\\'));
  HMODULE dsm = LoadLibraryA((dir + "\\TWAIN_32.DLL").c_str());
  auto entry = dsm ? reinterpret_cast<DSMENTRYPROC>(reinterpret_cast<void*>(GetProcAddress(dsm, "DSM_Entry"))) : nullptr;
  if (!entry) {
    std::fprintf(stderr, "ShowSelectSource: no TWAIN_32.DLL in %s\n", dir.c_str());
    return 1;
  }
  HWND window = CreateWindowA("STATIC", "application", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  TW_IDENTITY app{};
  app.ProtocolMajor = 1;
  app.ProtocolMinor = 9;
  app.SupportedGroups = DG_CONTROL | DG_IMAGE;
  std::strcpy(app.ProductName, "ShowSelectSource");
  if (entry(&app, nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &window) != TWRC_SUCCESS) return 1;
  SetTimer(nullptr, 0, 100, Tick);
  TW_IDENTITY chosen{};
  const TW_UINT16 rc = entry(&app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, &chosen);
  std::printf("MSG_USERSELECT: %u\n", rc);
  entry(&app, nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &window);
  return rc == TWRC_CANCEL ? 0 : 1;
}
