// ShowCameraFunctions NAME [--ready FILE] [--time MS]: opens the Camera
// Functions window on sample camera records (no camera needed), near the
// top-left corner of the screen, for screenshots. NAME is lcd-count,
// lcd-fraction, lcd-seconds, lcd-compensation (the status page with its
// display in each mode), lcd-plain (nothing set: no marks, the empty
// display), other, other-12h or album. Writes "x y width height" of the
// window to FILE once it has painted and closes it after MS milliseconds
// (default 4000).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "testing/ScreenshotTimer.h"
#include "farlow/camfn/CameraFunctionsDlg.h"
#include "farlow/app/AcquireApp.h"
#include "farlow/core/CameraConnection.h"
#include "hestrum/ResourceIds.h"

CAcquireApp g_app;

namespace {

CCameraFunctionsDlg* g_dialog = nullptr;
std::string g_name;
ScreenshotTimer g_shot(4000);

// The records the window is opened with, as the camera would report them.
void SampleRecords(CCameraConnection& c, char* albums) {
  NrkCameraConfig& k = *c.m_config52;
  k = NrkCameraConfig{};
  k.powerSaveTimeout = 120;
  k.lcdSleepTimeout = 60;
  k.quality = 2;
  k.flash = 1;
  k.selfTimer = 1;
  k.focusMode = 1;
  k.zoom = 3;
  k.dateDisplay = 0;
  k.timeDisplay = g_name == "other-12h" ? 0 : 1;
  k.defaultFlash = 0;
  k.exposureComp = 0;
  if (g_name == "lcd-fraction") {
    k.manualExposure = 1;
    k.exposureUs = 8000;  // 1/125 sec.
  } else if (g_name == "lcd-seconds") {
    k.manualExposure = 1;
    k.exposureUs = 16000000;  // 16 sec.
  } else if (g_name == "lcd-compensation") {
    k.exposureComp = -15;
  } else if (g_name == "lcd-plain") {
    k.quality = 0;
    k.flash = 0;
    k.selfTimer = 0;
    k.focusMode = 0;
  }
  NrkStatus60& s = *c.m_status60;
  s = NrkStatus60{};
  s.batteryLevel = 1;
  s.cardInUse = g_name != "lcd-plain";
  s.cardPresent = 1;
  const int16_t memory[4] = {3, 24, 48, 96}, card[4] = {12, 87, 156, 310};
  std::memcpy(s.roomInMemory, memory, sizeof memory);
  std::memcpy(s.roomOnCard, card, sizeof card);
  if (g_name == "lcd-plain") s.roomInMemory[0] = 0;
  c.m_status48->picturesInMemory = 4;
  const int16_t clock[9] = {5, 45, 21, 18, 11, 126, 5, 351, 0};  // 18 December 2026, 21:45
  std::memcpy(c.m_config24->clock, clock, sizeof clock);
  std::snprintf(c.m_userName.get(), NRK_USER_NAME_SIZE, "%s", "TAMBER USER");
  c.m_config24->userName = c.m_userName.get();
  const char* const names[8] = {"HOLIDAY", "PARTY", "FAMILY", "", "", "", "", ""};
  for (int i = 0; i < 8; ++i) std::snprintf(albums + 15 * i, 15, "%s", names[i]);
  c.m_activeAlbum = 2;
}

void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
  HWND d = g_dialog ? g_dialog->m_hWnd : nullptr;
  if (!d || !IsWindowVisible(d) || !g_dialog->m_sheet) return;
  if (g_shot.FirstSight()) {
    SetWindowPos(d, HWND_TOP, 20, 20, 0, 0, SWP_NOSIZE);
    CCmSheet& sheet = *g_dialog->m_sheet;
    if (g_name.rfind("other", 0) == 0) sheet.SetActivePage(1);
    if (g_name == "album") sheet.SetActivePage(2);
    if (g_name == "lcd-fraction" || g_name == "lcd-seconds") sheet.m_lcd.SetDisplayMode(camfn::kDisplayShutter);
    if (g_name == "lcd-compensation") sheet.m_lcd.SetDisplayMode(camfn::kDisplayCompensation);
    RedrawWindow(d, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  }
  g_shot.ReportAndClose(d);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: ShowCameraFunctions NAME [--ready FILE] [--time MS]\n");
    return 2;
  }
  g_name = argv[1];
  for (int i = 2; i < argc; ++i) {
    g_shot.TakeOption(argc, argv, i);
  }
  if (!g_app.BindResourceLibrary() || !g_app.m_connection || g_app.m_connection->m_recordsFailed) {
    std::fprintf(stderr, "no resource library or connection\n");
    return 1;
  }
  char albums[kAlbumNamesSize] = {};
  SampleRecords(*g_app.m_connection, albums);
  CCameraFunctionsDlg dialog(albums);
  g_dialog = &dialog;
  const UINT_PTR timer = SetTimer(nullptr, 0, 50, &Tick);
  const INT_PTR result = dialog.DoModal();
  KillTimer(nullptr, timer);
  return result == -1 ? 1 : 0;
}
