// The dialogs that act on one picture (Preview, Rotate, Enhance, Picture
// Information, About): real dialogs from the resource library's templates
// under the null display driver, driven by messages while they run modally.
// Painting is read back through WM_PRINTCLIENT into a memory bitmap.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "farlow/app/AcquireApp.h"
#include "farlow/core/tests/WinTestSupport.h"
#include "farlow/window/AboutDlg.h"
#include "farlow/window/EnhanceDlg.h"
#include "farlow/window/PictureInfoDlg.h"
#include "farlow/window/PreviewDlg.h"
#include "farlow/window/RotateDlg.h"
#include "framework/Module.h"
#include "hestrum/ResourceIds.h"

CAcquireApp g_app;

namespace {

// Runs the dialog modally and calls body once with its window, from a timer
// of the dialog's own message loop; then Cancel ends what body left open.
INT_PTR RunModal(CDialog& dialog, std::function<void(HWND)> body) {
  static CDialog* s_dialog;
  static std::function<void(HWND)>* s_body;
  static UINT_PTR s_timer;
  s_dialog = &dialog;
  s_body = &body;
  struct Step {
    static void CALLBACK Run(HWND, UINT, UINT_PTR, DWORD) {
      HWND hwnd = s_dialog->m_hWnd;
      if (!hwnd || !IsWindowVisible(hwnd) || !s_timer) return;
      KillTimer(nullptr, s_timer);
      s_timer = 0;
      (*s_body)(hwnd);
      PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }
  };
  s_timer = SetTimer(nullptr, 0, 10, &Step::Run);
  const INT_PTR result = dialog.DoModal();
  if (s_timer) KillTimer(nullptr, s_timer);
  s_timer = 0;
  return result;
}

void Click(HWND dialog, int id) { SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }
bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }
bool Visible(HWND dialog, int id) { return IsWindowVisible(GetDlgItem(dialog, id)) != FALSE; }
std::string Text(HWND dialog, int id) {
  char text[512] = {};
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}
RECT ChildRect(HWND dialog, int id) {
  RECT r{};
  GetWindowRect(GetDlgItem(dialog, id), &r);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}
POINT ClientOrigin(HWND hwnd) {
  POINT p{0, 0};
  ClientToScreen(hwnd, &p);
  return p;
}
POINT WindowCorner(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  return {r.left, r.top};
}

// A 32-bit top-down bitmap in a memory device context.
class Canvas {
 public:
  Canvas(int width, int height, COLORREF fill) {
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    m_bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    m_dc = CreateCompatibleDC(nullptr);
    m_old = SelectObject(m_dc, m_bitmap);
    RECT all{0, 0, width, height};
    HBRUSH brush = CreateSolidBrush(fill);
    FillRect(m_dc, &all, brush);
    DeleteObject(brush);
  }
  ~Canvas() {
    SelectObject(m_dc, m_old);
    DeleteDC(m_dc);
    DeleteObject(m_bitmap);
  }
  HDC dc() const { return m_dc; }
  COLORREF At(int x, int y) const { return GetPixel(m_dc, x, y); }
  // Takes the bitmap out, for an owner that deletes it.
  HBITMAP Release() {
    SelectObject(m_dc, m_old);
    HBITMAP b = m_bitmap;
    m_bitmap = nullptr;
    return b;
  }

 private:
  HBITMAP m_bitmap;
  HDC m_dc;
  HGDIOBJ m_old;
};

constexpr COLORREF kBackground = RGB(255, 0, 255);

// The colour a picture pixel gets: its coordinates, so that a pixel on
// screen tells where in the picture it came from.
COLORREF PatternAt(int x, int y) { return RGB(x & 0xFF, y & 0xFF, 0x80 | ((x >> 8) << 3) | (y >> 8)); }

// A loaded full picture whose bitmap carries the pattern.
void MakePicture(CFullPicture& picture, int width, int height, int rotation = 0) {
  Canvas canvas(width, height, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) SetPixelV(canvas.dc(), x, y, PatternAt(x, y));
  picture.m_bitmap = canvas.Release();
  picture.m_width = width;
  picture.m_height = height;
  picture.m_hasBitmap = 1;
  picture.m_info.rotation = static_cast<int16_t>(rotation);
}

// What the dialog draws, on a magenta background of its client size.
struct Printed {
  explicit Printed(HWND dialog) : canvas(Size(dialog).right, Size(dialog).bottom, kBackground) {
    SendMessageA(dialog, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.dc()), PRF_CLIENT);
  }
  static RECT Size(HWND dialog) {
    RECT r{};
    GetClientRect(dialog, &r);
    return r;
  }
  Canvas canvas;
};

class PictureDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    app = CAcquireApp::Current();
    ASSERT_NE(app, nullptr);
    if (!app->BindResourceLibrary()) GTEST_SKIP() << "Hestrum.dll is not part of this build";
    ASSERT_TRUE(window.Create());
    SetWindowPos(window.m_hWnd, nullptr, 200, 150, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
  }
  void TearDown() override {
    if (!app) return;
    app->m_acquireWindow = nullptr;
    window.DestroyWindow();
  }
  CAcquireApp* app = nullptr;

  // An acquire window that records the turns the Rotate dialog asks for,
  // and whether the dialog's OK was enabled meanwhile.
  struct RecordingWindow : StandInAcquireWindow {
    RecordingWindow() : StandInAcquireWindow(IDD_COMM_ERROR) {}
    void RotateSelection(int quarterTurns) override {
      turns.push_back(quarterTurns);
      okEnabledMeanwhile.push_back(rotateDialog && ::IsWindowEnabled(::GetDlgItem(rotateDialog, IDOK)));
    }
    std::vector<int> turns;
    std::vector<bool> okEnabledMeanwhile;
    HWND rotateDialog = nullptr;
  } window;
};

// ---- Rotate ------------------------------------------------------------

// With the owner given, or with none (then the app's acquire window): the
// dialog opens at the owner's client origin with "90 degrees left" chosen,
// each Apply turns at once with the buttons disabled meanwhile, and Cancel
// ends it (the acquire window undoes the turns).
TEST_F(PictureDialogs, RotateAppliesEachChoiceAtOnce) {
  for (bool withOwner : {true, false}) {
    window.turns.clear();
    window.okEnabledMeanwhile.clear();
    app->m_acquireWindow = withOwner ? nullptr : &window;
    CRotateDlg dialog(withOwner ? &window : nullptr);
    const INT_PTR result = RunModal(dialog, [&](HWND d) {
      window.rotateDialog = d;
      const POINT corner = WindowCorner(d), origin = ClientOrigin(window.m_hWnd);
      EXPECT_EQ(corner.x, origin.x) << withOwner;
      EXPECT_EQ(corner.y, origin.y) << withOwner;
      EXPECT_TRUE(Checked(d, IDC_ROT_LEFT));
      Click(d, IDC_ROT_APPLY);
      Click(d, IDC_ROT_APPLY);
      Click(d, IDC_ROT_HALF);
      Click(d, IDC_ROT_APPLY);
      Click(d, IDC_ROT_RIGHT);
      Click(d, IDC_ROT_APPLY);
      for (int id : {IDC_ROT_APPLY, IDOK, IDCANCEL}) EXPECT_TRUE(Enabled(d, id)) << id;
      Click(d, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(window.turns, (std::vector<int>{1, 1, 2, 3})) << withOwner;
    EXPECT_EQ(window.okEnabledMeanwhile, (std::vector<bool>{false, false, false, false})) << withOwner;
    EXPECT_EQ(dialog.m_lastApplied, 3);
  }
}

// OK without Apply turns nothing; a second opening starts at "90 degrees
// left" again whatever was applied before.
TEST_F(PictureDialogs, RotateOkWithoutApplyTurnsNothing) {
  CRotateDlg first(&window);
  EXPECT_EQ(RunModal(first, [&](HWND d) {
              Click(d, IDC_ROT_HALF);
              Click(d, IDC_ROT_APPLY);
              Click(d, IDOK);
            }),
            IDOK);
  EXPECT_EQ(window.turns, std::vector<int>{2});
  CRotateDlg second(&window);
  EXPECT_EQ(RunModal(second, [&](HWND d) {
              EXPECT_TRUE(Checked(d, IDC_ROT_LEFT));
              EXPECT_FALSE(Checked(d, IDC_ROT_HALF));
              Click(d, IDC_ROT_RIGHT);
              Click(d, IDOK);
            }),
            IDOK);
  EXPECT_EQ(window.turns, std::vector<int>{2});
  EXPECT_EQ(second.m_lastApplied, 1);
}

// ---- Enhance -------------------------------------------------------------

TEST_F(PictureDialogs, EnhanceShowsThePresetChoice) {
  struct Case { int16_t mode; double factors[3]; int radio; bool fieldsEnabled; const char* texts[3]; } cases[] = {
      {2, {1.0, 1.0, 1.0}, IDC_ENH_TUNGSTEN, false, {"1.0", "1.0", "1.0"}},
      {5, {1.5, 2.0, 7.75}, IDC_ENH_CUSTOM, true, {"1.5", "2.0", "7.8"}},
      {9, {1.0, 1.0, 1.0}, IDC_ENH_AUTO, false, {"1.0", "1.0", "1.0"}},  // outside 0-5: Auto
  };
  for (const auto& c : cases) {
    CEnhanceDlg dialog(&window);
    dialog.m_mode = c.mode;
    std::memcpy(dialog.m_factors, c.factors, sizeof c.factors);
    RunModal(dialog, [&](HWND d) {
      const POINT corner = WindowCorner(d), origin = ClientOrigin(window.m_hWnd);
      EXPECT_TRUE(corner.x == origin.x && corner.y == origin.y) << c.mode;
      for (int id = IDC_ENH_AUTO; id <= IDC_ENH_CUSTOM; ++id) EXPECT_EQ(Checked(d, id), id == c.radio) << c.mode;
      for (int id = IDC_ENH_RED_LABEL; id <= IDC_ENH_BLUE; ++id)
        EXPECT_EQ(Enabled(d, id), c.fieldsEnabled) << c.mode << " control " << id;
      for (int i = 0; i < 3; ++i) EXPECT_EQ(Text(d, IDC_ENH_RED + i), c.texts[i]) << c.mode;
    });
    EXPECT_EQ(dialog.m_mode, c.mode == 9 ? 0 : c.mode);
  }
}

// A fixed mode disables the factor fields and Apply ends the dialog without
// reading them; Custom enables them again.
TEST_F(PictureDialogs, EnhanceFixedModesIgnoreTheFactorFields) {
  CEnhanceDlg dialog(&window);
  dialog.m_mode = 5;
  const INT_PTR result = RunModal(dialog, [&](HWND d) {
    Click(d, IDC_ENH_FLUORESCENT);
    EXPECT_EQ(dialog.m_mode, 3);
    EXPECT_FALSE(Enabled(d, IDC_ENH_GREEN));
    Click(d, IDC_ENH_CUSTOM);
    EXPECT_TRUE(Enabled(d, IDC_ENH_GREEN));
    EXPECT_EQ(Text(d, IDC_ENH_GREEN), "1.0");
    SetDlgItemTextA(d, IDC_ENH_GREEN, "oops");
    Click(d, IDC_ENH_DAYLIGHT);
    Click(d, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(dialog.m_mode, 1);
  EXPECT_EQ(dialog.m_factors[1], 1.0);
}

// Custom factors: each refused text shows the out-of-range report owned by
// the dialog, which stays open; accepted ones end it with the values read.
TEST_F(PictureDialogs, EnhanceRefusesBadFactorTexts) {
  CEnhanceDlg dialog(&window);
  dialog.m_mode = 5;
  const INT_PTR result = RunModal(dialog, [&](HWND d) {
    SetDlgItemTextA(d, IDC_ENH_RED, "2");
    SetDlgItemTextA(d, IDC_ENH_BLUE, "1");
    for (const char* bad : {"0.9", "8.1", ".5", "-1", "1,5", ""}) {
      SetDlgItemTextA(d, IDC_ENH_GREEN, bad);
      DialogWatcher watcher(IDOK);
      Click(d, IDOK);
      ASSERT_EQ(watcher.seen.size(), 1u) << '"' << bad << '"';
      EXPECT_EQ(watcher.seen[0].caption, "Out of Range Error") << bad;
      EXPECT_EQ(watcher.seen[0].owner, d) << bad;
      bool message = false;
      for (const auto& t : watcher.seen[0].staticTexts) message |= t.find("White Balance value out of range.") == 0;
      EXPECT_TRUE(message) << bad;
      EXPECT_TRUE(IsWindowVisible(d)) << bad;
    }
    EXPECT_EQ(dialog.m_factors[0], 2.0);  // read before the bad one
    EXPECT_EQ(dialog.m_factors[1], 1.0);
    SetDlgItemTextA(d, IDC_ENH_GREEN, "8.0");
    SetDlgItemTextA(d, IDC_ENH_BLUE, "2.5.1");
    DialogWatcher watcher(IDOK);
    Click(d, IDOK);
    EXPECT_TRUE(watcher.seen.empty());
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(dialog.m_mode, 5);
  EXPECT_EQ(dialog.m_factors[0], 2.0);
  EXPECT_EQ(dialog.m_factors[1], 8.0);
  EXPECT_EQ(dialog.m_factors[2], 2.5);
}

// ---- Picture Information and About ------------------------------------------

TEST_F(PictureDialogs, PictureInformationFillsItsFields) {
  PictureInfo info{};
  std::strcpy(info.pictureName, "PICT0012");
  info.quality = 2;
  info.flash = 0;
  info.nativeSize = 999;
  info.width = 640;
  info.height = 480;
  info.aperture = 28;
  info.exposureUs = 0;
  const int16_t taken[5] = {9, 8, 7, 5, 100};  // 6/7/00 08:09
  std::memcpy(info.attributes + 2, taken, sizeof taken);
  CPictureInfoDlg dialog;
  dialog.SetInfo(info);
  RunModal(dialog, [&](HWND d) {
    const char* expected[] = {"PICT0012.ZPT", "Better", "No", "0,999", "640 x 480", "6/7/00  08:09", "f2.8", "0",
                              "None"};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(Text(d, IDC_INFO_NAME + i), expected[i]) << "field " << IDC_INFO_NAME + i;
  });
}

TEST_F(PictureDialogs, AboutPaintsTheLogoOverItsPlaceholder) {
  Canvas logo(340, 255, RGB(10, 200, 30));
  const HBITMAP logoBitmap = logo.Release();
  for (bool withLogo : {true, false}) {
    CAboutDlg dialog(&window);
    dialog.m_hLogo = withLogo ? logoBitmap : nullptr;
    dialog.m_logoSize = {340, 255};
    RunModal(dialog, [&](HWND d) {
      const RECT r = ChildRect(d, IDC_ABOUT_LOGO);
      EXPECT_FALSE(Visible(d, IDC_ABOUT_LOGO));
      EXPECT_TRUE(Visible(d, IDOK));
      // The logo keeps its proportions and stays above the OK button, however
      // small the dialog units make the placeholder.
      const int w = r.right - r.left, h = r.bottom - r.top;
      EXPECT_LE(w, 340);
      EXPECT_LE(h, 255);
      EXPECT_NEAR(double(w) / h, 340.0 / 255.0, 0.02);
      EXPECT_LE(r.bottom, ChildRect(d, IDOK).top);
      Printed printed(d);
      EXPECT_EQ(printed.canvas.At(r.left + w / 2, r.top + h / 2), withLogo ? RGB(10, 200, 30) : kBackground);
      EXPECT_EQ(printed.canvas.At(r.left + 2, r.top + 2), kBackground);  // 4 pixels of margin
    });
  }
  DeleteObject(logoBitmap);
}

// ---- Preview -------------------------------------------------------------

// The view: the frame inside a 4-pixel margin.
RECT ViewOf(HWND d) {
  RECT r = ChildRect(d, IDC_PREV_FRAME);
  InflateRect(&r, -4, -4);
  return r;
}

// At actual size a picture scrolls only along the axes where it does not
// fit, and is centred along the others.
TEST_F(PictureDialogs, PreviewActualSizeScrollsOrCentres) {
  struct Case { int width, height; bool hBar, vBar; UINT hint; } cases[] = {
      {160, 120, false, false, IDS_PREVIEW_HINT_FIT},
      {1280, 120, true, false, IDS_PREVIEW_HINT_SCROLL},
      {160, 960, false, true, IDS_PREVIEW_HINT_SCROLL},
      {1280, 960, true, true, IDS_PREVIEW_HINT_SCROLL},
  };
  for (const auto& c : cases) {
    CFullPicture picture;
    MakePicture(picture, c.width, c.height);
    CPreviewDlg dialog;
    dialog.SetPicture(&picture);
    RunModal(dialog, [&](HWND d) {
      const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height);
      EXPECT_TRUE(Checked(d, IDC_PREV_FIT)) << what;
      EXPECT_FALSE(Visible(d, IDC_PREV_HSCROLL) || Visible(d, IDC_PREV_VSCROLL)) << what;
      EXPECT_EQ(Text(d, IDC_PREV_STATUS), AfxLoadString(IDS_PREVIEW_HINT_ACTUAL)) << what;
      Click(d, IDC_PREV_ACTUAL);
      EXPECT_EQ(Visible(d, IDC_PREV_HSCROLL), c.hBar) << what;
      EXPECT_EQ(Visible(d, IDC_PREV_VSCROLL), c.vBar) << what;
      EXPECT_EQ(Text(d, IDC_PREV_STATUS), AfxLoadString(c.hint)) << what;
      const RECT v = ViewOf(d);
      const int vw = v.right - v.left, vh = v.bottom - v.top;
      int lo = -1, hi = -1;
      GetScrollRange(GetDlgItem(d, IDC_PREV_HSCROLL), SB_CTL, &lo, &hi);
      if (c.hBar) {
        EXPECT_EQ(hi, c.width - vw) << what;
      }
      GetScrollRange(GetDlgItem(d, IDC_PREV_VSCROLL), SB_CTL, &lo, &hi);
      if (c.vBar) {
        EXPECT_EQ(hi, c.height - vh) << what;
      }
      // Where the picture's top-left pixel lands.
      const int x = v.left + (c.hBar ? 0 : (vw - c.width) / 2), y = v.top + (c.vBar ? 0 : (vh - c.height) / 2);
      Printed printed(d);
      EXPECT_EQ(printed.canvas.At(x, y), PatternAt(0, 0)) << what;
      EXPECT_EQ(printed.canvas.At(x + 100, y + 50), PatternAt(100, 50)) << what;
      if (!c.hBar) {
        EXPECT_EQ(printed.canvas.At(x - 1, y), kBackground) << what;
      }
      if (!c.vBar) {
        EXPECT_EQ(printed.canvas.At(x, y - 1), kBackground) << what;
      }
    });
  }
}

// Scroll messages move the picture, a dragged thumb too; Scaled-to-Fit hides
// the bars and Actual Size starts again at the top-left corner.
TEST_F(PictureDialogs, PreviewScrollsAndSwitchesModes) {
  CFullPicture picture;
  MakePicture(picture, 1280, 960);
  CPreviewDlg dialog;
  dialog.SetPicture(&picture);
  RunModal(dialog, [&](HWND d) {
    HWND hBar = GetDlgItem(d, IDC_PREV_HSCROLL), vBar = GetDlgItem(d, IDC_PREV_VSCROLL);
    const RECT v = ViewOf(d);
    Click(d, IDC_PREV_ACTUAL);
    SendMessageA(d, WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 300), reinterpret_cast<LPARAM>(hBar));
    SendMessageA(d, WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), reinterpret_cast<LPARAM>(vBar));
    SendMessageA(d, WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), reinterpret_cast<LPARAM>(vBar));
    EXPECT_EQ(GetScrollPos(hBar, SB_CTL), 300);
    EXPECT_EQ(GetScrollPos(vBar, SB_CTL), 2);
    {
      Printed printed(d);
      EXPECT_EQ(printed.canvas.At(v.left, v.top), PatternAt(300, 2));
    }
    SendMessageA(d, WM_VSCROLL, MAKEWPARAM(SB_BOTTOM, 0), reinterpret_cast<LPARAM>(vBar));
    SendMessageA(d, WM_HSCROLL, MAKEWPARAM(SB_LINELEFT, 0), reinterpret_cast<LPARAM>(hBar));
    const int vMax = 960 - (v.bottom - v.top);
    EXPECT_EQ(GetScrollPos(vBar, SB_CTL), vMax);
    {
      Printed printed(d);
      EXPECT_EQ(printed.canvas.At(v.left, v.bottom - 1), PatternAt(299, 959));
    }
    Click(d, IDC_PREV_FIT);
    EXPECT_FALSE(Visible(d, IDC_PREV_HSCROLL) || Visible(d, IDC_PREV_VSCROLL));
    EXPECT_EQ(Text(d, IDC_PREV_STATUS), AfxLoadString(IDS_PREVIEW_HINT_ACTUAL));
    Click(d, IDC_PREV_ACTUAL);
    EXPECT_EQ(GetScrollPos(hBar, SB_CTL), 0);
    EXPECT_EQ(GetScrollPos(vBar, SB_CTL), 0);
    Printed printed(d);
    EXPECT_EQ(printed.canvas.At(v.left, v.top), PatternAt(0, 0));
  });
}

// Scaled to fit, a picture fills the view; an upright one (odd rotation) a
// 3:4 box centred in it.
TEST_F(PictureDialogs, PreviewScaledToFitUsesAnUprightBoxForTurnedPictures) {
  for (int rotation : {0, 1}) {
    CFullPicture picture;
    MakePicture(picture, rotation ? 240 : 320, rotation ? 320 : 240, rotation);
    CPreviewDlg dialog;
    dialog.SetPicture(&picture);
    RunModal(dialog, [&](HWND d) {
      const RECT v = ViewOf(d);
      const int vw = v.right - v.left, vh = v.bottom - v.top;
      const int inset = rotation ? (vw - 3 * vh / 4) / 2 : 0;
      Printed printed(d);
      const int midY = v.top + vh / 2;
      EXPECT_NE(printed.canvas.At(v.left + inset, midY), kBackground) << rotation;
      EXPECT_NE(printed.canvas.At(v.right - inset - 1, midY), kBackground) << rotation;
      EXPECT_EQ(printed.canvas.At(v.left + inset - 1, midY), kBackground) << rotation;
      EXPECT_EQ(printed.canvas.At(v.right - inset, midY), kBackground) << rotation;
      EXPECT_EQ(printed.canvas.At(v.left + inset, v.top), PatternAt(0, 0)) << rotation;
    });
  }
}

// On a palette display the shared palette is realised for the dialog and
// put back after painting; without one the dialog declines the message.
TEST_F(PictureDialogs, PreviewRealisesTheSharedPaletteOnlyWhereThereIsOne) {
  CCameraConnection* connection = app->m_connection;
  ASSERT_NE(connection, nullptr);
  CFullPicture picture;
  MakePicture(picture, 320, 240);
  struct { LOGPALETTE header; PALETTEENTRY more[1]; } palette{{0x300, 2, {{0, 0, 0, 0}}}, {{255, 255, 255, 0}}};
  for (bool paletteDisplay : {false, true}) {
    if (paletteDisplay) {
      ASSERT_TRUE(connection->m_palette.CreatePalette(&palette.header));
      connection->m_palette.m_created = 1;
    }
    connection->m_paletteDisplay = paletteDisplay;
    CPreviewDlg dialog;
    dialog.SetPicture(&picture);
    RunModal(dialog, [&](HWND d) {
      EXPECT_EQ(SendMessageA(d, WM_QUERYNEWPALETTE, 0, 0), paletteDisplay ? TRUE : FALSE);
      Printed printed(d);
      EXPECT_EQ(GetCurrentObject(printed.canvas.dc(), OBJ_PAL), GetStockObject(DEFAULT_PALETTE)) << paletteDisplay;
    });
  }
  connection->m_paletteDisplay = 0;
  connection->m_palette.m_created = 0;
  connection->m_palette.DeleteObject();
}

}  // namespace
