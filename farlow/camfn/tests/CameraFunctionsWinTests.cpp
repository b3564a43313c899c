// The Camera Functions window from the resource library's templates, driven
// by messages against the camera emulator (with-camera gives the COM port):
// what Update Camera and Upload write is what the camera then reports, also
// after the camera restarts; bad input reaches no camera; a camera that stops
// answering shows the Communication Error dialog and keeps all its old
// settings; erasing from the window removes exactly the chosen pictures. The
// emulator starts from its fresh state: camera memory holds pictures 1 and 2
// outside any album and 3 and 4 in album 1; the card, in use, holds one
// picture in album 1 and one in album 2.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CameraTestSupport.h"
#include "ChosenPictures.h"
#include "WinTestSupport.h"
#include "farlow/camfn/CameraFunctionsDlg.h"
#include "farlow/app/AcquireApp.h"
#include "farlow/core/DriverApi.h"
#include "farlow/core/PictureInfo.h"
#include "farlow/window/AcquireDlg.h"
#include "framework/Module.h"
#include "hestrum/ResourceIds.h"
#include "testing/ProcessResources.h"

CAcquireApp g_app;

namespace {

// Every control file this program writes carries the restart count, so that
// only Restart() restarts the camera.
int g_restarts = 0;
void Control(const std::string& faults) { SetFaults(faults + "\nrestart=" + std::to_string(g_restarts) + "\n"); }

// The erase selection answers a list chosen beforehand, and the confirmation a set answer.
class TestUser : public ChosenPictures {
 public:
  int ConfirmErase(CWnd*, size_t count) override {
    asked.push_back(count);
    return confirm;
  }
  int confirm = IDOK;
  std::vector<size_t> asked;
};

// What the camera holds, read past the connection's own records.
struct CameraState {
  NrkCameraConfig config{};
  int16_t clock[9] = {};
  std::string userName;
  std::string albums[8];
};

std::string Text(HWND dialog, int id) {
  char text[512] = {};
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}
void Click(HWND dialog, int id) { SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }
bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }
// Selects a combo item as the user does: the selection, then its notification.
void Select(HWND page, int id, int index) {
  HWND combo = GetDlgItem(page, id);
  SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
}
void Type(HWND page, int id, const std::string& text) { SetDlgItemTextA(page, id, text.c_str()); }

std::vector<std::string> Captions(const DialogWatcher& w) {
  std::vector<std::string> out;
  for (const SeenWindow& s : w.seen) out.push_back(s.caption);
  return out;
}

class CameraFunctions : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(g_app.BindResourceLibrary());
    Control("");
    delete g_app.m_connection;
    connection = new CCameraConnection(ini.Name());
    g_app.m_connection = connection;
    g_app.m_user = &user;
    connection->m_current.ComPort = static_cast<int16_t>(ComPort());
    connection->m_current.BaudRate = 1152;
    Reopen();
  }
  void TearDown() override {
    if (dialog && dialog->m_hWnd) dialog->DestroyWindow();
    dialog.reset();
    Control("");
    connection->Close();
    g_app.m_user = &g_app.m_windowUser;
  }
  // Opens the camera and reads what the window is opened with.
  void Reopen() {
    connection->Close();
    ASSERT_EQ(connection->EnsureOpen(TRUE, FALSE), 0);
    ASSERT_EQ(connection->GetStatus(), 0);
    ASSERT_EQ(connection->GetConfig(), 0);
    std::memset(names, 0, sizeof names);
    ASSERT_EQ(connection->GetAvailableAlbums(names), 0);
  }
  // Switches the camera off and on: it reads its state folder again.
  void Restart() {
    connection->Close();
    ++g_restarts;
    Control("");
    Reopen();
  }
  HWND Open() {
    if (dialog && dialog->m_hWnd) dialog->DestroyWindow();
    dialog = std::make_unique<CCameraFunctionsDlg>(names);
    EXPECT_TRUE(dialog->Create(IDD_CAMERA_FUNCTIONS));
    EXPECT_NE(dialog->m_sheet, nullptr);
    return dialog->m_hWnd;
  }
  HWND Page(int index) {
    dialog->m_sheet->SetActivePage(index);
    return dialog->m_sheet->GetPage(index)->m_hWnd;
  }
  CameraState Camera() const {
    CameraState s;
    char user[NRK_USER_NAME_SIZE] = {};
    NrkClockConfig clock{};
    clock.userName = user;
    EXPECT_EQ(Nrk().GetConfig(connection->m_camera.get(), &clock, &s.config), 0);
    std::copy_n(clock.clock, 9, s.clock);
    s.userName = user;
    char albums[kAlbumNamesSize] = {};
    EXPECT_EQ(Nrk().AlbumGetAvailable(connection->m_camera.get(), albums), 0);
    for (int i = 0; i < 8; ++i) s.albums[i] = std::string(albums + 15 * i, strnlen(albums + 15 * i, 15));
    return s;
  }
  // The emulator's state file, beside its control file.
  static std::string StateFile() {
    std::string control = std::getenv("TAMBER_CAMERA_CONTROL");
    return ReadWholeFile(control.substr(0, control.rfind('\\')) + "\\state\\state");
  }
  static int ActiveAlbum() {
    const std::string state = StateFile();
    const size_t at = state.find("\nactive ");
    return at == std::string::npos ? -1 : std::atoi(state.c_str() + at + 8);
  }
  // The pictures in the camera as memory/name.
  static std::set<std::string> Pictures() {
    std::set<std::string> out;
    std::istringstream in(StateFile());
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream s(line);
      std::string key, memory, album, size, file, name;
      if (s >> key >> memory >> album >> size >> file >> name && key == "picture") out.insert(memory + "/" + name);
    }
    return out;
  }
  // Sets camera settings directly, as a start for a test.
  void Configure(void (*change)(NrkCameraConfig&)) {
    NrkCameraConfig c = *connection->m_config52;
    change(c);
    ASSERT_EQ(connection->SetConfig(nullptr, &c), 0);
  }

  TestIniFile ini;
  CCameraConnection* connection = nullptr;
  TestUser user;
  std::unique_ptr<CCameraFunctionsDlg> dialog;
  char names[kAlbumNamesSize] = {};
};

bool SameConfig(const NrkCameraConfig& a, const NrkCameraConfig& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST_F(CameraFunctions, TheThreeTabsHaveEqualWidthsAndTheSheetSitsInTheHost) {
  HWND host = Open();
  HWND tab = dialog->m_sheet->GetTabControl();
  ASSERT_EQ(SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0), 3);
  RECT r[3];
  for (int i = 0; i < 3; ++i) SendMessageA(tab, TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r[i]));
  RECT bounds;
  GetWindowRect(tab, &bounds);
  const int width = (bounds.right - bounds.left - 3) / 3;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(r[i].right - r[i].left, width) << "tab " << i;
  EXPECT_FALSE(GetWindowLongA(tab, GWL_STYLE) & TCS_MULTILINE);
  EXPECT_EQ(GetParent(dialog->m_sheet->m_hWnd), host);
  EXPECT_TRUE(GetWindowLongA(dialog->m_sheet->m_hWnd, GWL_EXSTYLE) & WS_EX_CONTROLPARENT);
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(host, IDC_CMF_FRAME)));
  RECT client, sheet;
  GetClientRect(host, &client);
  MapWindowPoints(tab, host, reinterpret_cast<POINT*>(&bounds), 0);
  GetWindowRect(tab, &sheet);
  MapWindowPoints(nullptr, host, reinterpret_cast<POINT*>(&sheet), 2);
  EXPECT_LE(sheet.right, client.right) << "the tabs fit inside the host";
  // Whatever the font, the pages are not cut off: the status page's Update
  // Camera button lies inside the sheet and above the host's buttons.
  RECT update, frame, erase;
  GetWindowRect(GetDlgItem(dialog->m_sheet->m_lcd.m_hWnd, IDC_LCD_UPDATE), &update);
  GetWindowRect(dialog->m_sheet->m_hWnd, &frame);
  GetWindowRect(GetDlgItem(host, IDC_CMF_ERASE), &erase);
  EXPECT_LE(update.bottom, frame.bottom);
  EXPECT_LE(frame.bottom, erase.top);
  const RECT& display = dialog->m_sheet->m_lcd.m_displayRect;
  EXPECT_GE(display.bottom - display.top, 105) << "the whole background of the display shows";
  EXPECT_TRUE(Enabled(host, IDC_CMF_ERASE));
}

// A 32-bit top-down picture to draw into and read back.
class Pixels {
 public:
  Pixels(int width, int height) : m_width(width), m_height(height) {
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    m_bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, reinterpret_cast<void**>(&m_bits), nullptr, 0);
    m_dc = CreateCompatibleDC(nullptr);
    m_old = SelectObject(m_dc, m_bitmap);
  }
  // A bitmap of the resource library, as it is.
  explicit Pixels(UINT id) : Pixels(Size(id).cx, Size(id).cy) {
    HBITMAP b = LoadBitmapA(AfxGetResourceHandle(), MAKEINTRESOURCEA(id));
    HDC source = CreateCompatibleDC(m_dc);
    HGDIOBJ old = SelectObject(source, b);
    BitBlt(m_dc, 0, 0, m_width, m_height, source, 0, 0, SRCCOPY);
    SelectObject(source, old);
    DeleteDC(source);
    DeleteObject(b);
  }
  ~Pixels() {
    SelectObject(m_dc, m_old);
    DeleteDC(m_dc);
    DeleteObject(m_bitmap);
  }
  static SIZE Size(UINT id) {
    HBITMAP b = LoadBitmapA(AfxGetResourceHandle(), MAKEINTRESOURCEA(id));
    BITMAP info{};
    GetObjectA(b, sizeof info, &info);
    DeleteObject(b);
    return {info.bmWidth, info.bmHeight};
  }
  HDC dc() const { return m_dc; }
  uint32_t At(int x, int y) const {
    return x >= 0 && y >= 0 && x < m_width && y < m_height ? m_bits[y * m_width + x] & 0xFFFFFF : 0xFF000000u;
  }
  // The pixels of a w x h block here at (x, y) that differ from other's at (ox, oy).
  int Differences(int x, int y, const Pixels& other, int ox, int oy, int w, int h) const {
    int n = 0;
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i) n += At(x + i, y + j) != other.At(ox + i, oy + j);
    return n;
  }

 private:
  int m_width, m_height;
  HBITMAP m_bitmap;
  uint32_t* m_bits = nullptr;
  HDC m_dc;
  HGDIOBJ m_old;
};

// The display drawn by the status page holds, glyph for glyph, the parts of
// the resource library's bitmaps at the places the display mode gives them.
TEST_F(CameraFunctions, StatusDisplayIsPutTogetherFromTheBitmaps) {
  Configure([](NrkCameraConfig& c) {
    c.flash = 0;
    c.manualExposure = 0;
    c.exposureComp = 0;
  });
  Open();
  HWND lcd = Page(0);
  CCmLCD& page = dialog->m_sheet->m_lcd;
  const Pixels digits(IDB_LCD_DIGITS), marks(IDB_LCD_DIGIT_MARKS), background(IDB_LCD_BACKGROUND),
      icons(IDB_LCD_ICONS), exposure(IDB_LCD_MARKS);
  struct Case { int shutter, compensation; int16_t mode; } cases[] = {{8, 4, 4}, {0, 1, 5}, {0, 4, 1}, {19, 4, 4}};
  for (const Case& c : cases) {
    Select(lcd, IDC_LCD_SHUTTER, c.shutter);
    if (c.shutter == 0) Select(lcd, IDC_LCD_COMPENSATION, c.compensation);
    if (c.mode < 4) Click(lcd, IDC_LCD_QUALITY_BEST);
    ASSERT_EQ(page.m_displayMode, c.mode) << "shutter " << c.shutter;
    RECT client;
    GetClientRect(lcd, &client);
    Pixels printed(client.right, client.bottom);
    SendMessageA(lcd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(printed.dc()), PRF_CLIENT);
    const RECT& d = page.m_displayRect;
    const int x0 = page.m_digitRect.left - d.left + 15, y0 = page.m_digitRect.top - d.top + 15;
    const auto glyphs = camfn::LayoutDigits({page.m_displayMode, page.m_displayValue}, x0, y0);
    ASSERT_FALSE(glyphs.empty());
    for (const camfn::Glyph& g : glyphs) {
      const bool digit = g.source == camfn::kDigitStrip;
      const int w = digit ? camfn::kDigitWidth : camfn::kMarkWidth;
      EXPECT_EQ(printed.Differences(d.left + g.x, d.top + g.y, digit ? digits : marks, w * g.index, 0, w,
                                    camfn::kDigitHeight),
                0)
          << "shutter " << c.shutter << (digit ? " digit " : " mark ") << g.index << " at " << g.x;
    }
    // Auto flash leaves the background; the exposure mark follows the exposure.
    EXPECT_EQ(printed.Differences(d.left + 87, d.top + 10, background, 87, 10, 26, 26), 0);
    const int markX = c.shutter ? 70 : c.compensation < 4 ? 35 : 0, markW = c.shutter || c.compensation != 4 ? 35 : 15;
    EXPECT_EQ(printed.Differences(d.left + 47, d.top + 10, exposure, markX, 37, markW, 37), 0) << c.shutter;
  }
  // A change of mode redraws the display up to where a thousands mark reaches.
  ShowWindow(dialog->m_hWnd, SW_SHOWNA);
  UpdateWindow(dialog->m_hWnd);
  ValidateRect(lcd, nullptr);
  page.SetDisplayMode(camfn::kDisplayShutter);
  const RECT& shown = page.m_displayRect;
  const POINT mark{shown.left + 25 + 90 + camfn::kMarkWidth - 1, shown.top + 47};
  HRGN update = CreateRectRgn(0, 0, 0, 0);
  GetUpdateRgn(lcd, update, FALSE);
  EXPECT_TRUE(PtInRegion(update, mark.x, mark.y));
  DeleteObject(update);

  Click(lcd, IDC_LCD_FLASH_OFF);
  RECT client;
  GetClientRect(lcd, &client);
  Pixels printed(client.right, client.bottom);
  SendMessageA(lcd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(printed.dc()), PRF_CLIENT);
  const RECT& d = page.m_displayRect;
  EXPECT_EQ(printed.Differences(d.left + 87, d.top + 10, icons, 26, 0, 26, 26), 0) << "the flash-off icon";
}

// The six bitmaps, the painting's memory contexts and the window's handles
// all go again: opening and closing leaves nothing behind.
TEST_F(CameraFunctions, OpeningPaintingAndClosingLeaksNoGdiObjectsOrHandles) {
  auto cycle = [this] {
    Open();
    for (int page = 0; page < 3; ++page) {
      HWND w = Page(page);
      RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    }
    Page(0);
    dialog->DestroyWindow();
  };
  cycle();  // what the first window loads once (fonts, classes)
  const ProcessResources before = CountProcessResources();
  for (int i = 0; i < 5; ++i) cycle();
  const ProcessResources after = CountProcessResources();
  EXPECT_LE(after.gdiObjects, before.gdiObjects) << "GDI objects";
  EXPECT_LE(after.handles, before.handles) << "handles";
}

// 1/125 sec., single spot with the zoom at the macro position, fill flash,
// Better, self-timer on, album PARTY: each reaches the camera and stays there
// when it is switched off and on.
TEST_F(CameraFunctions, StatusPageUpdateCameraSendsEverySettingAndItSurvivesARestart) {
  Configure([](NrkCameraConfig& c) {
    c.zoom = 7;
    c.focusMode = 2;
    c.manualExposure = 0;
    c.quality = 1;
    c.flash = 0;
    c.selfTimer = 0;
  });
  Open();
  HWND lcd = Page(0);
  CCmLCD& page = dialog->m_sheet->m_lcd;
  EXPECT_TRUE(Enabled(lcd, IDC_LCD_COMPENSATION));
  Select(lcd, IDC_LCD_SHUTTER, 8);
  EXPECT_FALSE(Enabled(lcd, IDC_LCD_COMPENSATION));
  EXPECT_EQ(Text(lcd, IDC_LCD_APERTURE_WIDE), "f2.5");
  EXPECT_EQ(Text(lcd, IDC_LCD_APERTURE_TELE), "f3.8");
  EXPECT_EQ(page.m_displayMode, camfn::kDisplayShutter);
  EXPECT_EQ(page.m_displayValue, -125);
  Click(lcd, IDC_LCD_FOCUS_SINGLE);
  Click(lcd, IDC_LCD_FLASH_FILL);
  Click(lcd, IDC_LCD_QUALITY_BETTER);
  // Better shows what still fits at quality 2 in the memory in use (the card).
  ASSERT_TRUE(connection->m_status60->cardInUse);
  EXPECT_EQ(page.m_displayMode, 2);
  EXPECT_EQ(page.m_displayValue, connection->m_status60->roomOnCard[2]);
  Click(lcd, IDC_LCD_TIMER_ON);
  ASSERT_EQ(SendDlgItemMessageA(lcd, IDC_LCD_ALBUM, CB_GETCOUNT, 0, 0), 9);
  Select(lcd, IDC_LCD_ALBUM, 2);
  {
    DialogWatcher watcher;
    Click(lcd, IDC_LCD_UPDATE);
    EXPECT_TRUE(watcher.seen.empty()) << watcher.seen[0].caption;
  }
  CameraState now = Camera();
  EXPECT_EQ(now.config.manualExposure, 1);
  EXPECT_EQ(now.config.exposureUs, 8000);
  EXPECT_EQ(now.config.focusMode, 1);
  EXPECT_EQ(now.config.zoom, 0);
  EXPECT_EQ(now.config.flash, 1);
  EXPECT_EQ(now.config.quality, 2);
  EXPECT_EQ(now.config.selfTimer, 1);
  EXPECT_EQ(ActiveAlbum(), 2);
  EXPECT_EQ(connection->m_activeAlbum, 2);
  EXPECT_STREQ(connection->m_activeAlbumName, "PARTY");

  Restart();
  EXPECT_TRUE(SameConfig(Camera().config, now.config));
  // Opened again, the page shows what the camera holds.
  Open();
  HWND again = Page(0);
  EXPECT_EQ(SendDlgItemMessageA(again, IDC_LCD_SHUTTER, CB_GETCURSEL, 0, 0), 8);
  EXPECT_EQ(IsDlgButtonChecked(again, IDC_LCD_FOCUS_SINGLE), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(again, IDC_LCD_QUALITY_BETTER), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(again, IDC_LCD_TIMER_ON), BST_CHECKED);
  // Opening the camera starts it without an active album.
  EXPECT_EQ(SendDlgItemMessageA(again, IDC_LCD_ALBUM, CB_GETCURSEL, 0, 0), 0);
}

// Each shutter step and each compensation step written by the page is the
// step the page reads back from the camera.
TEST_F(CameraFunctions, EveryShutterAndCompensationStepReadsBackAsSet) {
  Open();
  HWND lcd = Page(0);
  CCmLCD& page = dialog->m_sheet->m_lcd;
  for (int shutter = 0; shutter < camfn::kShutterSteps; ++shutter) {
    const int compensation = shutter % camfn::kCompensationSteps;
    Select(lcd, IDC_LCD_SHUTTER, shutter);
    if (shutter == 0) Select(lcd, IDC_LCD_COMPENSATION, compensation);
    {
      DialogWatcher watcher;
      Click(lcd, IDC_LCD_UPDATE);
      EXPECT_TRUE(watcher.seen.empty()) << "shutter " << shutter;
    }
    const NrkCameraConfig c = Camera().config;
    EXPECT_EQ(c.manualExposure, shutter != 0) << "shutter " << shutter;
    if (shutter) {
      EXPECT_EQ(c.exposureUs, camfn::ExposureForShutterIndex(shutter));
    }
    // The page reloads what the connection read back from the camera.
    Select(lcd, IDC_LCD_SHUTTER, (shutter + 1) % camfn::kShutterSteps);
    dialog->m_sheet->RefreshStatus();
    EXPECT_EQ(SendDlgItemMessageA(lcd, IDC_LCD_SHUTTER, CB_GETCURSEL, 0, 0), shutter);
    if (shutter == 0) {
      EXPECT_EQ(c.exposureComp, compensation * 5 - 20);
      EXPECT_EQ(SendDlgItemMessageA(lcd, IDC_LCD_COMPENSATION, CB_GETCURSEL, 0, 0), compensation);
      EXPECT_EQ(page.m_displayMode, c.quality);  // the quality's count after loading
    }
  }
  // OFF and - 1.5 EV shows the compensation on the display.
  Select(lcd, IDC_LCD_SHUTTER, 0);
  Select(lcd, IDC_LCD_COMPENSATION, 1);
  EXPECT_EQ(page.m_displayMode, camfn::kDisplayCompensation);
  EXPECT_EQ(page.m_displayValue, -15);
}

// Time-outs, macro unit, date order, default flash, zoom, 12-hour display,
// the clock set through the fields (the hour spun from 11 AM to 12 PM) and
// the user name: sent together, and kept over a restart.
TEST_F(CameraFunctions, OtherPageSendsSettingsClockAndUserNameAndTheySurviveARestart) {
  Open();
  HWND other = Page(1);
  Select(other, IDC_OTHER_POWER_SAVE, 1);
  Select(other, IDC_OTHER_LCD_SLEEP, 0);
  Select(other, IDC_OTHER_MACRO_UNIT, 1);
  Select(other, IDC_OTHER_DATE_DISPLAY, 0);
  const std::string year = Text(other, IDC_OTHER_DATE3);
  Select(other, IDC_OTHER_DATE_DISPLAY, 2);  // yy/mm/dd: the year moves into the first edit
  EXPECT_EQ(Text(other, IDC_OTHER_DATE1), year);
  Select(other, IDC_OTHER_DEFAULT_FLASH, 2);
  Select(other, IDC_OTHER_ZOOM, 5);
  Select(other, IDC_OTHER_TIME_DISPLAY, 0);
  Type(other, IDC_OTHER_DATE1, "05");
  Type(other, IDC_OTHER_DATE2, "3");
  EXPECT_EQ(Text(other, IDC_OTHER_DATE2), "03");  // one digit gets a leading zero
  Type(other, IDC_OTHER_DATE3, "");
  // Typed key by key: the first digit is padded, the second still goes in.
  HWND day = GetDlgItem(other, IDC_OTHER_DATE3);
  for (char ch : std::string("07")) SendMessageA(day, WM_CHAR, static_cast<WPARAM>(ch), 0);
  EXPECT_EQ(Text(other, IDC_OTHER_DATE3), "07");
  SetWindowTextA(day, "");
  for (char ch : std::string("12")) SendMessageA(day, WM_CHAR, static_cast<WPARAM>(ch), 0);
  EXPECT_EQ(Text(other, IDC_OTHER_DATE3), "12");
  Type(other, IDC_OTHER_DATE3, "07");
  Type(other, IDC_OTHER_HOUR, "11");
  Type(other, IDC_OTHER_MINUTE, "30");
  dialog->m_sheet->m_other.m_morning = 1;
  SetDlgItemTextA(other, IDC_OTHER_AMPM, "AM");
  SendMessageA(GetDlgItem(other, IDC_OTHER_HOUR), WM_KEYDOWN, VK_UP, 0);  // through the spin button
  EXPECT_EQ(Text(other, IDC_OTHER_HOUR), "12");
  EXPECT_EQ(Text(other, IDC_OTHER_AMPM), "PM");
  Type(other, IDC_OTHER_USER_NAME, "ALICE & Bob 2026");
  {
    DialogWatcher watcher;
    Click(other, IDC_OTHER_UPDATE);
    EXPECT_TRUE(watcher.seen.empty()) << watcher.seen[0].caption;
  }
  auto check = [](const CameraState& s) {
    EXPECT_EQ(s.config.powerSaveTimeout, 120);
    EXPECT_EQ(s.config.lcdSleepTimeout, 60);
    EXPECT_EQ(s.config.macroUnit, 1);
    EXPECT_EQ(s.config.dateDisplay, 2);
    EXPECT_EQ(s.config.defaultFlash, 2);
    EXPECT_EQ(s.config.zoom, 5);
    EXPECT_EQ(s.config.timeDisplay, 0);
    EXPECT_EQ(s.clock[NRK_CLK_YEAR], 105);
    EXPECT_EQ(s.clock[NRK_CLK_MONTH], 2);
    EXPECT_EQ(s.clock[NRK_CLK_DAY], 7);
    EXPECT_EQ(s.clock[NRK_CLK_HOUR], 12);
    EXPECT_TRUE(s.clock[NRK_CLK_MIN] == 30 || s.clock[NRK_CLK_MIN] == 31) << s.clock[NRK_CLK_MIN];
    EXPECT_EQ(s.userName, "ALICE & Bob 2026");
  };
  const CameraState now = Camera();
  check(now);
  EXPECT_EQ(connection->m_config52->zoom, 5);  // the connection read it back
  Restart();
  const CameraState after = Camera();
  check(after);
  EXPECT_TRUE(SameConfig(after.config, now.config));
  // Opened again, the page shows the camera's clock in its date order.
  Open();
  HWND again = Page(1);
  EXPECT_EQ(Text(again, IDC_OTHER_DATE1), "05");
  EXPECT_EQ(Text(again, IDC_OTHER_DATE2), "03");
  EXPECT_EQ(Text(again, IDC_OTHER_DATE3), "07");
  EXPECT_EQ(Text(again, IDC_OTHER_HOUR), "12");
  EXPECT_EQ(Text(again, IDC_OTHER_AMPM), "PM");
  EXPECT_EQ(Text(again, IDC_OTHER_USER_NAME), "ALICE & Bob 2026");
}

// Set Clock to System Date/Time shows and sends the local time, whatever the fields held.
TEST_F(CameraFunctions, SetClockToSystemTimeSendsTheLocalTime) {
  Open();
  HWND other = Page(1);
  Select(other, IDC_OTHER_DATE_DISPLAY, 0);
  Select(other, IDC_OTHER_TIME_DISPLAY, 1);
  Type(other, IDC_OTHER_DATE3, "99");
  Click(other, IDC_OTHER_SET_CLOCK);
  SYSTEMTIME now;
  GetLocalTime(&now);
  EXPECT_EQ(std::atoi(Text(other, IDC_OTHER_DATE3).c_str()), now.wYear % 100);
  EXPECT_EQ(std::atoi(Text(other, IDC_OTHER_DATE2).c_str()), now.wMonth);
  Type(other, IDC_OTHER_DATE1, "31");
  Type(other, IDC_OTHER_DATE2, "02");  // ignored while the box is ticked
  {
    DialogWatcher watcher;
    Click(other, IDC_OTHER_UPDATE);
    EXPECT_TRUE(watcher.seen.empty()) << watcher.seen[0].caption;
  }
  const CameraState s = Camera();
  EXPECT_EQ(s.clock[NRK_CLK_YEAR], now.wYear - 1900);
  EXPECT_EQ(s.clock[NRK_CLK_MONTH], now.wMonth - 1);
  EXPECT_EQ(s.clock[NRK_CLK_DAY], now.wDay);
  const int sent = s.clock[NRK_CLK_HOUR] * 60 + s.clock[NRK_CLK_MIN], local = now.wHour * 60 + now.wMinute;
  EXPECT_LE(std::abs(sent - local), 1) << "camera " << sent << " local " << local;
}

// Dates and times that do not exist are refused with the date message; the
// camera hears nothing and keeps everything it had.
TEST_F(CameraFunctions, OtherPageRefusesIllegalDatesAndSendsNothing) {
  struct Case { const char* day; const char* month; const char* year; const char* hour; const char* minute; } cases[] = {
      {"31", "04", "26", "10", "00"},  // 31 April
      {"29", "02", "25", "10", "00"},  // 29 February 2025
      {"00", "05", "26", "10", "00"},  // day 0
      {"10", "13", "26", "10", "00"},  // month 13
      {"10", "00", "26", "10", "00"},  // month 0
      {"10", "05", "26", "25", "00"},  // hour 25
      {"10", "05", "26", "10", "75"},  // minute 75
  };
  const CameraState before = Camera();
  for (const Case& c : cases) {
    Open();
    HWND other = Page(1);
    Select(other, IDC_OTHER_DATE_DISPLAY, 0);
    Select(other, IDC_OTHER_TIME_DISPLAY, 1);
    Select(other, IDC_OTHER_POWER_SAVE, before.config.powerSaveTimeout > 60 ? 0 : 1);  // a change that must not arrive
    Type(other, IDC_OTHER_DATE1, c.day);
    Type(other, IDC_OTHER_DATE2, c.month);
    Type(other, IDC_OTHER_DATE3, c.year);
    Type(other, IDC_OTHER_HOUR, c.hour);
    Type(other, IDC_OTHER_MINUTE, c.minute);
    Type(other, IDC_OTHER_USER_NAME, "NOT SENT");
    DialogWatcher watcher;
    Click(other, IDC_OTHER_UPDATE);
    const std::string what = std::string(c.day) + "/" + c.month + "/" + c.year + " " + c.hour + ":" + c.minute;
    ASSERT_EQ(watcher.seen.size(), 1u) << what;
    EXPECT_EQ(watcher.seen[0].caption, "Date Setting Error") << what;
    const CameraState after = Camera();
    EXPECT_TRUE(SameConfig(after.config, before.config)) << what;
    EXPECT_EQ(after.userName, before.userName) << what;
    EXPECT_EQ(after.clock[NRK_CLK_DAY], before.clock[NRK_CLK_DAY]) << what;
    EXPECT_EQ(after.clock[NRK_CLK_YEAR], before.clock[NRK_CLK_YEAR]) << what;
  }
  // The camera itself refuses a date that does not exist, and changes nothing.
  NrkClockConfig clock = *connection->m_config24;
  clock.clock[NRK_CLK_DAY] = 30;
  clock.clock[NRK_CLK_MONTH] = 1;
  NrkCameraConfig config = before.config;
  config.quality = (config.quality + 1) % 4;
  EXPECT_EQ(Nrk().SetConfig(connection->m_camera.get(), &clock, &config), NRK_ERR_PARAM);
  EXPECT_TRUE(SameConfig(Camera().config, before.config));

  // The zoom without a selection: -1000, and nothing is sent.
  Open();
  HWND other = Page(1);
  Select(other, IDC_OTHER_POWER_SAVE, before.config.powerSaveTimeout > 60 ? 0 : 1);
  SendDlgItemMessageA(other, IDC_OTHER_ZOOM, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  DialogWatcher watcher;
  Click(other, IDC_OTHER_UPDATE);
  ASSERT_EQ(watcher.seen.size(), 1u);
  EXPECT_NE(std::find(watcher.seen[0].staticTexts.begin(), watcher.seen[0].staticTexts.end(),
                      "Unexpected Error! Error Code is [-1000]."),
            watcher.seen[0].staticTexts.end());
  EXPECT_TRUE(SameConfig(Camera().config, before.config));
}

// Eight names go to the camera; the status page's album list follows at
// once, and the camera keeps them over a restart.
TEST_F(CameraFunctions, AlbumNamesUploadAndTheStatusPageListFollows) {
  const char* const wanted[8] = {"HOLIDAY", "PARTY 2", "ROME 2026", "A/B", "Q?", "X=Y>Z", "1.2:3_", "14CHARSXXXXXXX"};
  Open();
  // Album 2 is the active album: after the upload it is active under its new name.
  HWND lcdPage = Page(0);
  Select(lcdPage, IDC_LCD_ALBUM, 2);
  Click(lcdPage, IDC_LCD_UPDATE);
  ASSERT_EQ(connection->m_activeAlbum, 2);
  HWND album = Page(2);
  for (int i = 0; i < 8; ++i) Type(album, IDC_ALBUM_NAME1 + i, wanted[i]);
  {
    DialogWatcher watcher;
    Click(album, IDC_ALBUM_UPLOAD);
    EXPECT_TRUE(watcher.seen.empty()) << watcher.seen[0].caption;
  }
  HWND lcd = dialog->m_sheet->m_lcd.m_hWnd;
  ASSERT_EQ(SendDlgItemMessageA(lcd, IDC_LCD_ALBUM, CB_GETCOUNT, 0, 0), 9);
  for (int i = 0; i < 8; ++i) {
    char text[32] = {};
    SendDlgItemMessageA(lcd, IDC_LCD_ALBUM, CB_GETLBTEXT, static_cast<WPARAM>(i + 1), reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, wanted[i]);
    EXPECT_STREQ(names + 15 * i, wanted[i]);  // the caller's buffer holds them too
  }
  EXPECT_EQ(SendDlgItemMessageA(lcd, IDC_LCD_ALBUM, CB_GETCURSEL, 0, 0), 2);
  EXPECT_STREQ(connection->m_activeAlbumName, "PARTY 2");
  EXPECT_EQ(ActiveAlbum(), 2);
  Restart();
  const CameraState s = Camera();
  for (int i = 0; i < 8; ++i) EXPECT_EQ(s.albums[i], wanted[i]);
}

// A name the camera would refuse stops the upload with the album name
// message before anything is sent; a lower-case letter cannot be typed.
TEST_F(CameraFunctions, BadAlbumNamesAreRefusedBeforeTheCameraHearsOfThem) {
  const CameraState before = Camera();
  struct Case { int edit; const char* name; } cases[] = {
      {0, ""}, {3, "A-B"}, {7, "FIFTEEN CHARS X"}, {5, "(PARTY)"}, {1, "TAB\tTAB"}};
  for (const Case& c : cases) {
    Open();
    HWND album = Page(2);
    for (int i = 0; i < 8; ++i) Type(album, IDC_ALBUM_NAME1 + i, "GOOD");
    Type(album, IDC_ALBUM_NAME1 + c.edit, c.name);
    DialogWatcher watcher;
    Click(album, IDC_ALBUM_UPLOAD);
    ASSERT_EQ(watcher.seen.size(), 1u) << c.name;
    EXPECT_EQ(watcher.seen[0].caption, "Album Name Error") << c.name;
    const CameraState after = Camera();
    for (int i = 0; i < 8; ++i) EXPECT_EQ(after.albums[i], before.albums[i]) << c.name;
  }
  Open();
  HWND album = Page(2);
  HWND edit = GetDlgItem(album, IDC_ALBUM_NAME1);
  SetWindowTextA(edit, "");
  for (char ch : std::string("rome")) SendMessageA(edit, WM_CHAR, static_cast<WPARAM>(ch), 0);
  EXPECT_EQ(Text(album, IDC_ALBUM_NAME1), "ROME");
}

// A camera that stops answering during Update Camera: the Communication
// Error dialog, and the camera keeps all its old settings; a lost reply is
// sent again and the camera has all the new ones.
TEST_F(CameraFunctions, CameraThatStopsAnsweringKeepsAllOldSettingsOrTakesAllNew) {
  struct Case { const char* fault; bool commError; } cases[] = {{"no_answer=1", true}, {"drop_frames=1", false}};
  for (const Case& c : cases) {
    Reopen();
    const CameraState before = Camera();
    Open();
    HWND lcd = Page(0);
    Click(lcd, before.config.quality == 3 ? IDC_LCD_QUALITY_BEST : IDC_LCD_QUALITY_GOOD);
    Click(lcd, before.config.flash == 2 ? IDC_LCD_FLASH_AUTO : IDC_LCD_FLASH_OFF);
    Click(lcd, before.config.selfTimer ? IDC_LCD_TIMER_OFF : IDC_LCD_TIMER_ON);
    Select(lcd, IDC_LCD_SHUTTER, before.config.manualExposure ? 0 : 3);
    Control(c.fault);
    std::vector<std::string> captions;
    {
      DialogWatcher watcher;
      Click(lcd, IDC_LCD_UPDATE);
      captions = Captions(watcher);
    }
    Control("");
    Reopen();
    const NrkCameraConfig after = Camera().config;
    if (c.commError) {
      EXPECT_EQ(captions, std::vector<std::string>{"Communication Error"}) << c.fault;
      EXPECT_TRUE(SameConfig(after, before.config)) << c.fault;
    } else {
      EXPECT_TRUE(captions.empty()) << c.fault;
      EXPECT_NE(after.quality, before.config.quality) << c.fault;
      EXPECT_NE(after.flash, before.config.flash) << c.fault;
      EXPECT_NE(after.selfTimer, before.config.selfTimer) << c.fault;
      EXPECT_NE(after.manualExposure, before.config.manualExposure) << c.fault;
    }
  }
  // The other page's clock and settings go in one command: all or nothing.
  Reopen();
  const CameraState before = Camera();
  Open();
  HWND other = Page(1);
  Select(other, IDC_OTHER_POWER_SAVE, before.config.powerSaveTimeout > 60 ? 0 : 1);
  Type(other, IDC_OTHER_USER_NAME, "SILENT");
  Control("no_answer=1");
  std::vector<std::string> captions;
  {
    DialogWatcher watcher;
    Click(other, IDC_OTHER_UPDATE);
    captions = Captions(watcher);
  }
  Control("");
  Reopen();
  EXPECT_EQ(captions, std::vector<std::string>{"Communication Error"});
  const CameraState after = Camera();
  EXPECT_TRUE(SameConfig(after.config, before.config));
  EXPECT_EQ(after.userName, before.userName);
}

// The acquire window's Camera Functions opens the window once the camera
// answers; a silent camera gives the Communication Error dialog instead.
TEST_F(CameraFunctions, AcquireWindowCommandOpensTheWindow) {
  connection->Close();
  HWND acquire = TwSrcUIOpen(nullptr, -1, &DataSourceCallback);
  ASSERT_NE(acquire, nullptr);
  {
    DialogWatcher watcher(IDCANCEL);
    SendMessageA(GetDlgItem(acquire, IDC_ACQ_CMFUNC), BM_CLICK, 0, 0);
    ASSERT_EQ(Captions(watcher), std::vector<std::string>{"Camera Functions"});
    EXPECT_TRUE(watcher.seen[0].Has(IDC_CMF_ERASE));
  }
  connection->Close();
  Control("no_answer=1");
  {
    DialogWatcher watcher(IDOK);
    SendMessageA(GetDlgItem(acquire, IDC_ACQ_CMFUNC), BM_CLICK, 0, 0);
    EXPECT_EQ(Captions(watcher), std::vector<std::string>{"Communication Error"});
  }
  Control("");
  TwSrcUIClose(acquire);
}

// Erase Pictures removes exactly the chosen pictures, the status page's
// counts follow, Cancel shows nothing, and once the camera is empty the
// button stays disabled, also when the window opens again.
TEST_F(CameraFunctions, EraseFromTheWindowRemovesTheChosenPictures) {
  const std::set<std::string> before = Pictures();
  ASSERT_TRUE(before.count("0/TMB00002.ZPT") && before.count("0/TMB00003.ZPT")) << before.size();
  // The window opens from the acquire window, which shows the erase progress.
  StandInAcquireWindow acquire(IDD_ROTATE);
  ASSERT_TRUE(acquire.Create());
  g_app.m_acquireWindow = &acquire;
  ASSERT_TRUE(connection->InitGdi(&acquire));
  struct Detach {
    ~Detach() { g_app.m_acquireWindow = nullptr; }
  } detach;
  HWND host = Open();
  const int16_t inMemory = connection->m_status48->picturesInMemory;

  user.choice = {Entry(0, 0, 2), Entry(0, 1, 1, "HOLIDAY")};  // TMB00002 and TMB00003
  user.confirm = IDCANCEL;
  {
    DialogWatcher watcher;
    Click(host, IDC_CMF_ERASE);
    EXPECT_TRUE(watcher.seen.empty()) << watcher.seen[0].caption;
  }
  EXPECT_EQ(Pictures(), before);
  EXPECT_EQ(user.asked, std::vector<size_t>{2});

  user.confirm = IDOK;
  {
    DialogWatcher watcher(IDOK);
    Click(host, IDC_CMF_ERASE);
    for (const SeenWindow& w : watcher.seen)
      if (w.caption.rfind("Erasing Picture", 0) != 0) ADD_FAILURE() << w.caption;  // only the progress window
  }
  std::set<std::string> expected = before;
  expected.erase("0/TMB00002.ZPT");
  expected.erase("0/TMB00003.ZPT");
  EXPECT_EQ(Pictures(), expected);
  EXPECT_EQ(connection->m_status48->picturesInMemory, inMemory - 2);
  const CCmLCD& lcd = dialog->m_sheet->m_lcd;
  EXPECT_EQ(std::memcmp(&lcd.m_status, connection->m_status60.get(), sizeof lcd.m_status), 0) << "the counts follow";
  EXPECT_TRUE(Enabled(host, IDC_CMF_ERASE));
  EXPECT_TRUE(Enabled(host, IDCANCEL));
  EXPECT_TRUE(IsWindowEnabled(dialog->m_sheet->m_hWnd));

  // A camera that stops answering: reported once as a communication error, the button comes back.
  user.choice = {Entry(0, 0, 1)};
  Control("no_answer=1");
  {
    DialogWatcher watcher;
    Click(host, IDC_CMF_ERASE);
    EXPECT_EQ(Captions(watcher), std::vector<std::string>{"Communication Error"});
  }
  Control("");
  Reopen();
  EXPECT_TRUE(Enabled(host, IDC_CMF_ERASE));

  // Everything left: memory pictures TMB00001 and TMB00004, the card's two.
  user.choice = {Entry(0, 0, 1), Entry(0, 1, 1, "HOLIDAY"), Entry(1, 1, 1, "HOLIDAY"), Entry(1, 2, 1, "PARTY")};
  {
    DialogWatcher watcher;
    Click(host, IDC_CMF_ERASE);
    for (const SeenWindow& w : watcher.seen)
      if (w.caption.rfind("Erasing Picture", 0) != 0) ADD_FAILURE() << w.caption;
  }
  EXPECT_TRUE(Pictures().empty());
  EXPECT_FALSE(Enabled(host, IDC_CMF_ERASE));
  Reopen();
  HWND again = Open();
  EXPECT_FALSE(Enabled(again, IDC_CMF_ERASE));
}

}  // namespace

namespace {

// Erased from the window the acquire window opened, a listed picture leaves
// the acquire window's grid when the window closes. Runs after the erase
// test, on two pictures taken onto the card.
TEST_F(CameraFunctions, PicturesErasedFromTheWindowLeaveTheAcquireGrid) {
  for (int i = 0; i < 2; ++i) {
    PictureIdentity taken{};
    ASSERT_EQ(connection->TakePicture(&taken), 0);
  }
  connection->Close();
  HWND acquire = TwSrcUIOpen(nullptr, -1, &DataSourceCallback);
  ASSERT_NE(acquire, nullptr);
  auto* window = dynamic_cast<CAcquireDlg*>(g_app.m_acquireWindow);
  ASSERT_NE(window, nullptr);
  user.choice = {Entry(1, 0, 1), Entry(1, 0, 2)};
  SendMessageA(GetDlgItem(acquire, IDC_ACQ_CAMERA), BM_CLICK, 0, 0);
  ASSERT_EQ(connection->m_pictures.size(), 2u);
  ASSERT_EQ(window->m_displayMode, 1);
  const std::string kept = connection->m_pictures[1]->m_info.pictureName;
  // The erase selection names the picture as the camera does.
  CameraPictureEntry erased = Entry(1, 0, 1);
  CopyBounded(erased.pictureName, sizeof erased.pictureName, connection->m_pictures[0]->m_info.pictureName, 15);
  user.choice = {erased};
  user.confirm = IDOK;
  {
    // Erase Pictures is pressed in the window, then Close.
    DialogWatcher watcher(IDCANCEL, {IDC_CMF_ERASE}, nullptr, "Camera Functions");
    SendMessageA(GetDlgItem(acquire, IDC_ACQ_CMFUNC), BM_CLICK, 0, 0);
    EXPECT_EQ(Captions(watcher), std::vector<std::string>{"Camera Functions"});
  }
  ASSERT_EQ(connection->m_pictures.size(), 1u);
  EXPECT_EQ(connection->m_pictures[0]->m_info.pictureName, kept);
  EXPECT_EQ(window->m_displayMode, 1);
  TwSrcUIClose(acquire);
}

}  // namespace
