// ShowPictureDialog NAME [--ready FILE] [--time MS]: opens one of the dialogs
// that act on one picture with a sample picture, near the top-left corner of
// the screen, for screenshots. NAME is preview-fit, preview-actual,
// preview-upright, rotate, enhance, enhance-custom, info, about or
// about-nologo. Writes "x y width height" of the dialog to FILE once it has
// painted and closes it after MS milliseconds (default 4000).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "testing/ScreenshotTimer.h"
#include "farlow/app/AcquireApp.h"
#include "farlow/window/AboutDlg.h"
#include "farlow/window/EnhanceDlg.h"
#include "farlow/window/PictureInfoDlg.h"
#include "farlow/window/PreviewDlg.h"
#include "farlow/window/RotateDlg.h"
#include "framework/Module.h"
#include "hestrum/ResourceIds.h"

CAcquireApp g_app;

namespace {

CDialog* g_dialog = nullptr;
std::string g_name;
ScreenshotTimer g_shot(4000);

// A sample scene: sky, hills, a sun and a house, drawn with GDI.
HBITMAP SampleScene(int width, int height) {
  BITMAPINFO bi{};
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all{0, 0, width, height};
  HBRUSH ground = CreateSolidBrush(RGB(60, 140, 50));
  FillRect(dc, &all, ground);
  DeleteObject(ground);
  for (int y = 0; y < height * 3 / 5; ++y) {
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(90 + 100 * y / height, 150 + 80 * y / height, 250));
    HGDIOBJ p = SelectObject(dc, pen);
    MoveToEx(dc, 0, y, nullptr);
    LineTo(dc, width, y);
    DeleteObject(SelectObject(dc, p));
  }
  auto fill = [&](COLORREF colour, auto draw) {
    HBRUSH brush = CreateSolidBrush(colour);
    HGDIOBJ b = SelectObject(dc, brush);
    HGDIOBJ p = SelectObject(dc, GetStockObject(NULL_PEN));
    draw();
    SelectObject(dc, p);
    DeleteObject(SelectObject(dc, b));
  };
  fill(RGB(60, 140, 50), [&] { Ellipse(dc, -width / 2, height / 2, width, height * 2); });
  fill(RGB(40, 110, 40), [&] { Ellipse(dc, width / 3, height * 11 / 20, width * 2, height * 2); });
  fill(RGB(255, 220, 60), [&] { Ellipse(dc, width * 7 / 10, height / 10, width * 7 / 10 + height / 6, height / 10 + height / 6); });
  fill(RGB(200, 80, 60), [&] { Rectangle(dc, width / 5, height / 2, width / 5 + width / 6, height * 3 / 4); });
  fill(RGB(120, 60, 40), [&] {
    POINT roof[3] = {{width / 5 - width / 40, height / 2}, {width / 5 + width / 12, height * 2 / 5},
                     {width / 5 + width / 6 + width / 40, height / 2}};
    Polygon(dc, roof, 3);
  });
  SetBkMode(dc, TRANSPARENT);
  char label[64];
  std::snprintf(label, sizeof label, "%d x %d sample", width, height);
  TextOutA(dc, 8, 8, label, static_cast<int>(std::strlen(label)));
  SelectObject(dc, old);
  DeleteDC(dc);
  return bitmap;
}

// The logo of the resource library as a bitmap, or none.
HBITMAP LoadLogo(SIZE& size) {
  HINSTANCE res = AfxGetResourceHandle();
  HRSRC found = FindResourceA(res, MAKEINTRESOURCEA(IDR_LOGO), MAKEINTRESOURCEA(256));
  HGLOBAL loaded = found ? LoadResource(res, found) : nullptr;
  const auto* file = loaded ? static_cast<const uint8_t*>(LockResource(loaded)) : nullptr;
  if (!file) return nullptr;
  const auto* info = reinterpret_cast<const BITMAPINFO*>(file + 14);
  size = {info->bmiHeader.biWidth, info->bmiHeader.biHeight};
  HDC screen = GetDC(nullptr);
  const DWORD offset = *reinterpret_cast<const DWORD*>(file + 10);
  HBITMAP logo = CreateDIBitmap(screen, &info->bmiHeader, CBM_INIT, file + offset, info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  return logo;
}

void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
  HWND d = g_dialog ? g_dialog->m_hWnd : nullptr;
  if (!d || !IsWindowVisible(d)) return;
  if (g_shot.FirstSight()) {
    SetWindowPos(d, HWND_TOP, 20, 20, 0, 0, SWP_NOSIZE);
    if (g_name == "preview-actual") {
      SendMessageA(GetDlgItem(d, IDC_PREV_ACTUAL), BM_CLICK, 0, 0);
      SendMessageA(d, WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 200), reinterpret_cast<LPARAM>(GetDlgItem(d, IDC_PREV_HSCROLL)));
      SendMessageA(d, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 300), reinterpret_cast<LPARAM>(GetDlgItem(d, IDC_PREV_VSCROLL)));
    }
    RedrawWindow(d, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  }
  g_shot.ReportAndClose(d);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: ShowPictureDialog NAME [--ready FILE] [--time MS]\n");
    return 2;
  }
  g_name = argv[1];
  for (int i = 2; i < argc; ++i) {
    g_shot.TakeOption(argc, argv, i);
  }
  if (!g_app.BindResourceLibrary()) {
    std::fprintf(stderr, "no resource library\n");
    return 1;
  }
  CFullPicture picture;
  const bool upright = g_name == "preview-upright";
  picture.m_width = upright ? 960 : 1280;
  picture.m_height = upright ? 1280 : 960;
  picture.m_bitmap = SampleScene(picture.m_width, picture.m_height);
  picture.m_hasBitmap = 1;
  picture.m_info.rotation = upright ? 1 : 0;
  SIZE logoSize{320, 240};
  HBITMAP logo = g_name == "about" ? LoadLogo(logoSize) : nullptr;

  std::unique_ptr<CDialog> dialog;
  if (g_name.rfind("preview", 0) == 0) {
    auto* preview = new CPreviewDlg();
    preview->SetPicture(&picture);
    dialog.reset(preview);
  } else if (g_name == "rotate") {
    dialog = std::make_unique<CRotateDlg>(nullptr);
  } else if (g_name == "enhance" || g_name == "enhance-custom") {
    auto* enhance = new CEnhanceDlg(nullptr);
    if (g_name == "enhance-custom") {
      enhance->m_mode = 5;
      enhance->m_factors[0] = 1.2;
      enhance->m_factors[2] = 2.5;
    } else {
      enhance->m_mode = 2;
    }
    dialog.reset(enhance);
  } else if (g_name == "info") {
    PictureInfo info{};
    std::strcpy(info.pictureName, "PICT0012");
    std::strcpy(info.albumName, "HOLIDAY 1999");
    info.quality = 1;
    info.flash = 1;
    info.nativeSize = 1234567;
    info.width = 1280;
    info.height = 960;
    info.aperture = 56;
    info.exposureUs = 8000;
    const int16_t taken[5] = {59, 23, 31, 11, 99};
    std::memcpy(info.attributes + 2, taken, sizeof taken);
    auto* dlg = new CPictureInfoDlg();
    dlg->SetInfo(info);
    dialog.reset(dlg);
  } else if (g_name == "about" || g_name == "about-nologo") {
    auto* about = new CAboutDlg();
    about->m_hLogo = logo;
    about->m_logoSize = logoSize;
    dialog.reset(about);
  } else {
    std::fprintf(stderr, "unknown dialog %s\n", g_name.c_str());
    return 2;
  }
  g_dialog = dialog.get();
  SetTimer(nullptr, 0, 20, Tick);
  const INT_PTR result = dialog->DoModal();
  if (logo) DeleteObject(logo);
  return result == -1 ? 1 : 0;
}
