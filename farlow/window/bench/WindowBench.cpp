// farlow_window_bench: times the acquire window's painting and its getting of
// camera thumbnails, each against a reference measured in the same run.
//
//   paint [SAMPLES]   the thumbnail pane's PaintThumbnails over a frame full
//                     of cells with real 80 x 60 thumbnail bitmaps, and the
//                     window's PaintSinglePicture of a 1280 x 960 picture
//                     scaled into the frame, each against a BitBlt of the
//                     frame's area; into the window's own device context and
//                     into a memory bitmap of the screen's format.
//   fetch [RUNS]      from pressing Get Pictures (from Camera, 20 chosen
//                     pictures) to the grid of 20 thumbnails painted, against
//                     the line time of their bytes at the connection's speed.
//                     Runs against the emulator (TAMBER_COM, and the control
//                     file TAMBER_CAMERA_CONTROL, next to which the emulator's
//                     pid file lies); it takes pictures until the camera holds
//                     20 of its own taking.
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
#include "acquire/AcquireRecords.h"
#include "farlow/app/AcquireApp.h"
#include "farlow/core/CameraConnection.h"
#include "farlow/core/tests/ChosenPictures.h"
#include "farlow/window/AcquireDlg.h"
#include "farlow/window/ThumbnailPane.h"
#include "hestrum/ResourceIds.h"

CAcquireApp g_app;

namespace {

double Seconds(const LARGE_INTEGER& a, const LARGE_INTEGER& b) {
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  return double(b.QuadPart - a.QuadPart) / double(f.QuadPart);
}
LARGE_INTEGER Now() {
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return t;
}
double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The camera selection dialog answers with the pictures chosen.
ChosenPictures g_user;

void WINAPI Callback(uint16_t, TransferReadyRecord*, uint32_t) {}

// Pixels of a picture w x h, 3 bytes each, with a pattern that varies per seed.
std::vector<uint8_t> Pattern(int w, int h, int seed) {
  std::vector<uint8_t> p(size_t(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* q = &p[(size_t(y) * w + x) * 3];
      q[0] = uint8_t(x * 255 / w + seed * 37);
      q[1] = uint8_t(y * 255 / h + seed * 11);
      q[2] = uint8_t((x ^ y) + seed * 5);
    }
  return p;
}

// Times `reps` calls of f, ending with GdiFlush so that batched GDI work counts.
template <class F>
double TimeReps(int reps, F&& f) {
  const LARGE_INTEGER t0 = Now();
  for (int i = 0; i < reps; ++i) f();
  GdiFlush();
  return Seconds(t0, Now()) / reps;
}

struct Paired {
  double subject = 0, reference = 0, ratio = 0;
};
// Alternates samples of subject and reference and gives their medians and
// the median of the per-sample ratios.
template <class A, class B>
Paired Compare(int samples, int reps, A&& subject, B&& reference) {
  std::vector<double> s, r, q;
  TimeReps(reps, subject);  // warm-up
  TimeReps(reps, reference);
  for (int i = 0; i < samples; ++i) {
    const double a = TimeReps(reps, subject), b = TimeReps(reps, reference);
    s.push_back(a);
    r.push_back(b);
    q.push_back(a / b);
  }
  return {Median(s), Median(r), Median(q)};
}

HWND OpenWindow(CAcquireDlg*& window) {
  HWND hwnd = TwSrcUIOpen(nullptr, -1, &Callback);
  window = dynamic_cast<CAcquireDlg*>(g_app.m_acquireWindow);
  if (!hwnd || !window) std::printf("FAIL the acquire window did not open\n");
  return window ? hwnd : nullptr;
}

int RunPaint(int samples) {
  TestIniFile ini;
  auto* connection = new CCameraConnection(ini.Name());
  delete g_app.m_connection;
  g_app.m_connection = connection;
  g_app.m_user = &g_user;
  CAcquireDlg* w = nullptr;
  HWND hwnd = OpenWindow(w);
  if (!hwnd) return 1;
  const RECT frame = w->GetChildRect(IDC_ACQ_FRAME);
  const GridRect pane = ToGridRect(frame);
  // Enough pictures to fill every visible cell, and a row more.
  ThumbGridLayout probe;
  LayoutThumbnails(probe, &pane, 1000);
  const int cells = probe.visibleCells, count = cells + std::max(1, probe.columns);
  HDC screen = GetDC(hwnd);
  for (int i = 0; i < count; ++i) {
    auto* picture = new CThumbnailPicture;
    PictureInfo info{};
    info.thumbWidth = 80;
    info.thumbHeight = 60;
    info.rotation = int16_t(i % 5 == 3 ? 1 : 0);
    std::snprintf(info.pictureName, sizeof info.pictureName, "P%07d", i + 1);
    const std::vector<uint8_t> pixels = Pattern(80, 60, i);
    if (picture->BuildBitmap(screen, TRUE, info, &connection->m_palette, connection->m_paletteDisplay,
                             pixels.data()) || !picture->m_hasBitmap) {
      std::printf("FAIL no thumbnail bitmap\n");
      return 1;
    }
    picture->m_info = info;
    picture->m_selected = i % 4 == 0;
    connection->m_pictures.push_back(picture);
  }
  LayoutThumbnails(w->m_layout, &pane, count);
  w->m_displayMode = 1;

  // The frame's area as the reference: a BitBlt from a bitmap of the screen's format.
  const int fw = frame.right - frame.left, fh = frame.bottom - frame.top;
  HDC source = CreateCompatibleDC(screen);
  HBITMAP sourceBitmap = CreateCompatibleBitmap(screen, fw, fh);
  HGDIOBJ oldSource = SelectObject(source, sourceBitmap);
  PatBlt(source, 0, 0, fw, fh, WHITENESS);
  RECT client{};
  GetClientRect(hwnd, &client);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP memoryBitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
  HGDIOBJ oldMemory = SelectObject(memory, memoryBitmap);

  CFullPicture full;
  PictureInfo big{};
  big.width = 1280;
  big.height = 960;
  big.thumbWidth = 80;
  big.thumbHeight = 60;
  std::vector<uint8_t> pixels = Pattern(1280, 960, 1);
  full.BuildBitmap(screen, TRUE, big, int32_t(pixels.size()), pixels.data());
  if (!full.Loaded()) {
    std::printf("FAIL no 1280 x 960 bitmap\n");
    return 1;
  }
  BITMAP bm{};
  GetObjectA(full.m_bitmap, sizeof bm, &bm);

  std::printf("frame %d x %d at (%ld,%ld); grid %d columns, %d visible cells, %d pictures; screen %d bits; "
              "picture bitmap %ld x %ld, %d bits\n",
              fw, fh, frame.left, frame.top, probe.columns, cells, count, GetDeviceCaps(screen, BITSPIXEL),
              bm.bmWidth, bm.bmHeight, bm.bmBitsPixel);
  int status = 0;
  struct Target { const char* name; HDC dc; } targets[] = {{"window", screen}, {"memory", memory}};
  for (const Target& t : targets) {
    auto blit = [&] { BitBlt(t.dc, frame.left, frame.top, fw, fh, source, 0, 0, SRCCOPY); };
    const Paired grid = Compare(samples, 20, [&] {
      w->m_layout.relayout = 1;  // cells numbered from the first corner, as after a layout or a scroll
      PaintThumbnails(t.dc, w->m_layout);
    }, blit);
    // PaintSinglePicture draws the window's loaded picture.
    w->m_picture.CopyFrom(w, full);
    w->m_displayMode = 0;
    const Paired one = Compare(samples, 20, [&] { w->PaintSinglePicture(t.dc); }, blit);
    w->m_displayMode = 1;
    std::printf("%s: grid of %d thumbnails %.1f us, BitBlt %.1f us, ratio %.2f\n", t.name, cells,
                grid.subject * 1e6, grid.reference * 1e6, grid.ratio);
    std::printf("%s: 1280 x 960 picture scaled into the frame %.1f us, BitBlt %.1f us, ratio %.2f\n", t.name,
                one.subject * 1e6, one.reference * 1e6, one.ratio);
    if (!(grid.ratio > 0 && one.ratio > 0)) status = 1;

    // Where the grid's time goes: the calls its cells make, each for every
    // visible cell, as medians of samples of 20.
    HDC thumbDc = CreateCompatibleDC(t.dc);
    HGDIOBJ oldThumb = SelectObject(thumbDc, connection->m_pictures[0]->m_bitmap);
    HGDIOBJ font = connection->m_font ? connection->m_font->GetSafeHandle() : GetStockObject(DEFAULT_GUI_FONT);
    auto part = [&](auto&& f) {
      std::vector<double> v;
      for (int i = 0; i < samples; ++i) v.push_back(TimeReps(20, [&] { for (int c = 0; c < cells; ++c) f(c); }));
      return Median(v) * 1e6;
    };
    const RECT cell{frame.left + 13, frame.top + 13, frame.left + 103, frame.top + 103};
    const double dcs = part([&](int) { DeleteDC(CreateCompatibleDC(t.dc)); });
    const double fills = part([&](int) { FillRect(t.dc, &cell, HBRUSH(GetStockObject(WHITE_BRUSH))); });
    HGDIOBJ oldFont = SelectObject(t.dc, font);
    const double texts = part([&](int) { TextOutA(t.dc, cell.left + 45, cell.bottom + 5, "P0000001", 8); });
    SelectObject(t.dc, oldFont);
    const double blits = part([&](int) { BitBlt(t.dc, cell.left + 5, cell.top + 15, 80, 60, thumbDc, 0, 0, SRCCOPY); });
    // As the pane draws a cell: its bitmap selected into a new memory DC.
    const double fresh = part([&](int c) {
      HDC m = CreateCompatibleDC(t.dc);
      HGDIOBJ o = SelectObject(m, connection->m_pictures[size_t(c) + 1]->m_bitmap);
      BitBlt(t.dc, cell.left + 5, cell.top + 15, 80, 60, m, 0, 0, SRCCOPY);
      SelectObject(m, o);
      DeleteDC(m);
    });
    SelectObject(thumbDc, oldThumb);
    DeleteDC(thumbDc);
    std::printf("%s: for %d cells: memory DCs made and deleted %.1f us, cell fills %.1f us, labels %.1f us, "
                "80 x 60 BitBlts %.1f us, the same each from a new memory DC %.1f us\n",
                t.name, cells, dcs, fills, texts, blits, fresh);
  }
  SelectObject(memory, oldMemory);
  DeleteObject(memoryBitmap);
  DeleteDC(memory);
  SelectObject(source, oldSource);
  DeleteObject(sourceBitmap);
  DeleteDC(source);
  ReleaseDC(hwnd, screen);
  TwSrcUIClose(hwnd);
  connection->ClearPictures();
  std::printf("%s\n", status ? "farlow_window_bench: failures" : "farlow_window_bench: ok");
  return status;
}

// The line bytes of one camera thumbnail as the protocol frames them: the
// picture information request (6 bytes of payload) and its reply (the
// 211-byte picture record, its pixel count 0), the burst request for the
// pixels (21 bytes: a 5-byte address, part, total size, piece size, count
// and one range) and the 14400 pixel bytes in pieces of at most 4096, each
// with 12 bytes of frame and its 4-byte offset.
constexpr int kFrame = 12;
constexpr int kPixels = 80 * 60 * 3;
constexpr int kPieces = (kPixels + 4095) / 4096;
constexpr int kThumbnailLineBytes = (kFrame + 6) + (kFrame + 211) + (kFrame + 21) + kPixels + kPieces * (kFrame + 4);

int RunFetch(int runs) {
  const int port = std::getenv("TAMBER_COM") ? std::atoi(std::getenv("TAMBER_COM")) : 0;
  if (port <= 0) {
    std::printf("FAIL no TAMBER_COM (run under emulator/with-camera)\n");
    return 1;
  }
  EmulatorIoCounters emulator;
  emulator.Find();
  TestIniFile ini;
  auto* connection = new CCameraConnection(ini.Name());
  delete g_app.m_connection;
  g_app.m_connection = connection;
  g_app.m_user = &g_user;
  connection->m_current.ComPort = int16_t(port);
  connection->m_current.BaudRate = 1152;
  const double bps = 115200;

  // Twenty pictures of this run's taking.
  int16_t rc = connection->EnsureOpen(FALSE, FALSE);
  for (int i = 0; !rc && i < 20; ++i) {
    PictureIdentity id{};
    rc = connection->GetStatus();
    if (!rc) rc = connection->TakePicture(&id);
    if (rc) break;
    CameraPictureEntry e{};
    e.model = 104;
    e.memoryType = id.memoryType;
    e.album = id.albumNumber;
    e.picture = id.pictureNumber;
    std::snprintf(e.albumName, sizeof e.albumName, "%.*s", int(sizeof e.albumName - 1), id.albumName);
    g_user.choice.push_back(e);
  }
  if (rc) {
    std::printf("FAIL taking the pictures: %d\n", rc);
    return 1;
  }
  const double thumbLine = 20.0 * kThumbnailLineBytes * 10 / bps;
  std::printf("20 pictures taken (memory %d, album %d, pictures %d to %d); line %.0f bit/s\n",
              g_user.choice[0].memoryType, g_user.choice[0].album, g_user.choice.front().picture,
              g_user.choice.back().picture, bps);
  std::printf("thumbnail bytes by the framing: %d a thumbnail, %d for 20, line time %.3f s\n", kThumbnailLineBytes,
              20 * kThumbnailLineBytes, thumbLine);

  std::vector<double> warm, ratios, measuredRatios;
  int status = 0;
  for (int run = 0; run <= runs; ++run) {  // run 0: cold, the camera closed before the press
    CAcquireDlg* w = nullptr;
    HWND hwnd = OpenWindow(w);
    if (!hwnd) return 1;
    if (run == 0) connection->Close();
    else if ((rc = connection->EnsureOpen(FALSE, FALSE)) != 0) {
      std::printf("FAIL opening the camera: %d\n", rc);
      return 1;
    }
    // The window opens in the mode the connection kept, with its pictures
    // still counted as displayed: cleared as the press does once the user
    // agrees to discard them, so that the press itself asks nothing.
    w->ClearDisplay();
    UpdateWindow(hwnd);
    EmulatorIo before{}, after{};
    const bool counted = emulator.Read(before);
    const LARGE_INTEGER t0 = Now();
    SendMessageA(GetDlgItem(hwnd, IDC_ACQ_CAMERA), BM_CLICK, 0, 0);
    UpdateWindow(hwnd);  // the grid painted
    GdiFlush();
    const double t = Seconds(t0, Now());
    // The grid shows as many as the frame holds (the rest behind its scroll
    // bar): the paint placed the last visible one.
    const int visible = std::min(20, w->m_layout.visibleCells);
    const bool ok = w->m_displayMode == 1 && connection->m_pictures.size() == 20 && visible > 0 &&
                    connection->m_pictures[size_t(visible - 1)]->m_cell.right > 0;
    if (counted) emulator.Read(after);
    long long zptBytes = 0;
    for (CThumbnailPicture* p : connection->m_pictures) zptBytes += p->m_info.nativeSize;
    TwSrcUIClose(hwnd);
    connection->ClearPictures();  // else the next press asks whether to discard them
    if (!ok) {
      std::printf("FAIL run %d: no grid of 20 thumbnails (%zu pictures)\n", run, connection->m_pictures.size());
      status = 1;
      continue;
    }
    std::string line;
    double measuredLine = 0;
    if (counted) {
      // The replies are all the emulator writes; it reads the requests and
      // each picture's file once (20 different pictures in turn).
      const long long replies = (long long)(after.wchar - before.wchar);
      const long long requests = (long long)(after.rchar - before.rchar) - zptBytes;
      measuredLine = double(replies + requests) * 10 / bps;
      char text[200];
      std::snprintf(text, sizeof text, "; at the emulator %lld bytes of replies, %lld of requests: line %.3f s, ratio %.3f",
                    replies, requests, measuredLine, t / measuredLine);
      line = text;
    }
    std::printf("run %d (%s): Get Pictures to the grid of 20 %.3f s, ratio %.3f to the thumbnails' line time%s\n",
                run, run == 0 ? "camera closed before the press" : "camera open", t, t / thumbLine, line.c_str());
    if (run > 0) {
      warm.push_back(t);
      ratios.push_back(t / thumbLine);
      if (measuredLine > 0) measuredRatios.push_back(t / measuredLine);
    }
  }
  connection->Close();
  if (!warm.empty()) {
    const double r = Median(ratios);
    std::printf("median of %zu runs with the camera open: %.3f s, ratio %.3f to the thumbnails' line time "
                "(goal <= 1.1: %s)",
                warm.size(), Median(warm), r, r <= 1.1 ? "met" : "MISSED");
    if (!measuredRatios.empty()) std::printf("; ratio %.3f to all bytes of the press", Median(measuredRatios));
    std::printf("\n");
  }
  std::printf("%s\n", status ? "farlow_window_bench: failures" : "farlow_window_bench: ok");
  return status;
}

BOOL CALLBACK PrintChild(HWND child, LPARAM) {
  char text[256] = {};
  GetWindowTextA(child, text, sizeof text);
  if (text[0]) std::printf("    %d: %s\n", GetDlgCtrlID(child), text);
  return TRUE;
}
BOOL CALLBACK PrintWindow(HWND window, LPARAM) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid != GetCurrentProcessId() || !IsWindowVisible(window)) return TRUE;
  char text[256] = {};
  GetWindowTextA(window, text, sizeof text);
  std::printf("  window \"%s\"\n", text);
  EnumChildWindows(window, &PrintChild, 0);
  return TRUE;
}

// A press that waits on a dialog nobody answers must not hang the run: the
// windows then shown are printed.
DWORD WINAPI Watchdog(LPVOID seconds) {
  Sleep(DWORD(reinterpret_cast<uintptr_t>(seconds)) * 1000);
  EnumWindows(&PrintWindow, 0);
  std::printf("FAIL farlow_window_bench: still running after %u s\n", unsigned(reinterpret_cast<uintptr_t>(seconds)));
  ExitProcess(3);
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  AfxWinInit(GetModuleHandleA(nullptr));
  if (!g_app.BindResourceLibrary()) {
    std::printf("FAIL no resource library\n");
    return 1;
  }
  const std::string mode = argc > 1 ? argv[1] : "";
  const int n = argc > 2 ? std::atoi(argv[2]) : 0;
  const int count = n > 0 ? n : (mode == "paint" ? 31 : 3);
  const char* given = std::getenv("TAMBER_BENCH_LIMIT");
  const uintptr_t limit = given ? uintptr_t(std::atoi(given)) : mode == "fetch" ? 120 + 60 * uintptr_t(count) : 600;
  CloseHandle(CreateThread(nullptr, 0, &Watchdog, reinterpret_cast<LPVOID>(limit), 0, nullptr));
  if (mode == "paint") return RunPaint(count);
  if (mode == "fetch") return RunFetch(count);
  std::printf("usage: farlow_window_bench paint [SAMPLES] | fetch [RUNS]\n");
  return 2;
}
