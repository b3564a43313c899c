// ShowCameraPicturesDialog NAME [--ready FILE] [--time MS]: opens the Get
// Camera Pictures dialog on the camera of TAMBER_COM (the emulator, run by
// emulator/with-camera), near the top-left corner of the screen, for
// screenshots. NAME is memory (camera memory, outside the albums, with some
// pictures added), album (inside an album), card (the memory card's albums),
// thumbnail (a picture's thumbnail shown) or erase (the erase form). Writes
// "x y width height" of the dialog to FILE once it has painted and closes it
// after MS milliseconds (default 4000).
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "testing/ScreenshotTimer.h"
#include "farlow/app/AcquireApp.h"
#include "farlow/core/CameraConnection.h"
#include "farlow/select/GetCameraPicturesDlg.h"
#include "hestrum/ResourceIds.h"

CAcquireApp g_app;

namespace {

std::string g_name;
ScreenshotTimer g_shot(4000);

BOOL CALLBACK FindDialog(HWND hwnd, LPARAM out) {
  if (IsWindowVisible(hwnd) && dynamic_cast<CGetCameraPicturesDlg*>(CWnd::FromHandlePermanent(hwnd))) {
    *reinterpret_cast<HWND*>(out) = hwnd;
    return FALSE;
  }
  return TRUE;
}

void SelectTree(CTreeCtrl& tree, const std::vector<std::string>& path) {
  HTREEITEM item = tree.GetRootItem();
  for (size_t i = 0; item;) {
    if (tree.GetItemText(item) == path[i]) {
      if (++i == path.size()) break;
      tree.Expand(item);
      item = tree.GetChildItem(item);
    } else {
      item = tree.GetNextSiblingItem(item);
    }
  }
  if (item) tree.SelectItem(item);
}

// Selects source entries (the last one focused) and sends the list's click.
void Pick(HWND d, int id, const std::vector<int>& indices) {
  HWND list = GetDlgItem(d, id);
  ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
  for (int i : indices)
    ListView_SetItemState(list, i, LVIS_SELECTED | (i == indices.back() ? LVIS_FOCUSED : 0), LVIS_SELECTED | LVIS_FOCUSED);
  NMITEMACTIVATE n{};
  n.hdr.hwndFrom = list;
  n.hdr.idFrom = static_cast<UINT_PTR>(id);
  n.hdr.code = NM_CLICK;
  SendMessageA(d, WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&n));
}

void Arrange(HWND d) {
  auto& dialog = *dynamic_cast<CGetCameraPicturesDlg*>(CWnd::FromHandlePermanent(d));
  auto click = [&](int id) { SendMessageA(GetDlgItem(d, id), BM_CLICK, 0, 0); };
  if (g_name == "memory" || g_name == "erase") {
    Pick(d, IDC_SEL_SOURCE, {1, 2});
    click(IDC_SEL_ADD);
    Pick(d, IDC_SEL_SOURCE, {2});
  } else if (g_name == "album") {
    SelectTree(dialog.m_tree, {"Tamber Camera", "Camera Memory", "HOLIDAY"});
    Pick(d, IDC_SEL_SOURCE, {0, 1});
    click(IDC_SEL_ADD);
    Pick(d, IDC_SEL_SOURCE, {1});
  } else if (g_name == "card") {
    SelectTree(dialog.m_tree, {"Tamber Camera", "Memory Card"});
    Pick(d, IDC_SEL_SOURCE, {0});
    click(IDC_SEL_ADD);
    Pick(d, IDC_SEL_SOURCE, {1});
  } else if (g_name == "thumbnail") {
    SelectTree(dialog.m_tree, {"Tamber Camera", "Camera Memory", "HOLIDAY"});
    SendMessageA(GetDlgItem(d, IDC_SEL_SHOW_THUMB), BM_SETCHECK, BST_CHECKED, 0);
    Pick(d, IDC_SEL_SOURCE, {1});
  }
  SetFocus(GetDlgItem(d, IDC_SEL_SOURCE));
}

void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
  HWND d = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), &FindDialog, reinterpret_cast<LPARAM>(&d));
  if (!d) return;
  if (g_shot.FirstSight()) {
    SetWindowPos(d, HWND_TOP, 20, 20, 0, 0, SWP_NOSIZE);
    Arrange(d);
    RedrawWindow(d, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  }
  g_shot.ReportAndClose(d);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: ShowCameraPicturesDialog NAME [--ready FILE] [--time MS]\n");
    return 2;
  }
  g_name = argv[1];
  for (int i = 2; i < argc; ++i) {
    g_shot.TakeOption(argc, argv, i);
  }
  const char* port = std::getenv("TAMBER_COM");
  if (!port || !g_app.BindResourceLibrary() || !g_app.m_connection) {
    std::fprintf(stderr, "needs TAMBER_COM and the resource library\n");
    return 1;
  }
  CCameraConnection& c = *g_app.m_connection;
  c.m_current.ComPort = static_cast<int16_t>(std::atoi(port));
  c.m_current.BaudRate = 1152;
  if (c.EnsureOpen(TRUE, FALSE) || c.GetStatus()) {
    std::fprintf(stderr, "the camera does not answer on COM%s\n", port);
    return 1;
  }
  CameraDialogChoices choices{0, 0, g_name == "thumbnail"};
  std::vector<CameraPictureEntry> chosen;
  SetTimer(nullptr, 0, 20, Tick);
  const INT_PTR result = c.RunCameraPicturesDialog(nullptr, g_name == "erase", choices, chosen);
  c.Close();
  return result == -1 ? 1 : 0;
}
