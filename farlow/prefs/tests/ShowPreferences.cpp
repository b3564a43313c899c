// ShowPreferences PAGE [--ready FILE] [--time MS]: opens the Preferences
// window with sample settings on one page (com, display or xfer; com-ports:
// the Connection Setup page of a machine with ports beyond COM4, its port
// list dropped down), near the
// top-left corner of the screen, for screenshots. Writes "x y width height"
// of the window to FILE once it has painted and closes it after MS
// milliseconds (default 4000).
#include <windows.h>

#include <commctrl.h>
#include <prsht.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "testing/ScreenshotTimer.h"
#include "farlow/app/AcquireApp.h"
#include "farlow/prefs/PreferencesDlg.h"
#include "hestrum/ResourceIds.h"

CAcquireApp g_app;

namespace {

CPreferencesDlg* g_dialog = nullptr;
int g_page = 0;
bool g_dropPorts = false;

BOOL CALLBACK DropPortList(HWND w, LPARAM) {
  if (GetDlgCtrlID(w) == IDC_PCOM_PORT && IsWindowVisible(w)) SendMessageA(w, CB_SHOWDROPDOWN, TRUE, 0);
  return TRUE;
}
ScreenshotTimer g_shot(4000);

void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
  HWND d = g_dialog ? g_dialog->m_hWnd : nullptr;
  if (!d || !IsWindowVisible(d)) return;
  if (g_shot.FirstSight()) {
    SetWindowPos(d, HWND_TOP, 20, 20, 0, 0, SWP_NOSIZE);
    for (HWND w = GetWindow(d, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
      if (SendMessageA(w, PSM_GETTABCONTROL, 0, 0)) SendMessageA(w, PSM_SETCURSEL, g_page, 0);
    RedrawWindow(d, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    if (g_dropPorts) EnumChildWindows(d, DropPortList, 0);
  }
  g_shot.ReportAndClose(d);
}

}  // namespace

int main(int argc, char** argv) {
  const char* pages[] = {"com", "display", "xfer"};
  g_page = -1;
  for (int i = 0; argc >= 2 && i < 3; ++i)
    if (!std::strcmp(argv[1], pages[i])) g_page = i;
  if (argc >= 2 && !std::strcmp(argv[1], "com-ports")) {
    g_page = 0;
    g_dropPorts = true;
  }
  if (g_page < 0) {
    std::fprintf(stderr, "usage: ShowPreferences com|com-ports|display|xfer [--ready FILE] [--time MS]\n");
    return 2;
  }
  for (int i = 2; i < argc; ++i) {
    g_shot.TakeOption(argc, argv, i);
  }
  if (!g_app.BindResourceLibrary() || !g_app.m_connection) {
    std::fprintf(stderr, "no resource library\n");
    return 1;
  }
  // Sample settings: COM 2 at 115200 bit/s, a warm monitor, 640 x 480.
  CCameraConnection& c = *g_app.m_connection;
  const uint8_t ports[5] = {1, 1, 1, 0, 0};
  std::memcpy(c.m_portAvailable, ports, sizeof ports);
  c.m_current = SettingsRecord{2, 1152, 2, 0, 0.625, 0.34, 0.28, 0.605, 0.155, 0.07, 1.8, 9300.0};
  if (g_dropPorts) {
    // COM1 and COM3, and USB adapters on COM7, COM12 and COM20; COM 12 saved.
    std::fill(std::begin(c.m_portAvailable), std::end(c.m_portAvailable), 0);
    for (int n : {0, 1, 3, 7, 12, 20}) c.m_portAvailable[n] = 1;
    c.m_current.ComPort = 12;
  }
  c.m_saved = c.m_current;
  settings::SetFactoryColours(c.m_saved);
  CPreferencesDlg dialog(nullptr, &c);
  g_dialog = &dialog;
  SetTimer(nullptr, 0, 20, Tick);
  return dialog.DoModal() == -1 ? 1 : 0;
}
