// ShowDiskPicturesDialog [--ready FILE] [--time MS]: opens the Get Disk
// Pictures dialog on a folder of ZPT pictures it writes under C:\, near the
// top-left corner of the screen, for screenshots: two pictures added, one
// more selected in the file list with its thumbnail shown. Writes
// "x y width height" of the dialog to FILE once it has painted, closes it
// after MS milliseconds (default 4000) and removes the folder.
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
#include "farlow/select/GetDiskPicturesDlg.h"
#include "hestrum/ResourceIds.h"
#include "norrik/imaging/Imaging.h"
#include "norrik/zpt/Zpt.h"

CAcquireApp g_app;

namespace {

const char* const kFolder = "C:\\Tamber Pictures";
const char* const kFiles[] = {"Beach.ZPT", "Garden.ZPT", "Harbour.ZPT", "Market.ZPT"};

CGetDiskPicturesDlg* g_dialog = nullptr;
ScreenshotTimer g_shot(4000);

bool WritePicture(const std::string& path, uint32_t seed) {
  norrik::imaging::Image scene;
  if (norrik::imaging::MakeScene(seed, 640, 480, scene) != norrik::imaging::Status::Ok) return false;
  norrik::zpt::WriteRequest request;
  request.cameraType = 104;
  request.image = &scene;
  request.attributes.quality = 1;
  request.attributes.taken = norrik::zpt::DateTime{2001, 7, 14, 11, 30, 0};
  request.attributes.name = "PICTURE";
  std::vector<uint8_t> bytes;
  if (norrik::zpt::Write(request, bytes) != norrik::zpt::Status::Ok) return false;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  std::fclose(f);
  return ok;
}

int Find(HWND list, const char* text) {
  LVFINDINFOA find{};
  find.flags = LVFI_STRING;
  find.psz = text;
  return static_cast<int>(SendMessageA(list, LVM_FINDITEMA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)));
}

void Select(HWND list, const std::vector<int>& items) {
  LVITEMA state{};
  state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
  for (int i : items) {
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageA(list, LVM_SETITEMSTATE, i, reinterpret_cast<LPARAM>(&state));
  }
}

void Notify(HWND d, int id, UINT code) {
  NMHDR header{GetDlgItem(d, id), static_cast<UINT_PTR>(id), code};
  SendMessageA(d, WM_NOTIFY, id, reinterpret_cast<LPARAM>(&header));
}

void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
  HWND d = g_dialog ? g_dialog->m_hWnd : nullptr;
  if (!d || !IsWindowVisible(d)) return;
  if (g_shot.FirstSight()) {
    SetWindowPos(d, HWND_TOP, 20, 20, 0, 0, SWP_NOSIZE);
    HWND source = GetDlgItem(d, IDC_SEL_SOURCE);
    SetFocus(source);
    Select(source, {Find(source, "Beach.ZPT"), Find(source, "Harbour.ZPT")});
    Notify(d, IDC_SEL_SOURCE, NM_CLICK);
    SendMessageA(GetDlgItem(d, IDC_SEL_ADD), BM_CLICK, 0, 0);
    SetFocus(source);
    Select(source, {Find(source, "Garden.ZPT")});
    Notify(d, IDC_SEL_SOURCE, NM_CLICK);  // Show Thumbnail is on: shows Garden
    RedrawWindow(d, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  }
  g_shot.ReportAndClose(d);
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    g_shot.TakeOption(argc, argv, i);
  }
  if (!g_app.BindResourceLibrary() || !g_app.m_connection) {
    std::fprintf(stderr, "no resource library\n");
    return 1;
  }
  CreateDirectoryA(kFolder, nullptr);
  CreateDirectoryA((std::string(kFolder) + "\\Older").c_str(), nullptr);
  uint32_t seed = 11;
  for (const char* name : kFiles)
    if (!WritePicture(std::string(kFolder) + "\\" + name, seed++)) std::fprintf(stderr, "cannot write %s\n", name);
  CCameraConnection& c = *g_app.m_connection;
  int result = 1;
  if (c.EnsureOpen(TRUE, TRUE) == 0) {
    CGetDiskPicturesDlg dialog(nullptr, c.m_camera.get());
    dialog.m_source.m_filter = "*.ZPT";
    dialog.m_tree.m_target = kFolder;
    dialog.m_tree.m_currentFolder = kFolder;
    dialog.m_showThumbnail = true;
    g_dialog = &dialog;
    SetTimer(nullptr, 0, 20, Tick);
    result = dialog.DoModal() == -1 ? 1 : 0;
    g_dialog = nullptr;
    c.Close();
  }
  for (const char* name : kFiles) DeleteFileA((std::string(kFolder) + "\\" + name).c_str());
  RemoveDirectoryA((std::string(kFolder) + "\\Older").c_str());
  RemoveDirectoryA(kFolder);
  return result;
}
