// The camera connection's progress function and the progress dialog it
// drives, and the busy notices: real windows from the resource library's
// templates, under the null display driver.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "WinTestSupport.h"
#include "farlow/app/AcquireApp.h"
#include "farlow/core/CameraConnection.h"
#include "farlow/window/Notices.h"
#include "farlow/window/ProgressDlg.h"
#include "hestrum/ResourceIds.h"

namespace {

class Progress : public ::testing::Test {
 protected:
  void SetUp() override {
    app = CAcquireApp::Current();
    ASSERT_NE(app, nullptr);
    if (!app->BindResourceLibrary()) GTEST_SKIP() << "Hestrum.dll is not part of this build";
    ASSERT_NE(app->m_connection, nullptr);
    connection = app->m_connection;
    connection->m_quiet = 0;
    ASSERT_TRUE(window.Create());
    app->m_acquireWindow = &window;
  }
  void TearDown() override {
    if (!app) return;
    app->m_windowUser.CloseProgress(nullptr, FALSE, 0);
    app->m_acquireWindow = nullptr;
    window.DestroyWindow();
  }
  CProgressDlg* Dialog() const { return app->m_windowUser.m_progressWindow; }
  std::string Caption() const { return Dialog() ? Dialog()->GetWindowText() : "<none>"; }
  std::string Percent() const { return Dialog() ? Dialog()->GetDlgItemText(IDC_PROG_PERCENT) : "<none>"; }
  int Bar() const { return Dialog() ? Dialog()->m_bar.GetPos() : -1; }

  CAcquireApp* app = nullptr;
  CCameraConnection* connection = nullptr;
  StandInAcquireWindow window{IDD_COMM_ERROR};
};

// A full camera picture: fetching fills the first half under "Getting",
// decoding the second under "Processing", in one dialog that keeps the
// acquire window disabled until the end.
TEST_F(Progress, CameraPictureShowsTwoHalvesInOneDialog) {
  connection->SetProgressText("P0000001", kProgressCameraPicture, nullptr);
  EXPECT_EQ(ConnectionProgress(NRK_PROGRESS_START, 0, 0, kProgressCameraPicture), 1);
  ASSERT_NE(Dialog(), nullptr);
  EXPECT_EQ(Caption(), "Getting Picture P0000001");
  EXPECT_FALSE(window.IsWindowEnabled());
  EXPECT_EQ(Percent(), "0%");
  EXPECT_EQ(ConnectionProgress(NRK_PROGRESS_STEP, 60, 0, kProgressCameraPicture), 1);
  EXPECT_EQ(Bar(), 30);
  EXPECT_EQ(Percent(), "30%");
  // The fetch's end and the decoding's start are steps of the same dialog.
  EXPECT_EQ(ConnectionProgress(NRK_PROGRESS_DONE, 100, 0, kProgressCameraPicture), 1);
  EXPECT_EQ(ConnectionProgress(NRK_PROGRESS_START, 0, 1, kProgressCameraPicture), 1);
  ASSERT_NE(Dialog(), nullptr);
  EXPECT_EQ(Caption(), "Processing Picture P0000001");
  EXPECT_EQ(Bar(), 50);
  EXPECT_EQ(ConnectionProgress(NRK_PROGRESS_STEP, 100, 1, kProgressCameraPicture), 1);
  EXPECT_EQ(Percent(), "100%");
  const DWORD start = GetTickCount();
  EXPECT_EQ(ConnectionProgress(NRK_PROGRESS_DONE, 100, 1, kProgressCameraPicture), 1);
  EXPECT_GE(GetTickCount() - start, 290u);  // the full bar stays up for a moment
  EXPECT_EQ(Dialog(), nullptr);
  EXPECT_TRUE(window.IsWindowEnabled());
}

// Cancel during a transfer: the driver is told to stop, the status line
// says so, and the dialog goes. Enter does nothing.
TEST_F(Progress, CancelStopsATransferAndEnterDoesNothing) {
  connection->SetProgressText("P0000002", kProgressTransferCamera, nullptr);
  ASSERT_EQ(ConnectionProgress(NRK_PROGRESS_START, 0, 0, kProgressTransferCamera), 1);
  ASSERT_NE(Dialog(), nullptr);
  EXPECT_EQ(Caption(), "Transferring Picture P0000002");
  Dialog()->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  EXPECT_EQ(ConnectionProgress(NRK_PROGRESS_STEP, 20, 0, kProgressTransferCamera), 1);
  ASSERT_NE(Dialog(), nullptr);
  Dialog()->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  EXPECT_EQ(ConnectionProgress(NRK_PROGRESS_STEP, 40, 0, kProgressTransferCamera), 0);
  EXPECT_EQ(Dialog(), nullptr);
  EXPECT_EQ(window.statuses, std::vector<UINT>{IDS_STATUS_TRANSFER_CANCELED});
  EXPECT_TRUE(window.IsWindowEnabled());
}

// Erasing shows its second line; a failed operation closes the dialog.
TEST_F(Progress, EraseShowsItsWarningAndAFailureCloses) {
  connection->SetProgressText(" [ 1 / 2 ]", kProgressErase, nullptr);
  ASSERT_EQ(ConnectionProgress(NRK_PROGRESS_START, 0, 0, kProgressErase), 1);
  ASSERT_NE(Dialog(), nullptr);
  EXPECT_EQ(Caption(), "Erasing Picture  [ 1 / 2 ]");
  EXPECT_NE(Dialog()->GetDlgItemText(IDC_PROG_MESSAGE).find("Do NOT Eject"), std::string::npos);
  connection->SetProgressText(" [ 2 / 2 ]", kProgressErase, nullptr);
  EXPECT_EQ(ConnectionProgress(NRK_PROGRESS_STEP, 50, 0, kProgressErase), 1);
  EXPECT_EQ(Caption(), "Erasing Picture  [ 2 / 2 ]");
  EXPECT_EQ(ConnectionProgress(NRK_PROGRESS_FAILED, 50, 0, kProgressErase), 1);
  EXPECT_EQ(Dialog(), nullptr);
}

TEST_F(Progress, WithoutTheWindowOrForOtherKindsNothingShows) {
  EXPECT_EQ(ConnectionProgress(NRK_PROGRESS_START, 0, 0, 5), 1);  // a kind without progress
  EXPECT_EQ(Dialog(), nullptr);
  app->m_acquireWindow = nullptr;
  connection->m_quiet = 1;
  EXPECT_EQ(ConnectionProgress(NRK_PROGRESS_STEP, 10, 0, kProgressTransferCamera), 1);
  connection->m_quiet = 0;
  EXPECT_EQ(ConnectionProgress(NRK_PROGRESS_STEP, 10, 0, kProgressTransferCamera), 0);
  EXPECT_EQ(Dialog(), nullptr);
}

TEST(ProgressPercent, TextOfAPosition) {
  struct Case { int position, lower, upper; const char* text; } cases[] = {
      {0, 0, 100, "0%"}, {42, 0, 100, "42%"}, {100, 0, 100, "100%"}, {150, 0, 100, "50%"}, {30, 0, 0, "0%"}};
  for (const Case& c : cases) EXPECT_EQ(ProgressPercentText(c.position, c.lower, c.upper), c.text) << c.position;
}

// The three busy notices appear with their texts and go with Close.
TEST_F(Progress, NoticesShowTheirTextsAndClose) {
  struct Case { UINT id; const char* caption; const char* text; } cases[] = {
      {IDD_CONNECTING, "Connecting", "Connecting to the camera."},
      {IDD_TAKING_PICTURE, "Taking a Picture", "Do NOT Eject or Insert Memory Card"},
      {IDD_UPDATING, "Updating", "Updating picture viewing area."},
  };
  for (const Case& c : cases) {
    CNoticeDlg* notice = CNoticeDlg::Show(c.id);
    ASSERT_NE(notice, nullptr) << c.caption;
    HWND hwnd = notice->m_hWnd;
    EXPECT_TRUE(IsWindowVisible(hwnd)) << c.caption;
    EXPECT_EQ(notice->GetWindowText(), c.caption);
    EXPECT_NE(notice->GetDlgItemText(IDC_NOTICE_TEXT).find(c.text), std::string::npos) << c.caption;
    notice->Close();
    EXPECT_FALSE(IsWindow(hwnd)) << c.caption;
  }
}

}  // namespace
