// The acquire window as the data source opens it, driven with real messages
// (button clicks, mouse presses and releases with key flags, system
// commands) against the camera emulator (run by with-camera, which gives the
// COM port). The emulator starts from its fresh state: camera memory holds
// pictures 1 and 2 outside any album and 3 and 4 in album 1; the card, in
// use, holds one picture in album 1 and one in album 2.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "CameraTestSupport.h"
#include "ChosenPictures.h"
#include "WinTestSupport.h"
#include "testing/ProcessResources.h"
#include "acquire/AcquireRecords.h"
#include "farlow/app/AcquireApp.h"
#include "farlow/core/CameraConnection.h"
#include "farlow/core/DriverApi.h"
#include "farlow/window/AcquireDlg.h"
#include "hestrum/ResourceIds.h"

// The module's application object in this test program.
CAcquireApp g_app;

namespace {

class AcquireWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    SetFaults("");
    delete g_app.m_connection;
    connection = new CCameraConnection(ini.Name());
    g_app.m_connection = connection;
    g_app.m_user = &user;
    connection->m_current.ComPort = static_cast<int16_t>(ComPort());
    connection->m_current.BaudRate = 1152;
    g_announced.clear();
    g_closeCodes = 0;
  }
  void TearDown() override {
    if (hwnd && IsWindow(hwnd)) TwSrcUIClose(hwnd);
    connection->Close();
    g_app.m_user = &g_app.m_windowUser;
  }
  CAcquireDlg& Open() {
    hwnd = TwSrcUIOpen(nullptr, -1, &DataSourceCallback);
    EXPECT_NE(hwnd, nullptr);
    auto* w = dynamic_cast<CAcquireDlg*>(g_app.m_acquireWindow);
    EXPECT_NE(w, nullptr);
    return *w;
  }
  void Click(int id) const { SendMessageA(GetDlgItem(hwnd, id), BM_CLICK, 0, 0); }
  bool Enabled(int id) const { return IsWindowEnabled(GetDlgItem(hwnd, id)) != FALSE; }
  bool Visible(int id) const { return (GetWindowLongA(GetDlgItem(hwnd, id), GWL_STYLE) & WS_VISIBLE) != 0; }
  std::string Text(int id) const {
    char text[512] = {};
    GetDlgItemTextA(hwnd, id, text, sizeof text);
    return text;
  }
  // A press and a release in the middle of a listed picture's cell.
  void ClickPicture(size_t index, WPARAM keys) const {
    const RECT& cell = connection->m_pictures[index]->m_cell;
    const LPARAM at = MAKELPARAM((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON | keys, at);
    SendMessageA(hwnd, WM_LBUTTONUP, keys, at);
  }
  std::vector<int> Selected() const {
    std::vector<int> out;
    for (CThumbnailPicture* p : connection->m_pictures) out.push_back(p->m_selected);
    return out;
  }

  TestIniFile ini;
  CCameraConnection* connection = nullptr;
  ChosenPictures user;
  HWND hwnd = nullptr;
};

TEST_F(AcquireWindow, OpensEmptyAndClosesThroughTheLibraryWithoutAskingToClose) {
  Open();
  ASSERT_TRUE(IsWindowVisible(hwnd));
  char caption[128] = {};
  GetWindowTextA(hwnd, caption, sizeof caption);
  EXPECT_STREQ(caption, "ORVANE Tamber Snapway (TWAIN Acquire)");
  EXPECT_EQ(Text(IDC_ACQ_STATUS), "Choose where to get pictures and click button.");
  char about[128] = {};
  GetMenuStringA(GetSystemMenu(hwnd, FALSE), IDM_ACQ_ABOUT, about, sizeof about, MF_BYCOMMAND);
  EXPECT_STREQ(about, "&About ORVANE Tamber Snapway...");
  struct Expect { int id; bool enabled, visible; } controls[] = {
      {IDC_ACQ_ROTATE, false, true},        {IDC_ACQ_ENHANCE, false, true}, {IDC_ACQ_PREVIEW, false, true},
      {IDC_ACQ_INFO, false, true},          {IDC_ACQ_TRANSFER_ONE, false, true},
      {IDC_ACQ_TRANSFER_MANY, false, false}, {IDC_ACQ_TAKE, true, true}};
  for (const Expect& e : controls) {
    EXPECT_EQ(Enabled(e.id), e.enabled) << e.id;
    EXPECT_EQ(Visible(e.id), e.visible) << e.id;
  }
  EXPECT_EQ(Text(IDC_ACQ_TRANSFER_LABEL), "Transfer Picture");
  EXPECT_EQ(TwSrcUIClose(hwnd), 0);
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(g_app.m_acquireWindow, nullptr);
  EXPECT_EQ(g_closeCodes, 0);
}

// The user closing the window tells the data source once, every time the
// window is opened again in the same process.
TEST_F(AcquireWindow, UserClosingSendsTheCloseCodeOncePerWindow) {
  Open();
  SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(g_closeCodes, 1);
  EXPECT_EQ(g_app.m_acquireWindow, nullptr);
  Open();
  SendMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(g_closeCodes, 2);
}

// Take A Picture!, then Transfer: the window is disabled until the last
// picture was fetched, then enabled with the closing status; a second press
// while it is disabled sends nothing.
TEST_F(AcquireWindow, TakeAPictureAndTransferIt) {
  CAcquireDlg& w = Open();
  Click(IDC_ACQ_TAKE);
  ASSERT_TRUE(w.m_picture.Loaded());
  EXPECT_EQ(w.m_displayMode, 0);
  EXPECT_EQ(Text(IDC_ACQ_CAPTION), std::string("Picture: ") + w.m_picture.m_info.pictureName);
  EXPECT_EQ(Text(IDC_ACQ_STATUS), "Click Transfer Picture to move the picture above to an application window.");
  EXPECT_TRUE(Enabled(IDC_ACQ_ROTATE));
  EXPECT_TRUE(Enabled(IDC_ACQ_TRANSFER_ONE));
  Click(IDC_ACQ_TRANSFER_ONE);
  Click(IDC_ACQ_TRANSFER_ONE);
  ASSERT_EQ(g_announced.size(), 1u);
  ASSERT_EQ(g_announced[0].size(), 1u);
  EXPECT_FALSE(IsWindowEnabled(hwnd));
  TransferPictureInfo info{};
  ASSERT_EQ(UIZPTGetPictureInfo(g_announced[0][0], &info), 0);
  EXPECT_EQ(info.width, 1280);
  HGLOBAL image = nullptr;
  ASSERT_EQ(UIZPTGetImage(&image, g_announced[0][0], 0), 0);
  GlobalFree(image);
  EXPECT_TRUE(IsWindowEnabled(hwnd));
  EXPECT_EQ(Text(IDC_ACQ_STATUS), "Click Get Pictures to get another picture.");
}

// The thumbnail grid: the first picture selected at once; plain, Ctrl and
// Shift clicks; the controls for one and several selected; the selected
// pictures transferred in list order with one request.
TEST_F(AcquireWindow, ThumbnailSelectionDecidesWhatTransfers) {
  CAcquireDlg& w = Open();
  user.choice = {Entry(0, 0, 1), Entry(0, 0, 2), Entry(0, 1, 1), Entry(0, 1, 2)};
  Click(IDC_ACQ_CAMERA);
  ASSERT_EQ(w.m_displayMode, 1);
  ASSERT_EQ(connection->m_pictures.size(), 4u);
  UpdateWindow(hwnd);  // the paint places the cells
  EXPECT_EQ(Selected(), (std::vector<int>{1, 0, 0, 0}));
  EXPECT_EQ(Text(IDC_ACQ_CAPTION), "Pictures selected: 1");
  EXPECT_FALSE(Enabled(IDC_ACQ_ROTATE));  // until the first click
  ClickPicture(2, 0);
  EXPECT_EQ(Selected(), (std::vector<int>{0, 0, 1, 0}));
  EXPECT_TRUE(Enabled(IDC_ACQ_ROTATE));
  EXPECT_TRUE(Enabled(IDC_ACQ_ENHANCE));
  EXPECT_TRUE(Visible(IDC_ACQ_TRANSFER_ONE));
  ClickPicture(0, MK_CONTROL);
  EXPECT_EQ(Selected(), (std::vector<int>{1, 0, 1, 0}));
  EXPECT_EQ(Text(IDC_ACQ_CAPTION), "Pictures selected: 2");
  EXPECT_FALSE(Visible(IDC_ACQ_TRANSFER_ONE));
  EXPECT_TRUE(Visible(IDC_ACQ_TRANSFER_MANY));
  EXPECT_TRUE(Enabled(IDC_ACQ_TRANSFER_MANY));
  EXPECT_FALSE(Enabled(IDC_ACQ_ENHANCE));
  EXPECT_FALSE(Enabled(IDC_ACQ_PREVIEW));
  EXPECT_EQ(Text(IDC_ACQ_TRANSFER_LABEL), "Transfer Pictures");
  ClickPicture(3, MK_SHIFT);  // the nearer selection before it is picture 2
  EXPECT_EQ(Selected(), (std::vector<int>{0, 0, 1, 1}));
  Click(IDC_ACQ_TRANSFER_MANY);
  EXPECT_EQ(g_announced, (std::vector<std::vector<int16_t>>{{3, 4}}));
}

// A Get Pictures that fails half way (records of 0 bytes: a Communication
// Error, not a memory shortage) leaves no stale grid behind: the buttons follow
// the pictures the window really holds, and the next Get Pictures works.
TEST_F(AcquireWindow, FailedGetPicturesLeavesButtonsForWhatIsThere) {
  CAcquireDlg& w = Open();
  user.choice = {Entry(0, 0, 1), Entry(0, 0, 2)};
  Click(IDC_ACQ_CAMERA);
  ASSERT_EQ(w.m_displayMode, 1);
  ASSERT_EQ(connection->m_pictures.size(), 2u);
  EXPECT_TRUE(Enabled(IDC_ACQ_TRANSFER_ONE));
  SetFaults("empty_records=1\n");
  {
    DialogWatcher watcher;  // OK to the discard warning, then to the error
    Click(IDC_ACQ_CAMERA);
    std::vector<std::string> captions;
    for (const SeenWindow& seen : watcher.seen)
      if (seen.caption == "Warning" || seen.caption == "Communication Error" || seen.caption.find("ORVANE") == 0)
        captions.push_back(seen.caption);  // not the progress window that comes and goes
    EXPECT_EQ(captions, (std::vector<std::string>{"Warning", "Communication Error"}));
  }
  SetFaults("");
  EXPECT_TRUE(connection->m_pictures.empty());
  EXPECT_FALSE(Enabled(IDC_ACQ_TRANSFER_ONE));
  EXPECT_FALSE(Enabled(IDC_ACQ_TRANSFER_MANY));
  EXPECT_EQ(connection->m_selectedCount, 0);
  {
    DialogWatcher watcher;
    Click(IDC_ACQ_CAMERA);
    for (const SeenWindow& seen : watcher.seen) EXPECT_NE(seen.caption, "Communication Error");
  }
  ASSERT_EQ(connection->m_pictures.size(), 2u);
  EXPECT_TRUE(Enabled(IDC_ACQ_TRANSFER_ONE));
}

NrkStatus NRKAPI RefuseDecoding(NrkCameraBlock*, ThumbnailInfo*, NrkBuffer*, NrkBuffer*, NrkProgressHook*) {
  return NRK_ERR_PROCESSING;
}

// A Take A Picture! whose picture cannot be decoded ("Processing Error"): the
// window offers no transfer of a picture it does not show.
TEST_F(AcquireWindow, TakeEndingInProcessingErrorOffersNoTransfer) {
  Open();
  Nrk().ProcNativePicture = &RefuseDecoding;
  {
    DialogWatcher watcher;
    Click(IDC_ACQ_TAKE);
    bool reported = false;
    for (const SeenWindow& seen : watcher.seen) reported |= seen.caption == "Processing Error";
    EXPECT_TRUE(reported);
  }
  Nrk() = NorrikDriverApi();
  EXPECT_FALSE(Enabled(IDC_ACQ_TRANSFER_ONE));
  EXPECT_FALSE(Enabled(IDC_ACQ_TRANSFER_MANY));
}

// Rotate: Apply turns at once, Cancel turns back; OK keeps what was applied.
TEST_F(AcquireWindow, RotateAppliesAndCancelTurnsBack) {
  CAcquireDlg& w = Open();
  Click(IDC_ACQ_TAKE);
  ASSERT_TRUE(w.m_picture.Loaded());
  {
    DialogWatcher watcher(IDCANCEL, {IDC_ROT_LEFT, IDC_ROT_APPLY}, nullptr, "Rotate");
    Click(IDC_ACQ_ROTATE);
    ASSERT_EQ(watcher.seen.size(), 1u) << watcher.seen.back().caption << ": "
                                       << (watcher.seen.back().staticTexts.empty() ? "" : watcher.seen.back().staticTexts.back());
    EXPECT_EQ(watcher.seen[0].caption, "Rotate");
  }
  EXPECT_EQ(w.m_picture.m_info.rotation, 0);
  EXPECT_EQ(w.m_picture.m_width, 1280);
  {
    DialogWatcher watcher(IDOK, {IDC_ROT_LEFT, IDC_ROT_APPLY}, nullptr, "Rotate");
    Click(IDC_ACQ_ROTATE);
  }
  EXPECT_EQ(w.m_picture.m_info.rotation, 1);
  EXPECT_EQ(w.m_picture.m_width, 960);
  EXPECT_EQ(w.m_picture.m_height, 1280);
  EXPECT_EQ(Text(IDC_ACQ_STATUS), "Try another orientation or Enhance or Transfer.");
}

TEST_F(AcquireWindow, RightDoubleClickOpensTheAboutBox) {
  Open();
  DialogWatcher watcher;
  SendMessageA(hwnd, WM_RBUTTONDBLCLK, 0, MAKELPARAM(10, 10));
  ASSERT_EQ(watcher.seen.size(), 1u);
  EXPECT_EQ(watcher.seen[0].caption, "About ORVANE Tamber Snapway");
}

// Opening, getting a picture, transferring it and closing, again and again,
// leaves no GDI objects, handles or memory behind. Each cycle opens the
// camera and fetches a whole picture (about a second): the default run makes
// 40 cycles, the long run (TAMBER_WINDOW_CYCLES=200) two hundred.
TEST_F(AcquireWindow, RepeatedCyclesLeakNothing) {
  const char* cycles = std::getenv("TAMBER_WINDOW_CYCLES");
  const int n = cycles ? std::atoi(cycles) : 40;
  user.choice = {Entry(0, 0, 1)};
  auto cycle = [&] {
    Open();
    Click(IDC_ACQ_CAMERA);
    Click(IDC_ACQ_TRANSFER_ONE);
    HGLOBAL image = nullptr;
    if (!g_announced.empty() && UIZPTGetImage(&image, g_announced.back()[0], 0) == 0) GlobalFree(image);
    TwSrcUIClose(hwnd);
  };
  for (int i = 0; i < 5; ++i) cycle();
  const ProcessResources before = CountProcessResources();
  const size_t announcedBefore = g_announced.size();
  for (int i = 0; i < n; ++i) cycle();
  const ProcessResources after = CountProcessResources();
  EXPECT_EQ(g_announced.size(), announcedBefore + n);
  // A little room for what Wine makes on first use; a leak of one object or
  // handle a cycle, or of a picture's worth of memory, is far beyond it.
  EXPECT_LE(after.gdiObjects, before.gdiObjects + 2) << "GDI objects";
  EXPECT_LE(after.handles, before.handles + 4) << "handles";
  EXPECT_LE(after.privateBytes, before.privateBytes + 2u * 1024 * 1024) << "private bytes";
}

}  // namespace

// At the test prefix's dialog font the templates' buttons are smaller than
// their bitmaps. Each button takes its bitmap's size and its label stays
// clear of it: under it with the template's gap, or beside it and centred.
TEST_F(AcquireWindow, LabelsFollowTheirButtonsAtTheBitmapsSize) {
  Open();
  const auto rect = [&](int id) {
    RECT r{};
    GetWindowRect(GetDlgItem(hwnd, id), &r);
    MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&r), 2);
    return r;
  };
  RECT gap{0, 0, 0, 2};  // the template's 2 units between a button and the label under it
  MapDialogRect(hwnd, &gap);
  struct Pair { int button, label, side; bool below; } pairs[] = {
      {IDC_ACQ_CAMERA, IDC_ACQ_CAMERA_LABEL, 56, true},   {IDC_ACQ_DISK, IDC_ACQ_DISK_LABEL, 56, true},
      {IDC_ACQ_TAKE, IDC_ACQ_TAKE_LABEL, 56, true},       {IDC_ACQ_ROTATE, IDC_ACQ_ROTATE_LABEL, 56, true},
      {IDC_ACQ_ENHANCE, IDC_ACQ_ENHANCE_LABEL, 56, true}, {IDC_ACQ_TRANSFER_ONE, IDC_ACQ_TRANSFER_LABEL, 56, true},
      {IDC_ACQ_HELP, IDC_ACQ_HELP_LABEL, 38, false},      {IDC_ACQ_PREF, IDC_ACQ_PREF_LABEL, 38, false},
      {IDC_ACQ_CMFUNC, IDC_ACQ_CMFUNC_LABEL, 38, false},  {IDC_ACQ_CLOSE, IDC_ACQ_CLOSE_LABEL, 38, false}};
  RECT client{};
  GetClientRect(hwnd, &client);
  for (const Pair& p : pairs) {
    const RECT b = rect(p.button), l = rect(p.label);
    EXPECT_EQ(b.right - b.left, p.side) << p.button;
    EXPECT_EQ(b.bottom - b.top, p.side) << p.button;
    RECT both{};
    EXPECT_FALSE(IntersectRect(&both, &b, &l)) << p.button;
    if (p.below)
      EXPECT_EQ(l.top - b.bottom, gap.bottom) << p.button;
    else
      EXPECT_LE(std::abs((l.top + l.bottom) - (b.top + b.bottom)), 2) << p.button;
    EXPECT_LE(b.bottom, client.bottom) << p.button;
    for (const Pair& q : pairs) {  // no label reaches into another button
      const RECT o = rect(q.button);
      EXPECT_FALSE(IntersectRect(&both, &o, &l)) << p.label << " " << q.button;
    }
  }
}
