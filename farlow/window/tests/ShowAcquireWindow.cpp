// ShowAcquireWindow --com N [--ready FILE] [--progress-ready FILE] [--time MS]: opens the acquire window
// through the library's exports with a grid of 12 camera thumbnails (the
// camera's six first pictures, each listed twice), three of them selected and
// one of those turned a quarter to the left, near the top-left corner of the
// screen, for screenshots. The camera emulator must answer on COM N at
// 230400 bit/s. Writes "x y width height" of the window to FILE once
// it has painted and closes it after MS milliseconds (default 4000). With
// --progress-ready, writes the place of the progress window that shows while
// the thumbnails are fetched (a paced camera keeps it up long enough) and
// waits up to two seconds for that file to be removed.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "acquire/AcquireRecords.h"
#include "farlow/app/AcquireApp.h"
#include "farlow/core/CameraConnection.h"
#include "farlow/core/tests/ChosenPictures.h"
#include "farlow/window/AcquireDlg.h"
#include "hestrum/ResourceIds.h"

CAcquireApp g_app;

namespace {


void WINAPI Callback(uint16_t, TransferReadyRecord*, uint32_t) {}

const char* g_progressReady = nullptr;
bool g_progressReported = false;

// The progress window: a visible window of this thread with the bar 1003.
BOOL CALLBACK FindProgress(HWND w, LPARAM lp) {
  if (IsWindowVisible(w) && GetDlgItem(w, IDC_PROG_BAR)) {
    *reinterpret_cast<HWND*>(lp) = w;
    return FALSE;
  }
  return TRUE;
}

// Runs from the progress window's own message pump while the thumbnails come.
void CALLBACK ProgressTick(HWND, UINT, UINT_PTR, DWORD) {
  if (!g_progressReady || g_progressReported) return;
  HWND progress = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindProgress, reinterpret_cast<LPARAM>(&progress));
  if (!progress) return;
  // Past the first few percent, so that the bar shows.
  char percent[16] = {};
  GetDlgItemTextA(progress, IDC_PROG_PERCENT, percent, sizeof percent);
  if (std::atoi(percent) < 20) return;
  g_progressReported = true;
  RECT rc;
  GetWindowRect(progress, &rc);
  if (FILE* f = std::fopen(g_progressReady, "w")) {
    std::fprintf(f, "%ld %ld %ld %ld\n", rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
    std::fclose(f);
  }
  // Hold the fetch while the picture is taken: paint, and wait for the file to go.
  for (DWORD start = GetTickCount(); GetTickCount() - start < 2000;) {
    MSG msg;
    while (PeekMessageA(&msg, progress, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    UpdateWindow(progress);
    if (GetFileAttributesA(g_progressReady) == INVALID_FILE_ATTRIBUTES) break;
    Sleep(20);
  }
}

void ClickPicture(HWND w, const CThumbnailPicture* p, WPARAM keys) {
  const LPARAM at = MAKELPARAM((p->m_cell.left + p->m_cell.right) / 2, (p->m_cell.top + p->m_cell.bottom) / 2);
  SendMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON | keys, at);
  SendMessageA(w, WM_LBUTTONUP, keys, at);
}

}  // namespace

int main(int argc, char** argv) {
  const char* ready = nullptr;
  DWORD lifetime = 4000;
  int port = 0;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--com") && i + 1 < argc) port = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--progress-ready") && i + 1 < argc) g_progressReady = argv[++i];
    if (!std::strcmp(argv[i], "--ready") && i + 1 < argc) ready = argv[++i];
    else if (!std::strcmp(argv[i], "--time") && i + 1 < argc) lifetime = static_cast<DWORD>(std::atoi(argv[++i]));
  }
  auto* connection = new CCameraConnection();
  delete g_app.m_connection;
  g_app.m_connection = connection;
  ChosenPictures user;
  g_app.m_user = &user;
  connection->m_current.ComPort = static_cast<int16_t>(port);
  connection->m_current.BaudRate = 2304;
  const CameraPictureEntry six[] = {Entry(0, 0, 1), Entry(0, 0, 2), Entry(0, 1, 1),
                                    Entry(0, 1, 2), Entry(1, 1, 1), Entry(1, 2, 1)};
  for (int round = 0; round < 2; ++round) user.choice.insert(user.choice.end(), std::begin(six), std::end(six));

  HWND hwnd = TwSrcUIOpen(nullptr, -1, &Callback);
  auto* window = dynamic_cast<CAcquireDlg*>(g_app.m_acquireWindow);
  if (!hwnd || !window) {
    std::fprintf(stderr, "the acquire window did not open\n");
    return 1;
  }
  SetWindowPos(hwnd, HWND_TOP, 20, 20, 0, 0, SWP_NOSIZE);
  SetTimer(nullptr, 0, 20, ProgressTick);
  SendMessageA(GetDlgItem(hwnd, IDC_ACQ_CAMERA), BM_CLICK, 0, 0);
  if (connection->m_pictures.size() != 12) {
    std::fprintf(stderr, "%u pictures listed, not 12\n", unsigned(connection->m_pictures.size()));
    TwSrcUIClose(hwnd);
    return 1;
  }
  UpdateWindow(hwnd);  // the paint places the cells
  // Turn the sixth picture alone, then select the second and the fourth too
  // (all three in the first two rows, which the pane shows).
  ClickPicture(hwnd, connection->m_pictures[5], 0);
  window->RotateSelection(1);
  ClickPicture(hwnd, connection->m_pictures[1], MK_CONTROL);
  ClickPicture(hwnd, connection->m_pictures[3], MK_CONTROL);
  RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);

  const DWORD start = GetTickCount();
  bool reported = false;
  MSG msg;
  while (IsWindow(hwnd) && GetTickCount() - start < lifetime) {
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (!TwSrcUIIsDialogMessage(hwnd, &msg)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
    }
    if (!reported && GetTickCount() - start > 1200) {
      reported = true;
      RECT rc;
      GetWindowRect(hwnd, &rc);
      if (ready)
        if (FILE* f = std::fopen(ready, "w")) {
          std::fprintf(f, "%ld %ld %ld %ld\n", rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
          std::fclose(f);
        }
    }
    Sleep(20);
  }
  if (IsWindow(hwnd)) TwSrcUIClose(hwnd);
  connection->Close();
  return 0;
}
