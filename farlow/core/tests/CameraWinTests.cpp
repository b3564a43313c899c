// The acquire library's camera connection, picture objects, fetching,
// transfer rendering, taking and erasing, and its exports, against the camera
// emulator on a pty (run by with-camera, which gives the COM port) and, for
// disk pictures, against ZPT files written here.
//
// The emulator starts from its fresh state: camera memory holds pictures 1
// and 2 outside any album and 3 and 4 in album 1 (HOLIDAY); the card, which
// is in use, holds 5 in album 1 (HOLIDAY) and 6 in album 2 (PARTY).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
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
#include "farlow/window/ProgressDlg.h"
#include "hestrum/ResourceIds.h"
#include "norrik/zpt/Zpt.h"

// The module's application object in this test program.
CAcquireApp g_app;

namespace {

namespace zpt = norrik::zpt;

// A user interface whose selection dialogs answer what the test chose.
class TestUser : public CWindowUserInterface {
 public:
  INT_PTR ChooseCameraPictures(CWnd*, bool erase, const NrkCameraBlock&, const NrkStatus60&, CameraDialogChoices&,
                               std::vector<CameraPictureEntry>& chosen) override {
    ++cameraDialogs;
    lastErase = erase;
    chosen = cameraChoice;
    return answer;
  }
  INT_PTR ChooseDiskPictures(CWnd*, const NrkCameraBlock*, const std::string&, DiskDialogChoices&,
                             std::vector<std::string>& paths) override {
    ++diskDialogs;
    paths = diskChoice;
    return answer;
  }
  int ConfirmErase(CWnd*, size_t) override { return confirmAnswer; }

  std::vector<CameraPictureEntry> cameraChoice;
  std::vector<std::string> diskChoice;
  INT_PTR answer = IDOK;
  int confirmAnswer = IDOK;
  int cameraDialogs = 0, diskDialogs = 0;
  bool lastErase = false;
};


int g_doneCalls = 0;
void WINAPI NotUIDone() { ++g_doneCalls; }

class Camera : public ::testing::Test {
 protected:
  void SetUp() override {
    SetFaults("");
    ASSERT_TRUE(g_app.BindResourceLibrary());
    delete g_app.m_connection;
    connection = new CCameraConnection(ini.Name());
    g_app.m_connection = connection;
    g_app.m_user = &user;
    connection->m_current.ComPort = static_cast<int16_t>(ComPort());
    connection->m_current.BaudRate = 1152;
    connection->m_current.TransferSize = 0;
    g_announced.clear();
    g_closeCodes = 0;
    g_doneCalls = 0;
  }
  void TearDown() override {
    SetFaults("");
    if (window) {
      g_app.m_acquireWindow = nullptr;
      window->DestroyWindow();
      delete window;
    }
    connection->Close();
    Nrk() = NorrikDriverApi();
    g_app.m_user = &g_app.m_windowUser;
  }
  // An acquire window stand-in that the connection and the exports see.
  StandInAcquireWindow& Window() {
    if (!window) {
      window = new StandInAcquireWindow(IDD_COMM_ERROR);
      EXPECT_TRUE(window->Create());
      g_app.m_acquireWindow = window;
      EXPECT_TRUE(connection->InitGdi(window));
    }
    return *window;
  }
  NrkStatus48 Status() {
    EXPECT_EQ(connection->EnsureOpen(TRUE, FALSE), 0);
    EXPECT_EQ(connection->GetStatus(), 0);
    return *connection->m_status48;
  }

  TestIniFile ini;
  CCameraConnection* connection = nullptr;
  TestUser user;
  StandInAcquireWindow* window = nullptr;
};

// ---- Opening and closing ---------------------------------------------------------

TEST_F(Camera, OpenReadsStatusAndConfigurationAndCloseClosesBoth) {
  ASSERT_EQ(connection->Open(FALSE), 0);
  EXPECT_EQ(connection->m_state, kCameraOpen);
  EXPECT_EQ(connection->m_status48->picturesInMemory, 4);
  EXPECT_EQ(connection->m_status48->picturesOnCard, 2);
  EXPECT_EQ(connection->m_status60->lastOnCard, 2);
  EXPECT_STREQ(connection->m_userName.get(), "TAMBER USER");
  EXPECT_EQ(connection->m_activeAlbum, 0);
  EXPECT_EQ(connection->m_processing->colour, 1);
  EXPECT_DOUBLE_EQ(connection->m_processing->gamma, 2.3);
  ASSERT_EQ(connection->Close(), 0);
  EXPECT_EQ(connection->m_state, kClosed);
}

// A camera switched off: -1002, shown as the Communication Error dialog; the
// driver goes back to where it was (here: open without camera), and the next
// open works once the camera answers.
TEST_F(Camera, SilentCameraIsACommunicationErrorAndLeavesTheDriverAsItWas) {
  ASSERT_EQ(connection->Open(TRUE), 0);
  ASSERT_EQ(connection->m_state, kDriverNoCamera);
  SetFaults("no_answer=1\n");
  const int16_t rc = connection->EnsureOpen(TRUE, FALSE);
  EXPECT_EQ(rc, NRK_ERR_NO_ANSWER);
  EXPECT_EQ(connection->m_state, kDriverNoCamera);
  {
    DialogWatcher watcher;
    EXPECT_EQ(connection->ReportError(nullptr, rc), rc);
    ASSERT_EQ(watcher.seen.size(), 1u);
    EXPECT_EQ(watcher.seen[0].caption, "Communication Error");
  }
  SetFaults("");
  EXPECT_EQ(connection->EnsureOpen(TRUE, FALSE), 0);
  EXPECT_EQ(connection->m_state, kCameraOpen);
}

TEST_F(Camera, EnsureOpenOpensWhatTheNextCommandNeeds) {
  ASSERT_EQ(connection->EnsureOpen(TRUE, TRUE), 0);
  EXPECT_EQ(connection->m_state, kDriverNoCamera);
  // Without force the no-camera state is kept.
  EXPECT_EQ(connection->EnsureOpen(FALSE, FALSE), 0);
  EXPECT_EQ(connection->m_state, kDriverNoCamera);
  // A port or speed change asks for the camera at the next command.
  connection->m_reconnect = 1;
  EXPECT_EQ(connection->EnsureOpen(FALSE, TRUE), 0);
  EXPECT_EQ(connection->m_state, kCameraOpen);
  EXPECT_EQ(connection->m_reconnect, 0);
}

// The output width follows TransferSize; a camera that keeps another width
// gives TransferSize that width.
NrkStatus NRKAPI RefuseWidth1280(NrkCameraBlock* camera, NrkOutputWindow* window) {
  if (window->width == 1280) {
    NrkOutputWindow w640{};
    w640.width = 640;
    NorrikDriverApi().SetOutputWindow(camera, &w640);
    return NRK_ERR_PARAM;
  }
  return NorrikDriverApi().SetOutputWindow(camera, window);
}

TEST_F(Camera, OutputWidthFollowsTheTransferSize) {
  ASSERT_EQ(connection->Open(TRUE), 0);
  struct Case { int16_t size; int width; } cases[] = {{1, 960}, {0, 1280}, {3, 320}, {2, 640}, {7, 640}};
  for (const Case& c : cases) {
    connection->m_current.TransferSize = c.size;
    EXPECT_EQ(connection->ApplyDisplaySettings(2), 0) << c.size;
    NrkOutputWindow w{};
    ASSERT_EQ(Nrk().GetOutputWindow(connection->m_camera.get(), &w), 0);
    EXPECT_EQ(w.width, c.width) << "TransferSize " << c.size;
    EXPECT_EQ(connection->m_current.TransferSize, c.size);
  }
  Nrk().SetOutputWindow = &RefuseWidth1280;
  connection->m_current.TransferSize = 0;
  EXPECT_NE(connection->ApplyDisplaySettings(0), 0);
  EXPECT_EQ(connection->m_current.TransferSize, 2);
}

TEST_F(Camera, PortProbeFindsTheCameraPort) {
  connection->ProbePorts();
  EXPECT_EQ(connection->m_portAvailable[0], 1);  // Auto Search, always
  const int com = ComPort();
  ASSERT_GE(com, 1);
  ASSERT_LE(com, 4);
  EXPECT_EQ(connection->m_portAvailable[com], 1);
  // A port the prefix has no device for.
  const int unlinked = com == 4 ? 3 : 4;
  EXPECT_EQ(connection->m_portAvailable[unlinked], 0);
}

// ---- Window-less acquisition ------------------------------------------------------

TEST_F(Camera, WindowlessAcquisitionDeliversTheNewestPicture) {
  ASSERT_EQ(UIZPTNotUIWindow(-1, &NotUIDone), 0);
  EXPECT_EQ(g_doneCalls, 1);
  EXPECT_EQ(UIZPTUICloseAfterTransfer(), 1);
  int16_t words[3] = {-7, -7, -7};
  ASSERT_EQ(UIZPTGetCameraInfo(words), 0);
  EXPECT_EQ(words[0], 1);  // quiet: one picture
  EXPECT_EQ(words[1], 6);
  TransferPictureInfo info{};
  ASSERT_EQ(UIZPTGetPictureInfo(words[0], &info), 0);
  EXPECT_EQ(info.pictureId, 1);
  EXPECT_EQ(info.width, 1280);
  EXPECT_EQ(info.height, 960);
  EXPECT_EQ(info.byteCount, 1280 * 960 * 3);
  int16_t rotation = -1;
  EXPECT_EQ(UIZPTGetRotateType(1, &rotation), 0);
  EXPECT_EQ(rotation, 0);
  EXPECT_EQ(UIZPTGetPictureInfo(2, &info), 1);  // no second picture
  HGLOBAL image = nullptr;
  ASSERT_EQ(UIZPTGetImage(&image, 1, 0), 0);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(GlobalSize(image), 40u + 1280u * 960u * 3u);
  auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(image));
  EXPECT_EQ(header->biSize, 40u);
  EXPECT_EQ(header->biWidth, 1280);
  EXPECT_EQ(header->biHeight, 960);
  EXPECT_EQ(header->biBitCount, 24);
  EXPECT_EQ(header->biSizeImage, 1280u * 960u * 3u);
  GlobalUnlock(image);
  GlobalFree(image);
  EXPECT_EQ(connection->m_state, kClosed);  // closed after each image without the window
  // The newest picture is the card's last (the card is in use): picture 6, in
  // camera order across the card's albums.
  EXPECT_EQ(connection->m_info->memoryType, kMemoryCard);
  EXPECT_EQ(connection->m_identities, std::vector<std::string>{"0m=1,a=-1,p=2,n="});
}

TEST_F(Camera, WindowlessAcquisitionOfACameraSwitchedOffFailsAndTheNextWorks) {
  SetFaults("no_answer=1\n");
  EXPECT_EQ(UIZPTNotUIWindow(-1, &NotUIDone), 1);
  EXPECT_EQ(g_doneCalls, 0);
  SetFaults("");
  EXPECT_EQ(UIZPTNotUIWindow(-1, &NotUIDone), 0);
  EXPECT_EQ(g_doneCalls, 1);
}

// A line cut in the middle of the picture: plugged back at once, the driver
// brings the session back and the picture arrives whole, the same bytes as
// over a clean line; left pulled, the transfer fails, no bitmap is handed
// over, and the next transfer works once the line is back.
TEST_F(Camera, LineCutInTheMiddleOfAPictureGivesTheWholePictureOrNone) {
  auto transfer = [&](std::vector<uint8_t>* bytes) {
    HGLOBAL image = reinterpret_cast<HGLOBAL>(1);
    const int16_t rc = UIZPTGetImage(&image, 1, 0);
    if (rc == 0) {
      const auto* p = static_cast<const uint8_t*>(GlobalLock(image));
      if (bytes) bytes->assign(p, p + GlobalSize(image));
      GlobalUnlock(image);
      GlobalFree(image);
    } else {
      EXPECT_EQ(image, nullptr);
    }
    return rc;
  };
  std::vector<uint8_t> clean, recovered;
  ASSERT_EQ(UIZPTNotUIWindow(-1, &NotUIDone), 0);
  ASSERT_EQ(transfer(&clean), 0);
  ASSERT_EQ(UIZPTNotUIWindow(-1, &NotUIDone), 0);
  SetFaults("cut_after=20000\ncut_ms=300\n");
  ASSERT_EQ(transfer(&recovered), 0);
  EXPECT_TRUE(recovered == clean) << "a recovered transfer differs from a clean one";
  ASSERT_EQ(UIZPTNotUIWindow(-1, &NotUIDone), 0);
  SetFaults("cut_after=20000\ncut_ms=8000\n");
  EXPECT_EQ(transfer(nullptr), 1);
  EXPECT_EQ(connection->m_state, kClosed);
  SetFaults("");
  Sleep(8000);  // the cable is plugged back
  ASSERT_EQ(UIZPTNotUIWindow(-1, &NotUIDone), 0);
  EXPECT_EQ(transfer(nullptr), 0);
}

// ---- With the acquire window ----------------------------------------------------

// Two listed pictures announced together: the first transfer leaves the
// window disabled, the last enables it with the closing status.
TEST_F(Camera, TheLastAnnouncedPictureEnablesTheWindow) {
  StandInAcquireWindow& w = Window();
  connection->m_dataSourceCallback = &DataSourceCallback;
  user.cameraChoice = {Entry(0, 0, 1), Entry(0, 1, 2, "HOLIDAY")};
  ASSERT_EQ(connection->GetPictures(&w, kGetFromCamera), 0);
  ASSERT_EQ(connection->m_pictures.size(), 2u);
  EXPECT_EQ(w.thumbnailsShown, 1);
  EXPECT_EQ(connection->m_displayMode, 1);
  for (CThumbnailPicture* p : connection->m_pictures) {
    EXPECT_EQ(p->m_hasBitmap, 1);
    EXPECT_EQ(p->m_info.thumbWidth, 80);
    EXPECT_EQ(p->m_info.thumbHeight, 60);
  }
  EXPECT_EQ(connection->m_pictures[1]->m_info.albumNumber, 1);
  EXPECT_STREQ(connection->m_pictures[1]->m_info.albumName, "HOLIDAY");
  connection->m_pictures[0]->m_selected = connection->m_pictures[1]->m_selected = 1;
  connection->m_selectedCount = 2;
  ASSERT_EQ(connection->TransferSelected(), 0);
  ASSERT_EQ(g_announced, (std::vector<std::vector<int16_t>>{{1, 2}}));
  w.EnableWindow(FALSE);
  HGLOBAL image = nullptr;
  ASSERT_EQ(UIZPTGetImage(&image, 1, 0), 0);
  GlobalFree(image);
  EXPECT_FALSE(w.IsWindowEnabled());
  EXPECT_TRUE(w.statuses.empty());
  ASSERT_EQ(UIZPTGetImage(&image, 2, 1), 0);
  GlobalFree(image);
  EXPECT_TRUE(w.IsWindowEnabled());
  EXPECT_EQ(w.statuses, std::vector<UINT>{IDS_STATUS_GET_ANOTHER});
}

// A transfer of the selected pictures stops at the selected count.
TEST_F(Camera, TransferListIsBoundedByTheSelectedCount) {
  StandInAcquireWindow& w = Window();
  connection->m_dataSourceCallback = &DataSourceCallback;
  user.cameraChoice = {Entry(0, 0, 1), Entry(0, 0, 2), Entry(0, 1, 1, "HOLIDAY")};
  ASSERT_EQ(connection->GetPictures(&w, kGetFromCamera), 0);
  ASSERT_EQ(connection->m_pictures.size(), 3u);
  for (CThumbnailPicture* p : connection->m_pictures) p->m_selected = 1;
  connection->m_selectedCount = 2;
  ASSERT_EQ(connection->TransferSelected(), 0);
  EXPECT_EQ(g_announced, (std::vector<std::vector<int16_t>>{{1, 2}}));
  connection->m_pictures[0]->m_selected = 0;
  ASSERT_EQ(connection->TransferSelected(), 0);
  EXPECT_EQ(g_announced.back(), (std::vector<int16_t>{2, 3}));
  EXPECT_EQ(connection->TransferOne(3), 0);
  EXPECT_EQ(g_announced.back(), (std::vector<int16_t>{3}));
  connection->m_selectedCount = 0;
  EXPECT_EQ(connection->TransferSelected(), NRK_ERR_NO_MEMORY);
}

// Rotation and colour of a transfer: a quarter turn exchanges width and
// height; a grey bitmap has the grey colour table and rows padded to 4 bytes.
TEST_F(Camera, TransferBitmapsFollowRotationAndColour) {
  ASSERT_EQ(connection->EnsureOpen(TRUE, FALSE), 0);
  connection->m_current.TransferSize = 1;  // 960 x 720
  ASSERT_EQ(connection->ApplyDisplaySettings(2), 0);
  connection->m_identities = {"0m=0,a=0,p=1,n="};
  ASSERT_EQ(connection->AddThumbnail(nullptr, 0), 0);
  CThumbnailPicture& picture = *connection->m_pictures.back();
  struct Case { int16_t rotation; BOOL colour; int width, height, bits; DWORD headerBytes; } cases[] = {
      {0, TRUE, 960, 720, 24, 40}, {1, TRUE, 720, 960, 24, 40}, {3, FALSE, 720, 960, 8, 1064}, {2, FALSE, 960, 720, 8, 1064}};
  for (const Case& c : cases) {
    picture.m_info.rotation = c.rotation;
    HGLOBAL image = nullptr;
    ASSERT_EQ(connection->RenderListPicture(picture, c.colour, &image), 0) << c.rotation;
    auto* bytes = static_cast<uint8_t*>(GlobalLock(image));
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(bytes);
    EXPECT_EQ(h->biWidth, c.width) << c.rotation;
    EXPECT_EQ(h->biHeight, c.height) << c.rotation;
    EXPECT_EQ(h->biBitCount, c.bits) << c.rotation;
    EXPECT_EQ(h->biSizeImage, DWORD(((c.width * c.bits + 31) / 32) * 4 * c.height)) << c.rotation;
    EXPECT_EQ(GlobalSize(image), c.headerBytes + h->biSizeImage) << c.rotation;
    if (c.bits == 8) {
      auto* table = reinterpret_cast<RGBQUAD*>(bytes + 40);
      EXPECT_EQ(table[0].rgbRed, 0);
      EXPECT_EQ(table[200].rgbBlue, 200);
      EXPECT_EQ(table[255].rgbGreen, 255);
    }
    GlobalUnlock(image);
    GlobalFree(image);
  }
}

// One chosen picture loads straight into the window at full size; none
// beeps and changes nothing; an empty camera is -1101 before any dialog.
TEST_F(Camera, GetPicturesByTheNumberOfChosenPictures) {
  StandInAcquireWindow& w = Window();
  user.cameraChoice = {Entry(1, 2, 1, "PARTY")};
  ASSERT_EQ(connection->GetPictures(&w, kGetFromCamera), 0);
  EXPECT_EQ(w.singleShown, 1);
  EXPECT_TRUE(w.m_picture.Loaded());
  EXPECT_EQ(w.m_picture.m_width, 1280);
  EXPECT_EQ(w.m_picture.m_height, 960);
  EXPECT_EQ(w.m_picture.m_info.memoryType, kMemoryCard);
  EXPECT_STREQ(w.m_picture.m_info.albumName, "PARTY");
  EXPECT_EQ(connection->m_pictures.size(), 0u);
  // The window now shows a picture: the next Get Pictures asks first (the
  // watcher answers Cancel).
  w.displayed = TRUE;
  {
    DialogWatcher watcher(IDCANCEL);
    EXPECT_EQ(connection->GetPictures(&w, kGetFromCamera), kErrUserCancelled);
    ASSERT_EQ(watcher.seen.size(), 1u);
    EXPECT_EQ(watcher.seen[0].caption, "Warning");
  }
  w.displayed = FALSE;
  // OK with nothing chosen fetches the previous choice again.
  user.cameraChoice.clear();
  ASSERT_EQ(connection->GetPictures(&w, kGetFromCamera), 0);
  EXPECT_EQ(w.singleShown, 2);
  // Cancel and a dialog that cannot open.
  w.displayed = FALSE;
  user.answer = IDCANCEL;
  EXPECT_EQ(connection->GetPictures(&w, kGetFromCamera), kErrUserCancelled);
  user.answer = -1;
  EXPECT_EQ(connection->GetPictures(&w, kGetFromCamera), NRK_ERR_LINE_CUT);
  EXPECT_EQ(user.cameraDialogs, 4);
}

// Take A Picture: the new picture is the last of the active album's memory;
// the window shows it, and the camera counts it.
TEST_F(Camera, TakePictureShowsTheNewPicture) {
  StandInAcquireWindow& w = Window();
  const int before = Status().picturesOnCard;
  ASSERT_EQ(connection->GetPictures(&w, kGetTakePicture), 0);
  EXPECT_EQ(Status().picturesOnCard, before + 1);
  ASSERT_EQ(connection->m_identities.size(), 1u);
  // No active album: entry 0 (no album) of the card, its newest picture.
  EXPECT_EQ(connection->m_identities[0], "0m=1,a=0,p=1,n=");
  EXPECT_EQ(w.singleShown, 1);
  EXPECT_TRUE(w.m_picture.Loaded());
}

// A battery too low to shoot: the take is refused, the user reads a report
// (not silence), and the camera holds what it held.
TEST_F(Camera, FlatBatteryTakeIsReportedToTheUser) {
  StandInAcquireWindow& w = Window();
  const NrkStatus48 before = Status();
  SetFaults("flat_battery=1\n");
  const int16_t rc = connection->GetPictures(&w, kGetTakePicture);
  EXPECT_EQ(rc, NRK_ERR_REFUSED);
  {
    DialogWatcher watcher;
    connection->ReportError(&w, rc);
    ASSERT_EQ(watcher.seen.size(), 1u);
    EXPECT_EQ(watcher.seen[0].staticTexts.back(), "Unexpected Error! Error Code is [-1017].");
  }
  SetFaults("");
  EXPECT_EQ(Status().picturesOnCard, before.picturesOnCard);
  EXPECT_EQ(w.singleShown, 0);
}

// The pictures of the card outside any album, as the camera counts them.
int CardPicturesOutsideAlbums(CCameraConnection& c) {
  std::vector<NrkAlbumEntry> table(static_cast<size_t>(c.m_status60->albumsOnCard) + 1);
  EXPECT_EQ(Nrk().AlbumGetAllName(c.m_camera.get(), kMemoryCard, table.data()), 0);
  return table[0].count;
}

// A take whose answer is lost as the cable is pulled: once the session is
// back the camera is asked, and the picture it took is shown, as the camera
// holds it, with no error for the user.
TEST_F(Camera, TakeWhoseAnswerIsLostShowsThePictureTheCameraTook) {
  StandInAcquireWindow& w = Window();
  const int before = Status().picturesOnCard;
  const int outside = CardPicturesOutsideAlbums(*connection);
  SetFaults("lose_take_reply=1\n");
  ASSERT_EQ(connection->GetPictures(&w, kGetTakePicture), 0);
  SetFaults("");
  EXPECT_EQ(Status().picturesOnCard, before + 1);
  ASSERT_EQ(connection->m_identities.size(), 1u);
  EXPECT_EQ(connection->m_identities[0], "0m=1,a=0,p=" + std::to_string(outside + 1) + ",n=");
  EXPECT_EQ(w.singleShown, 1);
  EXPECT_TRUE(w.m_picture.Loaded());
}

// A delete whose answer is lost: the camera is asked, the picture is gone from
// it and from the window's list, and the user gets no error. The test erases a
// picture it took itself.
TEST_F(Camera, EraseWhoseAnswerIsLostRemovesThePictureFromTheList) {
  StandInAcquireWindow& w = Window();
  Status();
  DialogWatcher discard(IDOK, {}, nullptr, "Warning");  // the shown picture may go
  ASSERT_EQ(connection->GetPictures(&w, kGetTakePicture), 0);
  ASSERT_EQ(connection->GetPictures(&w, kGetTakePicture), 0);
  Status();
  const int newest = CardPicturesOutsideAlbums(*connection);
  user.cameraChoice = {Entry(1, 0, newest - 1), Entry(1, 0, newest)};
  ASSERT_EQ(connection->GetPictures(&w, kGetFromCamera), 0);
  ASSERT_EQ(connection->m_pictures.size(), 2u);
  std::vector<CameraPictureEntry> erase = {Entry(1, 0, newest)};
  std::strcpy(erase[0].pictureName, connection->m_pictures[1]->m_info.pictureName);
  user.cameraChoice = erase;
  user.confirmAnswer = IDOK;
  const NrkStatus48 before = Status();
  SetFaults("lose_delete_reply=1\n");
  EXPECT_EQ(connection->ErasePictures(&w, TRUE), 0);
  SetFaults("");
  EXPECT_EQ(Status().picturesOnCard, before.picturesOnCard - 1);
  EXPECT_EQ(connection->m_pictures.size(), 1u);
  EXPECT_EQ(w.m_bPicturesRemoved, 1);
}

// A picture record of 0 bytes: a camera fault (the Communication Error
// dialog), not "Insufficient memory.", with the window and without it.
TEST_F(Camera, PictureRecordOfNoBytesIsACameraFault) {
  SetFaults("empty_records=1\n");
  EXPECT_EQ(UIZPTNotUIWindow(-1, &NotUIDone), 1);
  EXPECT_EQ(g_doneCalls, 0);
  StandInAcquireWindow& w = Window();
  user.cameraChoice = {Entry(0, 0, 1)};
  const int16_t rc = connection->GetPictures(&w, kGetFromCamera);
  EXPECT_EQ(rc, NRK_ERR_PROTOCOL);
  {
    DialogWatcher watcher;
    connection->ReportError(&w, rc);
    ASSERT_EQ(watcher.seen.size(), 1u);
    EXPECT_EQ(watcher.seen[0].caption, "Communication Error");
  }
  EXPECT_EQ(w.singleShown, 0);
  SetFaults("");
  EXPECT_EQ(UIZPTNotUIWindow(-1, &NotUIDone), 0);
}

// Erasing: the highest numbers first, each picture once, and a listed
// picture's thumbnail goes with it.
TEST_F(Camera, EraseRemovesExactlyTheChosenPicturesHighestFirst) {
  StandInAcquireWindow& w = Window();
  user.cameraChoice = {Entry(0, 0, 1), Entry(0, 0, 2)};
  ASSERT_EQ(connection->GetPictures(&w, kGetFromCamera), 0);
  ASSERT_EQ(connection->m_pictures.size(), 2u);
  const std::string second = connection->m_pictures[1]->m_info.pictureName;
  std::vector<CameraPictureEntry> erase = {Entry(0, 0, 2), Entry(0, 1, 2, "HOLIDAY"), Entry(0, 0, 2)};
  // The erase form gives the camera's names.
  std::strcpy(erase[0].pictureName, second.c_str());
  std::strcpy(erase[2].pictureName, second.c_str());
  user.cameraChoice = erase;
  const NrkStatus48 before = Status();
  user.confirmAnswer = IDCANCEL;
  EXPECT_EQ(connection->ErasePictures(&w, TRUE), kErrUserCancelled);
  EXPECT_EQ(Status().picturesInMemory, before.picturesInMemory);
  user.confirmAnswer = IDOK;
  ASSERT_EQ(connection->ErasePictures(&w, TRUE), 0);
  EXPECT_TRUE(user.lastErase);
  EXPECT_EQ(Status().picturesInMemory, before.picturesInMemory - 2);
  EXPECT_EQ(connection->m_pictures.size(), 1u);
  EXPECT_EQ(w.m_bPicturesRemoved, 1);
  EXPECT_EQ(w.refreshed, 1);
}

// Thumbnails and full pictures rebuilt a thousand times leave no GDI objects
// or handles behind.
TEST_F(Camera, RebuildingBitmapsLeaksNothing) {
  StandInAcquireWindow& w = Window();
  user.cameraChoice = {Entry(0, 0, 1)};
  ASSERT_EQ(connection->GetPictures(&w, kGetFromCamera), 0);
  ASSERT_TRUE(w.m_picture.Loaded());
  connection->m_identities = {"0m=0,a=0,p=1,n="};
  ASSERT_EQ(connection->AddThumbnail(&w, 0), 0);
  CThumbnailPicture& thumb = *connection->m_pictures.back();
  const std::vector<uint8_t> pixels(thumb.m_pixels, thumb.m_pixels + 80 * 60 * 3);
  CFullPicture full;
  auto counts = [] {
    const ProcessResources r = CountProcessResources();
    return std::make_pair(r.gdiObjects, r.handles);
  };
  const PictureInfo info = thumb.m_info;
  for (int i = 0; i < 3; ++i) {
    thumb.Create(&w, TRUE, info, &connection->m_palette, FALSE, pixels.data());
    full.CopyFrom(&w, w.m_picture);
  }
  const auto before = counts();
  for (int i = 0; i < 1000; ++i) {
    PictureInfo turned = info;
    turned.rotation = static_cast<int16_t>(i % 4);
    ASSERT_EQ(thumb.Create(&w, TRUE, turned, &connection->m_palette, FALSE, pixels.data()), 0);
    full.CopyFrom(&w, w.m_picture);
    ASSERT_TRUE(full.m_bitmap);
  }
  const auto after = counts();
  EXPECT_EQ(after.first, before.first) << "GDI objects";
  EXPECT_LE(after.second, before.second + 2) << "handles";
}

// ---- Pictures from disk -------------------------------------------------------------

// A ZPT file of a camera type written by the camera driver's own writer into
// the temporary folder; returns its path.
std::string WriteZpt(const std::string& name, int type, int quality, bool flash, uint16_t aperture,
                     uint32_t exposureUs) {
  norrik::imaging::Image scene;
  EXPECT_EQ(norrik::imaging::MakeScene(7, 640, 480, scene), norrik::imaging::Status::Ok);
  zpt::WriteRequest request;
  request.cameraType = type;
  request.image = &scene;
  request.attributes.quality = quality;
  request.attributes.flash = flash;
  request.attributes.apertureTenths = aperture;
  request.attributes.exposureMicroseconds = exposureUs;
  request.attributes.taken = zpt::DateTime{2000, 3, 9, 14, 25, 0};
  request.attributes.name = "DISKPIC";
  std::vector<uint8_t> bytes;
  EXPECT_EQ(zpt::Write(request, bytes), zpt::Status::Ok);
  char dir[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  const std::string path = std::string(dir) + name;
  WriteWholeFile(path, std::string(bytes.begin(), bytes.end()));
  return path;
}

// The older cameras' files: their own information records become the
// picture information, quality shown one higher (type 101) or by the image
// class (type 100), with their 96 x 64 thumbnails.
TEST_F(Camera, DiskPicturesOfEveryCameraTypeGiveTheirInformation) {
  ASSERT_EQ(connection->EnsureOpen(TRUE, TRUE), 0);
  struct Case { const char* file; int type, quality; bool flash; int wantQuality, thumbWidth; } cases[] = {
      {"f104.zpt", 104, 2, true, 2, 80},
      {"f101.zpt", 101, 1, false, 2, 96},
      {"f100fine.zpt", 100, 0, true, 4, 96},
      {"f100eco.zpt", 100, 1, false, 5, 96},
  };
  for (const Case& c : cases) {
    const std::string path = WriteZpt(c.file, c.type, c.quality, c.flash, 56, 8000);
    connection->m_identities = {path};
    ASSERT_EQ(connection->AddThumbnail(nullptr, 0), 0) << c.file;
    const PictureInfo& info = connection->m_pictures.back()->m_info;
    EXPECT_EQ(info.memoryType, kMemoryDiskFile) << c.file;
    EXPECT_EQ(info.quality, c.wantQuality) << c.file;
    EXPECT_EQ(info.flash != 0, c.flash) << c.file;
    EXPECT_EQ(info.aperture, 56) << c.file;
    EXPECT_EQ(info.exposureUs, 8000) << c.file;
    EXPECT_EQ(info.thumbWidth, c.thumbWidth) << c.file;
    std::string upper = c.file;
    for (char& ch : upper) ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(std::string(info.pictureName), upper);
    const TakenAt at = PictureTakenAt(info);
    EXPECT_EQ(at.year, 100) << c.file;
    EXPECT_EQ(at.month, 2) << c.file;
    EXPECT_EQ(at.day, 9) << c.file;
    EXPECT_EQ(at.hour, 14) << c.file;
    EXPECT_EQ(at.minute, 25) << c.file;
    DeleteFileA(path.c_str());
  }
}

// Files that are not readable pictures: a clear report, nothing shown,
// nothing the window held lost.
TEST_F(Camera, UnreadableFilesAreReportedAndChangeNothing) {
  StandInAcquireWindow& w = Window();
  const std::string good = WriteZpt("good.zpt", 104, 1, false, 28, 1000);
  const std::string bytes = ReadWholeFile(good);
  char dir[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  struct Case { const char* name; std::string content; int16_t want; } cases[] = {
      {"foreign.zpt", "GIF89a not a picture at all", kErrUnreadableFile},
      {"truncated.zpt", bytes.substr(0, bytes.size() / 2), kErrUnreadableFile},
      {"damaged.zpt", bytes.substr(0, 300) + std::string(bytes.size() - 300, '\x5a'), 0},
      {"empty.zpt", "", NRK_ERR_NO_MEMORY},
  };
  for (Case& c : cases) {
    const std::string path = std::string(dir) + c.name;
    WriteWholeFile(path, c.content);
    user.diskChoice = {path};
    w.displayed = FALSE;
    int16_t rc = 0;
    {
      DialogWatcher watcher;
      rc = connection->GetPictures(&w, kGetFromDisk);
      connection->ReportError(&w, rc);
      EXPECT_EQ(watcher.seen.size(), rc == 0 || rc == NRK_ERR_CANCELLED ? 0u : 1u) << c.name;
    }
    EXPECT_NE(rc, 0) << c.name;
    if (c.want) EXPECT_EQ(rc, c.want) << c.name;
    EXPECT_EQ(w.singleShown, 0) << c.name;
    DeleteFileA(path.c_str());
  }
  // A missing file, and a file that is fine.
  user.diskChoice = {std::string(dir) + "missing.zpt"};
  EXPECT_EQ(connection->GetPictures(&w, kGetFromDisk), NRK_ERR_NO_MEMORY);
  user.diskChoice = {good};
  ASSERT_EQ(connection->GetPictures(&w, kGetFromDisk), 0);
  EXPECT_EQ(w.singleShown, 1);
  EXPECT_TRUE(w.m_picture.Loaded());
  // A disk picture in single-picture mode transfers under the id it was announced with.
  TransferPictureInfo info{};
  ASSERT_EQ(UIZPTGetPictureInfo(7, &info), 0);
  EXPECT_EQ(info.pictureId, 7);
  EXPECT_EQ(info.width, 1280);
  HGLOBAL image = nullptr;
  ASSERT_EQ(UIZPTGetImage(&image, 7, 0), 0);
  GlobalFree(image);
  DeleteFileA(good.c_str());
}

// Identities and ids that name nothing.
TEST_F(Camera, PicturesThatDoNotExistAreErrorsNotCrashes) {
  StandInAcquireWindow& w = Window();
  ASSERT_EQ(connection->EnsureOpen(TRUE, FALSE), 0);
  connection->m_identities.clear();
  CFullPicture full;
  EXPECT_EQ(connection->LoadFullPicture(&w, full, nullptr), NRK_ERR_PARAM);
  connection->m_identities = {"0m=0,a=0,p=99,n="};
  EXPECT_EQ(connection->LoadFullPicture(&w, full, nullptr), NRK_ERR_NO_PICTURE);
  EXPECT_FALSE(full.Loaded());
  connection->m_displayMode = 1;
  w.EnableWindow(FALSE);
  TransferPictureInfo info{};
  {
    DialogWatcher watcher;
    EXPECT_EQ(UIZPTGetPictureInfo(3, &info), 1);
    ASSERT_EQ(watcher.seen.size(), 1u);
    EXPECT_EQ(watcher.seen[0].staticTexts.back(), "Unexpected Error! Error Code is [-1000].");
  }
  EXPECT_TRUE(w.IsWindowEnabled());
  HGLOBAL image = reinterpret_cast<HGLOBAL>(1);
  EXPECT_EQ(UIZPTGetImage(&image, 3, 0), 1);
  EXPECT_EQ(image, nullptr);
  EXPECT_EQ(UIZPTGetImage(nullptr, 1, 0), 1);
  int16_t rotation = 0;
  EXPECT_EQ(UIZPTGetRotateType(3, &rotation), 1);
}

}  // namespace
