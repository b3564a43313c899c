// Error reporting under wine: for every status the test reads back what
// actually appeared on screen (the box's caption and text, or the
// Communication Error dialog) and dismisses it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WinTestSupport.h"
#include "farlow/app/AcquireApp.h"
#include "farlow/core/CameraConnection.h"
#include "farlow/window/CommErrorDlg.h"
#include "farlow/window/ErrorReport.h"
#include "framework/BitmapButton.h"
#include "framework/Module.h"
#include "hestrum/ResourceIds.h"

namespace {

// The test program's application object; help requests are recorded.
class TestAcquireApp : public CAcquireApp {
 public:
  void WinHelp(DWORD_PTR data, UINT command, HWND caller) override {
    helpRequests.push_back({data, command});
  }
  std::vector<std::pair<DWORD_PTR, UINT>> helpRequests;
};
TestAcquireApp g_app;

class FarlowErrorReport : public ::testing::Test {
 protected:
  void SetUp() override {
    AfxWinInit(GetModuleHandleA(nullptr));
    if (!g_app.BindResourceLibrary()) GTEST_SKIP() << "Hestrum.dll is not part of this build";
    g_app.m_acquireWindow = nullptr;
    g_app.helpRequests.clear();
  }
};

constexpr char kStandard[] = "ORVANE Tamber Snapway";
const std::string kCommDetail =
    "Please check:\t1)  Camera is turned on.\n\t\t2)  Port and speed selections.\n\t\t3)  Port conflicts with other "
    "system devices.\n\nSee Help and User Guide for more information.";

std::string Unexpected(int code) { return "Unexpected Error! Error Code is [" + std::to_string(code) + "]."; }

TEST_F(FarlowErrorReport, EveryCodeShowsItsMessageOrTheDialogOrNothing) {
  enum Shown { kNothing, kDialog, kBox };
  struct Case {
    int16_t code;
    Shown shown;
    std::string caption = {}, text = {};
  };
  std::vector<Case> cases = {
      {0, kNothing}, {-1004, kNothing}, {-1100, kNothing}, {-1015, kNothing}, {-1012, kNothing},
      {-1008, kNothing}, {-1007, kNothing}, {1, kNothing}, {5, kNothing}, {-999, kNothing},
      {-1027, kNothing}, {-1099, kNothing}, {-1109, kNothing}, {32767, kNothing}, {-32768, kNothing},
      {-1106, kDialog}, {-1023, kDialog}, {-1016, kDialog}, {-1013, kDialog}, {-1006, kDialog},
      {-1002, kDialog}, {-1001, kDialog},
      {-1108, kBox, "Unreadable File Type", "File selected is unreadable."},
      {-1107, kBox, "Date Setting Error", "\tIllegal date.\nPlease check month and day numbers."},
      {-1105, kBox, "Memory Full Error", "Unable to get picture(s) because there is \n\tno memory available."},
      {-1104, kBox, "Album Name Error",
       "Incorrect album name.\nPlease use the following characters only:\n\nA-Z\t?(question mark)\t=(equal sign)\n"
       "0-9\t/(slash)\t\t.(period)\nspace\t\t:(colon)\t\t_(underscore)\n>(greater than)"},
      {-1103, kBox, "Out of Range Error",
       "White Balance value out of range.\n\nSee Help and User Guide for acceptable values."},
      {-1102, kBox, kStandard, "Specified picture does not exist in the camera."},
      {-1101, kBox, kStandard, "There are no pictures in the camera."},
      {-1026, kBox, "Album Full Error", "Unable to take picture because there are \n\tto many albums."},
      {-1022, kBox, "Camera Memory Full Error ", "Unable to take picture because there is \n\tno memory available."},
      {-1011, kBox, kStandard, "Insufficient memory."},
      {-1009, kBox, "Processing Error", "Error occurred during image processing."},
      {-1005, kBox, kStandard, "No Memory Card found in the camera."},
  };
  for (int code : {-1025, -1024, -1021, -1020, -1019, -1018, -1017, -1014, -1010, -1003, -1000})
    cases.push_back({static_cast<int16_t>(code), kBox, kStandard, Unexpected(code)});

  for (const auto& c : cases) {
    DialogWatcher watcher;
    EXPECT_EQ(ReportError(nullptr, c.code), c.code);  // the code comes back unchanged
    const std::string at = "code " + std::to_string(c.code);
    if (c.shown == kNothing) {
      EXPECT_TRUE(watcher.seen.empty()) << at;
      continue;
    }
    EXPECT_EQ(watcher.seen.size(), 1u) << at;
    if (watcher.seen.size() != 1) continue;
    const SeenWindow& w = watcher.seen[0];
    if (c.shown == kDialog) {
      EXPECT_EQ(w.caption, "Communication Error") << at;
      EXPECT_EQ(w.Control(100), "Cannot find the Tamber camera.") << at;
      EXPECT_EQ(w.Control(200), kCommDetail) << at;
      EXPECT_EQ(w.Control(400), "Help") << at;
      EXPECT_EQ(w.Control(IDOK), "OK") << at;
    } else {
      EXPECT_EQ(w.caption, c.caption) << at;
      EXPECT_EQ(w.staticTexts, std::vector<std::string>{c.text}) << at;
      EXPECT_TRUE(w.Has(IDOK)) << at;
      EXPECT_FALSE(w.Has(IDCANCEL)) << at;
    }
  }
}

TEST_F(FarlowErrorReport, BoxesBelongToTheGivenWindowOrTheAcquireWindow) {
  CDialog given(IDD_COMM_ERROR);  // any template serves as a window
  StandInAcquireWindow acquire(IDD_COMM_ERROR);
  ASSERT_TRUE(given.Create());
  ASSERT_TRUE(acquire.Create());
  g_app.m_acquireWindow = &acquire;
  {
    DialogWatcher watcher;
    ReportError(&given, -1108);
    ReportError(nullptr, -1101);
    ReportError(nullptr, -1002);
    ASSERT_EQ(watcher.seen.size(), 3u);
    EXPECT_EQ(watcher.seen[0].owner, given.m_hWnd);
    EXPECT_EQ(watcher.seen[1].owner, acquire.m_hWnd);
    EXPECT_EQ(watcher.seen[2].owner, acquire.m_hWnd);
  }
  g_app.m_acquireWindow = nullptr;
  acquire.DestroyWindow();
  given.DestroyWindow();
}

TEST_F(FarlowErrorReport, WithoutOwnerTheBoxIsTaskModal) {
  CDialog probe(IDD_COMM_ERROR);
  ASSERT_TRUE(probe.Create());
  ASSERT_TRUE(probe.IsWindowEnabled());
  DialogWatcher watcher(IDOK, {}, probe.m_hWnd);
  InfoBox(nullptr, "", "Plain text");
  ASSERT_EQ(watcher.seen.size(), 1u);
  EXPECT_EQ(watcher.seen[0].owner, nullptr);
  EXPECT_FALSE(watcher.seen[0].probeEnabled);  // the thread's windows were disabled
  EXPECT_TRUE(probe.IsWindowEnabled());        // and enabled again afterwards
  EXPECT_EQ(watcher.seen[0].caption, kStandard);
  EXPECT_EQ(watcher.seen[0].icon, LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_INFORMATION)));
  probe.DestroyWindow();
}

TEST_F(FarlowErrorReport, AskBoxAnswersTheButtonPressed) {
  const UINT style = MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2;
  {
    DialogWatcher watcher(IDCANCEL);
    EXPECT_EQ(AskBox(nullptr, "Erase Pictures", "Are you sure?", style), IDCANCEL);
    ASSERT_EQ(watcher.seen.size(), 1u);
    EXPECT_EQ(watcher.seen[0].caption, "Erase Pictures");
    EXPECT_TRUE(watcher.seen[0].Has(IDOK));
    EXPECT_TRUE(watcher.seen[0].Has(IDCANCEL));
    EXPECT_EQ(watcher.seen[0].icon, LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_QUESTION)));
  }
  {
    DialogWatcher watcher(IDOK);
    EXPECT_EQ(AskBox(nullptr, "", "Are you sure?", style), IDOK);
    ASSERT_EQ(watcher.seen.size(), 1u);
    EXPECT_EQ(watcher.seen[0].caption, kStandard);
  }
}

TEST_F(FarlowErrorReport, CommunicationDialogHelpOpensItsTopic) {
  DialogWatcher watcher(IDOK, {IDC_COMM_HELP});
  EXPECT_EQ(ReportError(nullptr, -1106), -1106);
  ASSERT_EQ(watcher.seen.size(), 1u);
  ASSERT_EQ(g_app.helpRequests.size(), 1u);
  EXPECT_EQ(g_app.helpRequests[0].first, 131226u);
  EXPECT_EQ(g_app.helpRequests[0].second, static_cast<UINT>(HELP_CONTEXT));
}

TEST_F(FarlowErrorReport, MissingStringsStillShowTheBox) {
  // Without the resource library no string loads: the box still appears,
  // with empty texts.
  AfxSetResourceHandle(GetModuleHandleA(nullptr));
  DialogWatcher watcher;
  EXPECT_EQ(ReportError(nullptr, -1108), -1108);
  ASSERT_EQ(watcher.seen.size(), 1u);
  EXPECT_EQ(watcher.seen[0].caption, "");
  EXPECT_TRUE(watcher.seen[0].staticTexts.empty());
}

}  // namespace

namespace {

TEST_F(FarlowErrorReport, ConnectionParsesItsOwnIdentitiesWithTheNoAlbumText) {
  CCameraConnection connection("FarlowUnused.INI");
  connection.m_identities = {"0m=0,a=0,p=3,n=", "C:\\A.ZPT"};
  PictureIdentity id;
  ASSERT_EQ(connection.ParseIdentity(nullptr, 0, id), 0);
  EXPECT_STREQ(id.albumName, "No Album");
  const std::vector<std::string> other = {"0m=1,a=2,p=7,n=TRIP"};
  ASSERT_EQ(connection.ParseIdentity(&other, 0, id), 0);
  EXPECT_STREQ(id.albumName, "TRIP");
  EXPECT_EQ(connection.ParseIdentity(nullptr, 2, id), -1000);
}

}  // namespace

namespace {

// The framework with the resource library's own templates: initialisation
// data fills the combo boxes and the image buttons find their bitmaps.
std::vector<std::string> ComboItems(HWND combo) {
  std::vector<std::string> items;
  char text[128];
  for (LRESULT i = 0, n = SendMessageA(combo, CB_GETCOUNT, 0, 0); i < n; ++i)
    if (SendMessageA(combo, CB_GETLBTEXTLEN, i, 0) < 127 && SendMessageA(combo, CB_GETLBTEXT, i, (LPARAM)text) >= 0)
      items.push_back(text);
  return items;
}

TEST_F(FarlowErrorReport, ResourceLibraryTemplatesWorkWithTheFramework) {
  CDialog host(IDD_COMM_ERROR);
  ASSERT_TRUE(host.Create());
  CDialog page(IDD_PREF_COM, &host);  // a property page template: a child window
  ASSERT_TRUE(page.Create());
  EXPECT_EQ(ComboItems(page.GetDlgItem(IDC_PCOM_SPEED)),
            (std::vector<std::string>{"9600", "19200", "38400", "57600", "115200", "230400"}));

  CDialog acquire(IDD_ACQUIRE);
  ASSERT_TRUE(acquire.Create());
  struct Case { int id; int size; } cases[] = {
      {IDC_ACQ_CAMERA, 56}, {IDC_ACQ_DISK, 56}, {IDC_ACQ_ROTATE, 56}, {IDC_ACQ_TRANSFER_MANY, 56},
      {IDC_ACQ_HELP, 38}, {IDC_ACQ_PREF, 38}, {IDC_ACQ_CMFUNC, 38}, {IDC_ACQ_CLOSE, 38},
  };
  for (const auto& c : cases) {
    CBitmapButton button;
    ASSERT_TRUE(button.AutoLoad(c.id, &acquire)) << c.id;
    RECT r;
    GetWindowRect(button.m_hWnd, &r);
    EXPECT_EQ(r.right - r.left, c.size) << c.id;
    EXPECT_EQ(r.bottom - r.top, c.size) << c.id;
    EXPECT_NE(button.DisabledBitmap(), nullptr) << c.id;
  }
  acquire.DestroyWindow();
  page.DestroyWindow();
  host.DestroyWindow();
}

}  // namespace
