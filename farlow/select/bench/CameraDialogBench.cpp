// farlow_camera_dialog_bench [RUNS] [PICTURES]: times the opening of the Get
// Camera Pictures dialog, from DoModal to the dialog shown and painted with
// its tree and source list, on a camera of PICTURES pictures (default 100),
// against the line time of the bytes the opening moves (the emulator's own
// read and write counters around it, at ten bit times per byte). Runs
// against the paced emulator (TAMBER_COM; the emulator's pid file lies next
// to TAMBER_CAMERA_CONTROL); it first takes pictures until the camera holds
// PICTURES, spread over no album, HOLIDAY and PARTY.
//
// Times come from QueryPerformanceCounter; figures are medians.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "testing/EmulatorIo.h"
#include "WinTestSupport.h"
#include "farlow/app/AcquireApp.h"
#include "farlow/core/CameraConnection.h"
#include "farlow/select/GetCameraPicturesDlg.h"

CAcquireApp g_app;

namespace {

LARGE_INTEGER Now() {
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return t;
}
double Seconds(const LARGE_INTEGER& a, const LARGE_INTEGER& b) {
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  return double(b.QuadPart - a.QuadPart) / double(f.QuadPart);
}
double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

constexpr UINT kOpened = WM_APP + 1;

// The dialog as the connection runs it, marking when its contents were read
// and when it first stood painted.
class TimedDialog : public CGetCameraPicturesDlg {
 public:
  using CGetCameraPicturesDlg::CGetCameraPicturesDlg;
  int16_t FetchCameraContents() override {
    fetchStart = Now();
    const int16_t rc = CGetCameraPicturesDlg::FetchCameraContents();
    fetchEnd = Now();
    return rc;
  }
  BOOL OnInitDialog() override {
    initStart = Now();
    const BOOL r = CGetCameraPicturesDlg::OnInitDialog();
    initEnd = Now();
    PostMessage(kOpened);
    return r;
  }
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != kOpened) return CGetCameraPicturesDlg::OnMessage(message, wParam, lParam);
    ShowWindow(SW_SHOW);
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    GdiFlush();
    painted = Now();
    listed = m_source.GetItemCount();
    pictures = Contents().Total();
    EndDialog(IDCANCEL);
    return 0;
  }
  LARGE_INTEGER fetchStart{}, fetchEnd{}, initStart{}, initEnd{}, painted{};
  int listed = 0;
  int pictures = 0;  // read from the camera
};

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const int wanted = argc > 2 ? std::max(1, std::atoi(argv[2])) : 100;
  const char* port = std::getenv("TAMBER_COM");
  if (!port || !g_app.BindResourceLibrary()) {
    std::printf("FAIL needs TAMBER_COM (run under emulator/with-camera) and the resource library\n");
    return 1;
  }
  EmulatorIoCounters emulator;
  emulator.Find();
  TestIniFile ini;
  auto* connection = new CCameraConnection(ini.Name());
  delete g_app.m_connection;
  g_app.m_connection = connection;
  connection->m_current.ComPort = int16_t(std::atoi(port));
  connection->m_current.BaudRate = 1152;
  const double bps = 115200;
  connection->m_quiet = 1;  // no Taking Picture notice
  int16_t rc = connection->EnsureOpen(FALSE, FALSE);
  if (!rc) rc = connection->GetStatus();
  int total = 0;
  for (int i = 0; !rc; ++i) {
    total = connection->m_status48->picturesInMemory + connection->m_status48->picturesOnCard;
    if (total >= wanted) break;
    connection->m_activeAlbum = int16_t(i % 3);  // none, HOLIDAY, PARTY
    PictureIdentity id{};
    rc = connection->TakePicture(&id);
    if (!rc) rc = connection->GetStatus();
  }
  if (rc) {
    std::printf("FAIL preparing the camera: %d\n", rc);
    return 1;
  }
  std::printf("camera: %d pictures in memory, %d on the card; line %.0f bit/s\n", connection->m_status48->picturesInMemory,
              connection->m_status48->picturesOnCard, bps);

  std::vector<double> opens, fetches, inits, paints, lines, ratios, replyRatios;
  int status = 0;
  for (int run = 0; run < runs; ++run) {
    TimedDialog dialog(nullptr, *connection->m_camera, *connection->m_status60);
    EmulatorIo before, after;
    const bool counted = emulator.Read(before);
    const LARGE_INTEGER t0 = Now();
    const INT_PTR answer = dialog.DoModal();
    const LARGE_INTEGER t1 = dialog.painted;
    if (counted) emulator.Read(after);
    if (answer != IDCANCEL || dialog.pictures != total || dialog.listed == 0) {
      std::printf("FAIL run %d: answer %d, %d pictures read\n", run, int(answer), dialog.pictures);
      status = 1;
      continue;
    }
    const double open = Seconds(t0, t1), fetch = Seconds(dialog.fetchStart, dialog.fetchEnd);
    const double init = Seconds(dialog.initStart, dialog.initEnd), paint = Seconds(dialog.initEnd, t1);
    const long long bytes = counted ? (long long)(after.wchar - before.wchar) + (long long)(after.rchar - before.rchar) : 0;
    const double line = double(bytes) * 10 / bps;
    std::printf("run %d: open %.3f s (contents read %.3f s, create to init %.3f s, init: tree and lists %.3f s, "
                "show and paint %.3f s); %lld bytes at the emulator (%llu written, %llu read), line %.3f s, ratio %.3f\n",
                run, open, fetch, Seconds(dialog.fetchEnd, dialog.initStart), init, paint, bytes,
                after.wchar - before.wchar, after.rchar - before.rchar, line, line > 0 ? open / line : 0.0);
    opens.push_back(open);
    fetches.push_back(fetch);
    inits.push_back(init);
    paints.push_back(paint);
    if (line > 0) {
      lines.push_back(line);
      ratios.push_back(open / line);
      // The emulator paces only what it sends: the requests cost no line time here.
      replyRatios.push_back(open / (double(after.wchar - before.wchar) * 10 / bps));
    }
  }
  connection->Close();
  if (!ratios.empty()) {
    const double r = Median(ratios);
    std::printf("median of %zu runs: open %.3f s, contents read %.3f s, init %.3f s, show and paint %.3f s, "
                "line %.3f s: ratio %.3f (goal <= 1.2: %s); contents read alone ratio %.3f; "
                "against the replies' bytes alone ratio %.3f\n",
                ratios.size(), Median(opens), Median(fetches), Median(inits), Median(paints), Median(lines), r,
                r <= 1.2 ? "met" : "MISSED", Median(fetches) / Median(lines), Median(replyRatios));
  } else {
    std::printf("no line counters (the emulator's /proc io is not readable)\n");
  }
  std::printf("%s\n", status ? "farlow_camera_dialog_bench: failures" : "farlow_camera_dialog_bench: ok");
  return status;
}
