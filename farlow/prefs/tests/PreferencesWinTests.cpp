// The Preferences window driven with real messages (selections, typing,
// button clicks, a click on a tab) against the camera emulator on COM1 (run
// by with-camera, which gives the port): what the pages show, what Apply and
// OK take, what reaches the camera and the next transfer, and what is refused.
// The last test loads the real library against C:\windows\Farlow.INI.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "CameraTestSupport.h"
#include "ChosenPictures.h"
#include "WinTestSupport.h"
#include "acquire/AcquireRecords.h"
#include "farlow/app/AcquireApp.h"
#include "farlow/core/CameraConnection.h"
#include "farlow/core/DriverApi.h"
#include "farlow/prefs/PrefSheet.h"
#include "farlow/prefs/PreferencesDlg.h"
#include "farlow/window/AcquireDlg.h"
#include "framework/Module.h"
#include "hestrum/ResourceIds.h"
#include "norrik/zpt/Zpt.h"
#include "win/ExportName.h"

// The module's application object in this test program; it records the help
// it is asked for instead of starting the help viewer.
class TestApp : public CAcquireApp {
 public:
  void WinHelp(DWORD_PTR data, UINT command, HWND) override {
    helpData = data;
    helpCommand = command;
  }
  DWORD_PTR helpData = 0;
  UINT helpCommand = 0;
};
TestApp g_app;

namespace {

namespace img = norrik::imaging;
namespace zpt = norrik::zpt;

using Colours = std::array<double, 8>;
const Colours kFactory = {0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 2.3, 6500.0};

Colours ColoursOf(const SettingsRecord& r) {
  return {r.RedX, r.RedY, r.GrnX, r.GrnY, r.BluX, r.BluY, r.CRTGamma, r.WhiteTemp};
}
Colours ColoursOf(const ImageProcessingRecord& r) {
  return {r.redX, r.redY, r.grnX, r.grnY, r.bluX, r.bluY, r.gamma, r.whiteTemp};
}

// ---- Driving a modal window of this thread ---------------------------------------

// Once a top-level window with this caption shows up (a modal loop runs it),
// a thread timer runs the script on it, once.
std::string g_waitCaption;
std::function<void(HWND)> g_script;
UINT_PTR g_scriptTimer = 0;

void CALLBACK RunScript(HWND, UINT, UINT_PTR, DWORD) {
  for (HWND w = ::GetTopWindow(nullptr); w; w = ::GetWindow(w, GW_HWNDNEXT)) {
    char text[64] = {};
    ::GetWindowTextA(w, text, sizeof text);
    if (::GetWindowThreadProcessId(w, nullptr) != ::GetCurrentThreadId() || g_waitCaption != text ||
        !::IsWindowVisible(w))
      continue;
    ::KillTimer(nullptr, g_scriptTimer);
    g_scriptTimer = 0;
    auto script = std::move(g_script);
    g_script = nullptr;
    if (script) script(w);
    return;
  }
}

// Arms the script; the modal call that follows shows the window.
void WhenShown(const char* caption, std::function<void(HWND)> script) {
  g_waitCaption = caption;
  g_script = std::move(script);
  g_scriptTimer = ::SetTimer(nullptr, 0, 15, &RunScript);
}

void Click(HWND parent, int id) { ::SendMessageA(::GetDlgItem(parent, id), BM_CLICK, 0, 0); }
std::string Text(HWND parent, int id) {
  char text[256] = {};
  ::GetDlgItemTextA(parent, id, text, sizeof text);
  return text;
}
void Type(HWND parent, int id, const char* text) { ::SetDlgItemTextA(parent, id, text); }
std::string ComboText(HWND combo, int index) {
  char text[64] = {};
  if (index < 0 || ::SendMessageA(combo, CB_GETLBTEXTLEN, index, 0) >= static_cast<LRESULT>(sizeof text)) return "";
  ::SendMessageA(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text));
  return text;
}
std::vector<std::string> ComboEntries(HWND combo) {
  std::vector<std::string> entries;
  const int count = static_cast<int>(::SendMessageA(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) entries.push_back(ComboText(combo, i));
  return entries;
}
std::string ComboSelection(HWND combo) {
  return ComboText(combo, static_cast<int>(::SendMessageA(combo, CB_GETCURSEL, 0, 0)));
}
void Select(HWND page, int id, int index) { ::SendDlgItemMessageA(page, id, CB_SETCURSEL, index, 0); }

// The embedded sheet of a Preferences window and its pages, by window only,
// so that it serves the real library's window as well.
HWND SheetOf(HWND dialog) {
  for (HWND w = ::GetWindow(dialog, GW_CHILD); w; w = ::GetWindow(w, GW_HWNDNEXT))
    if (::SendMessageA(w, PSM_GETTABCONTROL, 0, 0)) return w;
  return nullptr;
}
HWND ShowPage(HWND dialog, int index) {
  HWND sheet = SheetOf(dialog);
  ::SendMessageA(sheet, PSM_SETCURSEL, index, 0);
  return reinterpret_cast<HWND>(::SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
}
// A real click (press and release) in the middle of a tab.
void ClickTab(HWND dialog, int index) {
  HWND tab = reinterpret_cast<HWND>(::SendMessageA(SheetOf(dialog), PSM_GETTABCONTROL, 0, 0));
  RECT r{};
  ::SendMessageA(tab, TCM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r));
  const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  ::SendMessageA(tab, WM_LBUTTONDOWN, MK_LBUTTON, at);
  ::SendMessageA(tab, WM_LBUTTONUP, 0, at);
}

constexpr int kDisplayEdits[8] = {IDC_PDISP_RED_X,  IDC_PDISP_RED_Y,  IDC_PDISP_GREEN_X, IDC_PDISP_GREEN_Y,
                                  IDC_PDISP_BLUE_X, IDC_PDISP_BLUE_Y, IDC_PDISP_GAMMA,   IDC_PDISP_WHITE_TEMP};
std::vector<std::string> DisplayTexts(HWND page) {
  std::vector<std::string> texts;
  for (int id : kDisplayEdits) texts.push_back(Text(page, id));
  return texts;
}
int CheckedSize(HWND page) {
  for (int i = 0; i < 4; ++i)
    if (::IsDlgButtonChecked(page, IDC_PXFER_1280 + i) == BST_CHECKED) return i;
  return -1;
}

// ---- Driver calls counted or refused ---------------------------------------------

int g_opens = 0, g_closes = 0;
NrkStatus NRKAPI CountingOpen(NrkCameraBlock* c) { ++g_opens; return NorrikDriverApi().OpenCamera(c); }
NrkStatus NRKAPI CountingClose(NrkCameraBlock* c) { ++g_closes; return NorrikDriverApi().CloseCamera(c); }
NrkStatus NRKAPI RefuseProcessing(NrkCameraBlock*, ImageProcessingRecord*) { return NRK_ERR_PROCESSING; }
NrkStatus NRKAPI RefuseWindow(NrkCameraBlock*, NrkOutputWindow*) { return NRK_ERR_PARAM; }

class Preferences : public ::testing::Test {
 protected:
  void SetUp() override {
    SetFaults("");
    ASSERT_TRUE(g_app.BindResourceLibrary());
    delete g_app.m_connection;
    connection = new CCameraConnection(ini.Name());
    g_app.m_connection = connection;
    g_app.m_user = &user;
    SettingsRecord& s = connection->m_current;
    s.ComPort = static_cast<int16_t>(ComPort());
    s.BaudRate = 1152;
    s.TransferSize = 0;
    settings::SetFactoryColours(s);
    connection->m_saved = s;
    const uint8_t ports[5] = {1, 1, 0, 0, 0};  // what the probe finds with the emulator on COM1
    std::copy_n(ports, 5, connection->m_portAvailable);
    g_opens = g_closes = 0;
  }
  void TearDown() override {
    SetFaults("");
    Nrk() = NorrikDriverApi();
    if (g_scriptTimer) ::KillTimer(nullptr, g_scriptTimer);
    g_scriptTimer = 0;
    g_script = nullptr;
    connection->Close();
    g_app.m_user = &g_app.m_windowUser;
  }
  // Runs the Preferences window modally with a script that ends it.
  INT_PTR Run(std::function<void(HWND, CPreferencesDlg&)> script, int32_t* displayChanged = nullptr) {
    CPreferencesDlg dialog(nullptr, connection);
    WhenShown("Preferences", [&](HWND w) { script(w, dialog); });
    const INT_PTR result = dialog.DoModal();
    if (displayChanged) *displayChanged = dialog.m_displayChanged;
    return result;
  }
  // A packed bitmap of camera picture 1 at the current settings, as a
  // transfer renders it.
  std::vector<uint8_t> TransferPicture1(BITMAPINFOHEADER* header = nullptr) {
    CThumbnailPicture picture;
    picture.m_info.memoryType = 0;
    picture.m_info.albumNumber = 0;
    picture.m_info.pictureNumber = 1;
    picture.m_info.factors[0] = picture.m_info.factors[1] = picture.m_info.factors[2] = 1.0;
    HGLOBAL handle = nullptr;
    EXPECT_EQ(connection->RenderListPicture(picture, TRUE, &handle), 0);
    if (!handle) return {};
    const auto* data = static_cast<const uint8_t*>(GlobalLock(handle));
    const auto* h = reinterpret_cast<const BITMAPINFOHEADER*>(data);
    if (header) *header = *h;
    std::vector<uint8_t> rows(data + h->biSize, data + h->biSize + h->biSizeImage);
    GlobalUnlock(handle);
    GlobalFree(handle);
    return rows;
  }
  // The same picture by the driver's own decoding and processing code, from
  // its ZPT data, with the given monitor values and automatic white balance.
  std::vector<uint8_t> ReferencePicture1(const Colours& c, int width) {
    ThumbnailInfo ti{};
    EXPECT_EQ(NrkGetCameraPictInfo(connection->m_camera.get(), 0, 0, 1, 0, &ti, nullptr), NRK_OK);
    std::vector<uint8_t> native(static_cast<size_t>(ti.nativeSize));
    NrkBuffer buffer{native.data(), ti.nativeSize, {0, 0}};
    EXPECT_EQ(NrkGetNativePicture(connection->m_camera.get(), 0, 0, &ti, &buffer, nullptr), NRK_OK);
    zpt::Picture picture;
    EXPECT_EQ(zpt::Parse(native.data(), native.size(), picture), zpt::Status::Ok);
    img::Processing p;
    p.whiteBalanceMode = img::kWhiteBalanceAuto;
    p.monitor = {c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]};
    const int height = img::WindowHeightForWidth(width);
    std::vector<uint8_t> out(img::BitmapRowBytes(width, 24) * static_cast<size_t>(height));
    EXPECT_EQ(zpt::Render(picture, p, width, height, out.data(), out.size(), 0), img::Status::Ok);
    return out;
  }

  TestIniFile ini;
  CCameraConnection* connection = nullptr;
  ChosenPictures user;
};

// ---- What the pages show ----------------------------------------------------------

// Each page shows the connection's settings: the ports the probe found (a
// saved port that is not there selects Auto Search), the speed (an unknown
// one selects 9600), the display values without trailing zeros, the size
// (an unknown one shows the first). The tabs are one row of equal widths,
// the sheet covers the hidden frame, Help asks for its context.
TEST_F(Preferences, PagesShowTheSettingsTheConnectionHolds) {
  struct Case {
    uint8_t available[5];
    int16_t port, speed, size;
    std::vector<std::string> ports;
    const char *port_shown, *speed_shown;
    int size_shown;
  } cases[] = {
      {{1, 0, 1, 0, 0}, 2, 2304, 2, {"Auto Search", "COM 2"}, "COM 2", "230400", 2},
      {{1, 0, 1, 0, 0}, 3, 480, 9, {"Auto Search", "COM 2"}, "Auto Search", "9600", 0},
      {{1, 1, 1, 1, 1}, 4, 192, 3, {"Auto Search", "COM 1", "COM 2", "COM 3", "COM 4"}, "COM 4", "19200", 3},
  };
  for (const Case& c : cases) {
    std::copy_n(c.available, 5, connection->m_portAvailable);
    SettingsRecord& s = connection->m_current;
    s.ComPort = c.port;
    s.BaudRate = c.speed;
    s.TransferSize = c.size;
    s.RedX = 0.6125;  // five characters of "0.6125" are shown
    s.CRTGamma = 1.0;
    s.WhiteTemp = 9300.0;
    std::vector<std::string> ports, speeds, texts;
    std::string portShown, speedShown;
    int sizeShown = -1;
    const INT_PTR result = Run([&](HWND w, CPreferencesDlg&) {
      HWND com = ShowPage(w, 0);
      ports = ComboEntries(::GetDlgItem(com, IDC_PCOM_PORT));
      speeds = ComboEntries(::GetDlgItem(com, IDC_PCOM_SPEED));
      portShown = ComboSelection(::GetDlgItem(com, IDC_PCOM_PORT));
      speedShown = ComboSelection(::GetDlgItem(com, IDC_PCOM_SPEED));
      texts = DisplayTexts(ShowPage(w, 1));
      sizeShown = CheckedSize(ShowPage(w, 2));
      Click(w, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(ports, c.ports) << c.port;
    EXPECT_EQ(portShown, c.port_shown) << c.port;
    EXPECT_EQ(speeds, (std::vector<std::string>{"9600", "19200", "38400", "57600", "115200", "230400"}));
    EXPECT_EQ(speedShown, c.speed_shown) << c.speed;
    EXPECT_EQ(texts, (std::vector<std::string>{"0.612", "0.33", "0.3", "0.6", "0.15", "0.06", "1", "9300"}));
    EXPECT_EQ(sizeShown, c.size_shown) << c.size;
    // OK without Apply changes nothing, not even a size the list lacks.
    EXPECT_EQ(s.ComPort, c.port);
    EXPECT_EQ(s.BaudRate, c.speed);
    EXPECT_EQ(s.TransferSize, c.size);
  }

  RECT frame{}, sheet{};
  LONG tabStyle = 0;
  std::vector<int> tabWidths;
  int expectedWidth = 0;
  std::vector<std::string> tabTexts;
  Run([&](HWND w, CPreferencesDlg&) {
    frame = CWnd::FromHandlePermanent(w)->GetChildRect(IDC_PREF_FRAME);
    ::GetWindowRect(SheetOf(w), &sheet);
    ::MapWindowPoints(nullptr, w, reinterpret_cast<POINT*>(&sheet), 2);
    HWND tab = reinterpret_cast<HWND>(::SendMessageA(SheetOf(w), PSM_GETTABCONTROL, 0, 0));
    tabStyle = ::GetWindowLongA(tab, GWL_STYLE);
    RECT client;
    ::GetClientRect(tab, &client);
    expectedWidth = (client.right - 3) / 3;
    for (int i = 0; i < 3; ++i) {
      RECT r{};
      ::SendMessageA(tab, TCM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r));
      tabWidths.push_back(r.right - r.left);
      char text[64] = {};
      TCITEMA item{};
      item.mask = TCIF_TEXT;
      item.pszText = text;
      item.cchTextMax = sizeof text;
      ::SendMessageA(tab, TCM_GETITEMA, i, reinterpret_cast<LPARAM>(&item));
      tabTexts.push_back(text);
    }
    Click(w, IDC_PREF_HELP);
    Click(w, IDCANCEL);
  });
  EXPECT_EQ(tabTexts, (std::vector<std::string>{"Connection Setup", "Display Setup", "Transfer Resolution"}));
  EXPECT_FALSE(tabStyle & TCS_MULTILINE);
  EXPECT_TRUE(tabStyle & TCS_FIXEDWIDTH);
  EXPECT_EQ(tabWidths, (std::vector<int>{expectedWidth, expectedWidth, expectedWidth}));
  EXPECT_GT(expectedWidth, 60);
  EXPECT_EQ(sheet.left, frame.left);
  EXPECT_EQ(sheet.top, frame.top);
  EXPECT_EQ(sheet.right, frame.right);
  EXPECT_EQ(sheet.bottom, frame.bottom);
  EXPECT_EQ(g_app.helpData, 131223u);
  EXPECT_EQ(g_app.helpCommand, static_cast<UINT>(HELP_CONTEXT));
}

// ---- Apply, OK, Cancel ------------------------------------------------------------

// Each page's Apply takes its controls; OK moves all three into the current
// settings (with the camera closed nothing else happens); Cancel drops them.
// The port probe of a machine with serial ports beyond COM4 (the ports test
// gives their numbers in TAMBER_EXPECT_PORTS and a port that does not open in
// TAMBER_ABSENT_PORT): each shows as "COM n" in number order after Auto
// Search, the absent one does not, and a saved port beyond COM4 is selected
// and kept by Apply and OK.
TEST_F(Preferences, EverySerialPortOfTheSystemIsListed) {
  const char* expect = std::getenv("TAMBER_EXPECT_PORTS");
  if (!expect) GTEST_SKIP() << "run by the ports test, with its emulators";
  std::vector<int> wanted;
  for (const char* p = expect; *p;) {
    wanted.push_back(std::atoi(p));
    while (*p && *p != ',') ++p;
    if (*p == ',') ++p;
  }
  ASSERT_GE(wanted.size(), 2u);
  const char* absent = std::getenv("TAMBER_ABSENT_PORT");
  connection->ProbePorts();
  std::vector<std::string> listed = {"Auto Search"};
  for (int n = 1; n < CCameraConnection::kPortEntries; ++n)
    if (connection->m_portAvailable[n]) listed.push_back("COM " + std::to_string(n));
  for (int n : wanted)
    EXPECT_NE(std::find(listed.begin(), listed.end(), "COM " + std::to_string(n)), listed.end()) << "COM" << n;
  if (absent) EXPECT_EQ(connection->m_portAvailable[std::atoi(absent)], 0) << "COM" << absent << " does not open";
  SettingsRecord& s = connection->m_current;
  s.ComPort = static_cast<int16_t>(wanted.back());
  std::vector<std::string> ports;
  std::string shown;
  const INT_PTR result = Run([&](HWND w, CPreferencesDlg&) {
    HWND com = ShowPage(w, 0);
    ports = ComboEntries(::GetDlgItem(com, IDC_PCOM_PORT));
    shown = ComboSelection(::GetDlgItem(com, IDC_PCOM_PORT));
    Click(com, IDC_PCOM_APPLY);
    Click(w, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(ports, listed);
  EXPECT_EQ(shown, "COM " + std::to_string(wanted.back()));
  EXPECT_EQ(s.ComPort, wanted.back());
}

TEST_F(Preferences, ApplyTakesEachPageAndOkCommitsThemAll) {
  connection->m_current.BaudRate = 480;  // an unknown speed: choosing 9600 stores 96
  const uint8_t ports[5] = {1, 0, 1, 0, 0};
  std::copy_n(ports, 5, connection->m_portAvailable);
  for (const INT_PTR ending : {IDCANCEL, IDOK}) {
    int32_t changed = -1;
    const INT_PTR result = Run(
        [&](HWND w, CPreferencesDlg&) {
          HWND com = ShowPage(w, 0);
          Select(com, IDC_PCOM_PORT, 1);   // COM 2
          Select(com, IDC_PCOM_SPEED, 0);  // 9600
          Click(com, IDC_PCOM_APPLY);
          HWND display = ShowPage(w, 1);
          Type(display, IDC_PDISP_GAMMA, "1.8");
          Type(display, IDC_PDISP_WHITE_TEMP, "9300");
          Type(display, IDC_PDISP_RED_X, "0.625");
          Type(display, IDC_PDISP_BLUE_Y, "0.0700");  // the fifth character is the last read
          Click(display, IDC_PDISP_APPLY);
          HWND xfer = ShowPage(w, 2);
          Click(xfer, IDC_PXFER_320);
          Click(xfer, IDC_PXFER_APPLY);
          Click(w, ending);
        },
        &changed);
    EXPECT_EQ(result, ending);
    const SettingsRecord& s = connection->m_current;
    if (ending == IDCANCEL) {
      EXPECT_EQ(s.ComPort, 1);
      EXPECT_EQ(s.BaudRate, 480);
      EXPECT_EQ(s.TransferSize, 0);
      EXPECT_EQ(ColoursOf(s), kFactory);
      continue;
    }
    EXPECT_EQ(s.ComPort, 2);
    EXPECT_EQ(s.BaudRate, 96);
    EXPECT_EQ(s.TransferSize, 3);
    EXPECT_EQ(ColoursOf(s), (Colours{0.625, 0.33, 0.30, 0.60, 0.15, 0.07, 1.8, 9300.0}));
    EXPECT_EQ(connection->m_reconnect, 0);  // the camera was not open
    EXPECT_EQ(changed, 0);                  // nothing reached a camera
  }
}

// Typing that was not applied is dropped: a click on a tab shows the page's
// copy again, and OK leaves the old values. Reset to Default shows the
// factory values; only Apply takes them.
TEST_F(Preferences, TypingWithoutApplyIsDroppedAndResetOnlyShowsTheFactoryValues) {
  connection->m_current.CRTGamma = 1.8;
  connection->m_current.WhiteTemp = 9300;
  std::string afterClick, gammaShown, afterReset, whiteAfterReset;
  std::string focusedId;
  Run([&](HWND w, CPreferencesDlg&) {
    HWND display = ShowPage(w, 1);
    gammaShown = Text(display, IDC_PDISP_GAMMA);
    Type(display, IDC_PDISP_GAMMA, "3.1");
    ClickTab(w, 1);  // the Display Setup tab itself
    afterClick = Text(display, IDC_PDISP_GAMMA);
    Click(display, IDC_PDISP_RESET);
    afterReset = Text(display, IDC_PDISP_GAMMA);
    whiteAfterReset = Text(display, IDC_PDISP_WHITE_TEMP);
    HWND com = ShowPage(w, 0);
    Select(com, IDC_PCOM_SPEED, 5);  // chosen, never applied
    Click(w, IDOK);
  });
  EXPECT_EQ(gammaShown, "1.8");
  EXPECT_EQ(afterClick, "1.8");
  EXPECT_EQ(afterReset, "2.3");
  EXPECT_EQ(whiteAfterReset, "6500");
  EXPECT_EQ(connection->m_current.CRTGamma, 1.8);
  EXPECT_EQ(connection->m_current.WhiteTemp, 9300.0);
  EXPECT_EQ(connection->m_current.BaudRate, 1152);
}

// Out-of-range values: the message of the value's kind under "Out of Range
// Error", the focus on the error edit, and the page's copy unchanged (OK then
// commits nothing). Several edits wrong at once: the first one counts.
TEST_F(Preferences, BadDisplayValuesAreRefusedWithTheirMessage) {
  struct Case { std::vector<std::pair<int, const char*>> typed; int errorEdit; UINT message; } cases[] = {
      {{{IDC_PDISP_GAMMA, "0.1"}}, IDC_PDISP_GAMMA, IDS_MSG_GAMMA_OUT_OF_RANGE},
      {{{IDC_PDISP_GAMMA, "4.0"}}, IDC_PDISP_GAMMA, IDS_MSG_GAMMA_OUT_OF_RANGE},
      {{{IDC_PDISP_GAMMA, ".5"}}, IDC_PDISP_GAMMA, IDS_MSG_GAMMA_OUT_OF_RANGE},
      {{{IDC_PDISP_WHITE_TEMP, "6550"}}, IDC_PDISP_WHITE_TEMP, IDS_MSG_WHITE_TEMP_OUT_OF_RANGE},
      {{{IDC_PDISP_WHITE_TEMP, "9600"}}, IDC_PDISP_WHITE_TEMP, IDS_MSG_WHITE_TEMP_OUT_OF_RANGE},
      {{{IDC_PDISP_RED_Y, "0.36"}}, IDC_PDISP_RED_X, IDS_MSG_PHOSPHOR_OUT_OF_RANGE},
      {{{IDC_PDISP_GREEN_X, "abc"}, {IDC_PDISP_GAMMA, "9"}}, IDC_PDISP_GREEN_X, IDS_MSG_PHOSPHOR_OUT_OF_RANGE},
  };
  std::vector<SeenWindow> seen;
  std::vector<HWND> focus, errorEdits;
  Colours copyAfter{};
  Run([&](HWND w, CPreferencesDlg& dialog) {
    HWND page = ShowPage(w, 1);
    DialogWatcher watcher(IDOK, {}, nullptr, "Out of Range Error");
    for (const Case& c : cases) {
      Click(page, IDC_PDISP_RESET);
      for (const auto& [id, text] : c.typed) Type(page, id, text);
      Click(page, IDC_PDISP_APPLY);
      focus.push_back(::GetFocus());
      errorEdits.push_back(::GetDlgItem(page, c.errorEdit));
    }
    seen = watcher.seen;
    copyAfter = dialog.m_sheet->m_display.m_values;
    Click(w, IDOK);
  });
  ASSERT_EQ(seen.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(seen[i].caption, "Out of Range Error") << i;
    ASSERT_FALSE(seen[i].staticTexts.empty()) << i;
    EXPECT_EQ(seen[i].staticTexts.back(), AfxLoadString(c.message)) << i;
    EXPECT_EQ(focus[i], errorEdits[i]) << i;
  }
  EXPECT_EQ(copyAfter, kFactory);
  EXPECT_EQ(ColoursOf(connection->m_current), kFactory);
}

// ---- With the camera ---------------------------------------------------------------

// A new speed (or port) while the camera is open leaves the camera alone
// until its next command, which reopens it at the new speed: a camera that
// takes at most 19200 bit/s refuses 38400 and answers at 19200.
TEST_F(Preferences, NewSpeedReconnectsTheCameraAtItsNextCommand) {
  connection->m_current.BaudRate = 96;
  ASSERT_EQ(connection->EnsureOpen(TRUE, FALSE), 0);
  ASSERT_EQ(connection->m_state, kCameraOpen);
  SetFaults("max_speed=19200");  // the camera refuses faster lines from its next hello on
  Nrk().OpenCamera = &CountingOpen;
  Nrk().CloseCamera = &CountingClose;
  const auto chooseSpeed = [&](int entry) {
    return Run([entry](HWND w, CPreferencesDlg&) {
      HWND com = ShowPage(w, 0);
      Select(com, IDC_PCOM_SPEED, entry);
      Click(com, IDC_PCOM_APPLY);
      Click(w, IDOK);
    });
  };
  ASSERT_EQ(chooseSpeed(2), IDOK);  // 38400
  EXPECT_EQ(connection->m_current.BaudRate, 384);
  EXPECT_EQ(connection->m_reconnect, 1);
  EXPECT_EQ(connection->m_state, kCameraOpen);
  EXPECT_EQ(g_opens + g_closes, 0);  // the camera was not touched
  EXPECT_EQ(connection->GetStatus(), 0);  // and still answers on its old line

  // The next camera command reopens it at 38400, which it refuses.
  EXPECT_EQ(connection->EnsureOpen(FALSE, FALSE), NRK_ERR_NO_ANSWER);
  EXPECT_EQ(connection->m_reconnect, 0);
  EXPECT_EQ(g_closes, 1);
  EXPECT_EQ(g_opens, 1);
  EXPECT_EQ(connection->m_camera->speed, 384);

  ASSERT_EQ(chooseSpeed(1), IDOK);  // 19200; the camera is not open: no reconnect needed
  EXPECT_EQ(connection->m_reconnect, 0);
  EXPECT_EQ(connection->EnsureOpen(FALSE, FALSE), 0);
  EXPECT_EQ(connection->m_state, kCameraOpen);
  EXPECT_EQ(connection->m_camera->speed, 192);
  EXPECT_EQ(connection->GetStatus(), 0);
  EXPECT_EQ(connection->m_status48->picturesInMemory, 4);

  // A new port too waits for the next command.
  g_opens = g_closes = 0;
  ASSERT_EQ(Run([](HWND w, CPreferencesDlg&) {
              HWND com = ShowPage(w, 0);
              Select(com, IDC_PCOM_PORT, 0);  // Auto Search
              Click(com, IDC_PCOM_APPLY);
              Click(w, IDOK);
            }),
            IDOK);
  EXPECT_EQ(connection->m_current.ComPort, 0);
  EXPECT_EQ(connection->m_reconnect, 1);
  EXPECT_EQ(g_opens + g_closes, 0);
  EXPECT_EQ(connection->m_state, kCameraOpen);
}

// New monitor values reach the driver at OK and the next transfer is the
// driver's own processing of the picture with those values; a new transfer
// resolution gives the next transfer that size.
TEST_F(Preferences, NewColourValuesAndSizeChangeTheNextTransfer) {
  ASSERT_EQ(connection->EnsureOpen(TRUE, FALSE), 0);
  const std::vector<uint8_t> before = TransferPicture1();
  ASSERT_EQ(before, ReferencePicture1(kFactory, 1280));

  int32_t changed = 0;
  ASSERT_EQ(Run(
                [](HWND w, CPreferencesDlg&) {
                  HWND display = ShowPage(w, 1);
                  Type(display, IDC_PDISP_RED_X, "0.62");
                  Type(display, IDC_PDISP_BLUE_Y, "0.08");
                  Type(display, IDC_PDISP_GAMMA, "1.8");
                  Type(display, IDC_PDISP_WHITE_TEMP, "9300");
                  Click(display, IDC_PDISP_APPLY);
                  Click(w, IDOK);
                },
                &changed),
            IDOK);
  const Colours chosen = {0.62, 0.33, 0.30, 0.60, 0.15, 0.08, 1.8, 9300.0};
  EXPECT_EQ(changed, 1);
  ImageProcessingRecord held{};
  ASSERT_EQ(NrkGetImageProcessing(connection->m_camera.get(), &held), NRK_OK);
  EXPECT_EQ(ColoursOf(held), chosen);
  const std::vector<uint8_t> after = TransferPicture1();
  EXPECT_NE(after, before);
  EXPECT_TRUE(after == ReferencePicture1(chosen, 1280)) << "not the driver's processing of the new values";

  ASSERT_EQ(Run([](HWND w, CPreferencesDlg&) {
              HWND xfer = ShowPage(w, 2);
              Click(xfer, IDC_PXFER_640);
              Click(xfer, IDC_PXFER_APPLY);
              Click(w, IDOK);
            }),
            IDOK);
  EXPECT_EQ(connection->m_current.TransferSize, 2);
  BITMAPINFOHEADER header{};
  const std::vector<uint8_t> small = TransferPicture1(&header);
  EXPECT_EQ(header.biWidth, 640);
  EXPECT_EQ(header.biHeight, 480);
  EXPECT_TRUE(small == ReferencePicture1(chosen, 640));
}

// A camera that refuses the new colour values or the new size: the values
// in force stay (in the settings and in what the next picture is processed
// with), the error is reported, and OK keeps the window open.
TEST_F(Preferences, ACameraRefusingNewValuesKeepsTheOldOnesAndTheWindowOpen) {
  ASSERT_EQ(connection->EnsureOpen(TRUE, FALSE), 0);
  struct Case { const char* what; int page; UINT caption; } cases[] = {
      {"colour", 1, IDS_CAPTION_PROCESSING_ERROR}, {"size", 2, IDS_CAPTION_PRODUCT}};
  for (const Case& c : cases) {
    bool openAfterOk = false;
    std::vector<SeenWindow> seen;
    const INT_PTR result = Run([&](HWND w, CPreferencesDlg&) {
      HWND page = ShowPage(w, c.page);
      if (c.page == 1) {
        Type(page, IDC_PDISP_GAMMA, "1.8");
        Click(page, IDC_PDISP_APPLY);
        Nrk().SetImageProcessing = &RefuseProcessing;
      } else {
        Click(page, IDC_PXFER_320);
        Click(page, IDC_PXFER_APPLY);
        Nrk().SetOutputWindow = &RefuseWindow;
      }
      {
        DialogWatcher watcher(IDOK, {}, nullptr, AfxLoadString(c.caption));
        Click(w, IDOK);
        seen = watcher.seen;
      }
      openAfterOk = ::IsWindow(w) && ::IsWindowVisible(w);
      Nrk() = NorrikDriverApi();
      Click(w, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL) << c.what;
    EXPECT_TRUE(openAfterOk) << c.what;
    ASSERT_EQ(seen.size(), 1u) << c.what;
    EXPECT_EQ(seen[0].caption, AfxLoadString(c.caption)) << c.what;
    EXPECT_EQ(ColoursOf(connection->m_current), kFactory) << c.what;
    EXPECT_EQ(ColoursOf(*connection->m_processing), kFactory) << c.what;
    EXPECT_EQ(connection->m_current.TransferSize, 0) << c.what;
  }
  BITMAPINFOHEADER header{};
  const std::vector<uint8_t> next = TransferPicture1(&header);
  EXPECT_EQ(header.biWidth, 1280);
  EXPECT_TRUE(next == ReferencePicture1(kFactory, 1280));
}

// Command 800 of the acquire window: after OK with a new size, this camera's
// listed pictures take it; a loaded single picture takes it and is rebuilt
// at its next preview or transfer. Cancel changes nothing.
TEST_F(Preferences, AcquireWindowResizesItsPicturesAfterOk) {
  HWND window = TwSrcUIOpen(nullptr, -1, &DataSourceCallback);
  ASSERT_NE(window, nullptr);
  auto* acquire = dynamic_cast<CAcquireDlg*>(g_app.m_acquireWindow);
  ASSERT_NE(acquire, nullptr);
  user.choice = {Entry(0, 0, 1), Entry(0, 0, 2)};
  Click(window, IDC_ACQ_CAMERA);
  ASSERT_EQ(connection->m_pictures.size(), 2u);
  ASSERT_EQ(acquire->m_displayMode, 1);
  const auto chooseSize = [&](int id, int ending) {
    WhenShown("Preferences", [id, ending](HWND w) {
      HWND xfer = ShowPage(w, 2);
      Click(xfer, id);
      Click(xfer, IDC_PXFER_APPLY);
      Click(w, ending);
    });
    Click(window, IDC_ACQ_PREF);
  };
  chooseSize(IDC_PXFER_320, IDCANCEL);
  for (CThumbnailPicture* p : connection->m_pictures) EXPECT_EQ(p->m_info.width, 1280);
  chooseSize(IDC_PXFER_320, IDOK);
  for (CThumbnailPicture* p : connection->m_pictures) {
    EXPECT_EQ(p->m_info.width, 320);
    EXPECT_EQ(p->m_info.height, 240);
  }

  {
    DialogWatcher discard(IDOK, {}, nullptr, "Warning");  // the listed pictures go
    Click(window, IDC_ACQ_TAKE);
  }
  ASSERT_EQ(acquire->m_displayMode, 0);
  ASSERT_TRUE(acquire->m_picture.Loaded());
  EXPECT_EQ(acquire->m_picture.m_info.width, 320);
  chooseSize(IDC_PXFER_960, IDOK);
  EXPECT_EQ(acquire->m_picture.m_info.width, 960);
  EXPECT_EQ(acquire->m_picture.m_info.height, 720);
  EXPECT_EQ(acquire->m_picture.m_sizeChanged, 1);
  EXPECT_EQ(TwSrcUIClose(window), 0);
}

// ---- The settings file -------------------------------------------------------------

// Through the real library: what OK took is in Farlow.INI once the library
// unloads, and the pages show it again after the next load.
TEST(PreferencesFile, ValuesLastFromOneLoadOfTheLibraryToTheNext) {
  RealFarlowIniGuard guard;
  WriteWholeFile(guard.Path(), "[Preferences]\r\nComPort=1\r\nBaudRate=1152\r\n");
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, "Farlow.INI");
  const auto withWindow = [](const std::function<void(HWND)>& script) {
    HMODULE farlow = LoadLibraryA(TAMBER_BIN_DIR "\\Farlow.dll");
    ASSERT_NE(farlow, nullptr) << GetLastError();
    auto open = reinterpret_cast<TwSrcUIOpenFn>(GetProcAddress(farlow, TAMBER_EXPORT_NAME(TwSrcUIOpen, 12)));
    auto close = reinterpret_cast<TwSrcUICloseFn>(GetProcAddress(farlow, TAMBER_EXPORT_NAME(TwSrcUIClose, 4)));
    ASSERT_NE(open, nullptr);
    ASSERT_NE(close, nullptr);
    HWND window = open(nullptr, -1, &DataSourceCallback);
    ASSERT_NE(window, nullptr);
    WhenShown("Preferences", script);
    Click(window, IDC_ACQ_PREF);
    EXPECT_EQ(g_script, nullptr) << "the Preferences window did not show";
    close(window);
    FreeLibrary(farlow);
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, "Farlow.INI");
  };
  withWindow([](HWND w) {
    HWND com = ShowPage(w, 0);
    Select(com, IDC_PCOM_SPEED, 3);  // 57600
    Click(com, IDC_PCOM_APPLY);
    HWND display = ShowPage(w, 1);
    Type(display, IDC_PDISP_GAMMA, "1.8");
    Type(display, IDC_PDISP_WHITE_TEMP, "9300");
    Type(display, IDC_PDISP_GREEN_Y, "0.61");
    Click(display, IDC_PDISP_APPLY);
    HWND xfer = ShowPage(w, 2);
    Click(xfer, IDC_PXFER_640);
    Click(xfer, IDC_PXFER_APPLY);
    Click(w, IDOK);
  });
  struct Key { const char* key; const char* text; } keys[] = {
      {"ComPort", "1"},           {"BaudRate", "576"},          {"TransferSize", "2"},
      {"CRTGamma", "1.800000"},   {"WhiteTemp", "9300.000000"}, {"GrnYChroma", "0.610000"},
      {"RedXChroma", "0.640000"},
  };
  char text[64];
  for (const Key& k : keys) {
    GetPrivateProfileStringA("Preferences", k.key, "<missing>", text, sizeof text, "Farlow.INI");
    EXPECT_STREQ(text, k.text) << k.key;
  }

  std::string speed;
  std::vector<std::string> texts;
  int size = -1;
  withWindow([&](HWND w) {
    speed = ComboSelection(::GetDlgItem(ShowPage(w, 0), IDC_PCOM_SPEED));
    texts = DisplayTexts(ShowPage(w, 1));
    size = CheckedSize(ShowPage(w, 2));
    Click(w, IDCANCEL);
  });
  EXPECT_EQ(speed, "57600");
  EXPECT_EQ(texts, (std::vector<std::string>{"0.64", "0.33", "0.3", "0.61", "0.15", "0.06", "1.8", "9300"}));
  EXPECT_EQ(size, 2);
}

}  // namespace
