// The lifecycle around the source's notifications and transfers, driven
// through DS_Entry with a source manager that refuses notifications or hands
// them on at once: after each step the application's next ordinary step works.
#include "StubSourceManager.h"
#include "TestSource.h"

namespace {

class StubManaged : public DirectSource {
 protected:
  void SetUp() override {
    // Loaded first, the stand-in is the TWAIN_32.DLL that the source finds by name.
    HMODULE dsm = LoadLibraryA((std::string(TAMBER_STUB_DSM_DIR) + "\\TWAIN_32.DLL").c_str());
    ASSERT_NE(dsm, nullptr) << "stand-in TWAIN_32.DLL not found in " << TAMBER_STUB_DSM_DIR;
    auto state = reinterpret_cast<StubManagerStateFn>(
        reinterpret_cast<void*>(GetProcAddress(dsm, "StubManager_State")));
    ASSERT_NE(state, nullptr);
    manager = state();
    *manager = StubManagerState{};
    DirectSource::SetUp();
    transfer = FakeExport<FakeFarlowTransferFn>("FakeFarlow_Transfer");
    closeWindow = FakeExport<FakeFarlowCloseWindowFn>("FakeFarlow_CloseWindow");
    fake->pictures[0] = {1, 6, 5, 0, 0};  // rows of 20 bytes
    fake->pictures[1] = {2, 4, 3, 0, 0};  // rows of 12 bytes
    fake->pictureCount = 2;
    ASSERT_EQ(Open(&app), TWRC_SUCCESS);
  }
  // Announces picture `id`: the user transfers it from the acquire window, or
  // a window-less enable fetches it as the camera's newest.
  void Announce(bool window, int16_t id) {
    if (window) {
      ASSERT_EQ(Enable(&app, true), TWRC_SUCCESS);
      transfer(1, &id);
    } else {
      fake->cameraInfo[0] = id;
      ASSERT_EQ(Enable(&app, false), TWRC_SUCCESS);
    }
  }
  TW_UINT16 Strip(std::vector<uint8_t>& buffer, TW_IMAGEMEMXFER& xfer) {
    xfer = {};
    xfer.Memory = {TWMF_APPOWNS | TWMF_POINTER, uint32_t(buffer.size()), buffer.data()};
    return Call(&app, DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &xfer);
  }
  TW_UINT16 PendingCount() {
    TW_PENDINGXFERS pending{0xffff, 0};
    EXPECT_EQ(Call(&app, DG_CONTROL, DAT_PENDINGXFERS, MSG_GET, &pending), TWRC_SUCCESS);
    return pending.Count;
  }
  TW_UINT16 ConTypeOf(TW_UINT16 id) {
    TW_UINT16 type = 0;
    EXPECT_EQ(GetCap(&app, MSG_GET, id, &type, nullptr), TWRC_SUCCESS);
    return type;
  }

  StubManagerState* manager = nullptr;
  TW_IDENTITY app = MakeApp(5);
  FakeFarlowTransferFn transfer = nullptr;
  FakeFarlowCloseWindowFn closeWindow = nullptr;
};

std::string WindowName(const ::testing::TestParamInfo<bool>& info) {
  return info.param ? "WithWindow" : "WithoutWindow";
}

class RefusedTransferReady : public StubManaged, public ::testing::WithParamInterface<bool> {};

TEST_P(RefusedTransferReady, ClosesTheSourceSoThatItOpensAgain) {
  const bool window = GetParam();
  manager->xferReadyAnswer = TWRC_FAILURE;
  if (window) {
    ASSERT_EQ(Enable(&app, true), TWRC_SUCCESS);
    const int16_t id = 1;
    transfer(1, &id);
  } else {
    EXPECT_EQ(Enable(&app, false), TWRC_FAILURE) << "the pictures it fetched were refused";
  }
  ASSERT_EQ(manager->xferReadyCount, 1);
  EXPECT_EQ(fake->closeDriverCalls, 1) << "the connection was released";
  EXPECT_EQ(fake->closeCalls, window ? 1 : 0);
  ASSERT_EQ(Open(&app), TWRC_SUCCESS) << "Closed: the source can be opened again";
  manager->xferReadyAnswer = TWRC_SUCCESS;
  Announce(window, 2);
  TW_IMAGEINFO info{};
  EXPECT_EQ(Call(&app, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS);
  EXPECT_EQ(info.ImageWidth, 4);
}

INSTANTIATE_TEST_SUITE_P(Lifecycle, RefusedTransferReady, ::testing::Bool(), WindowName);

struct LeaveCase {
  const char* name;
  bool window;
  bool released;  // by a refused close request, instead of the application's disable
};

class LeavingTransferReady : public StubManaged, public ::testing::WithParamInterface<LeaveCase> {};

// The source leaves TransferReady after the first strip of a five-row picture;
// then a second picture is announced.
TEST_P(LeavingTransferReady, EndsTheMemoryTransferAndThePendingPictures) {
  const LeaveCase& c = GetParam();
  Announce(c.window, 1);
  ASSERT_EQ(manager->xferReadyCount, 1);
  EXPECT_EQ(ConTypeOf(ICAP_FLASHUSED), TWON_ONEVALUE) << "the pending picture's value";
  std::vector<uint8_t> buffer(20, 0xaa);
  TW_IMAGEMEMXFER xfer{};
  ASSERT_EQ(Strip(buffer, xfer), TWRC_SUCCESS);
  if (c.released) {
    manager->closeRequestAnswer = TWRC_FAILURE;
    closeWindow();
    ASSERT_EQ(manager->closeRequestCount, 1);
    ASSERT_EQ(Open(&app), TWRC_SUCCESS);
  } else {
    ASSERT_EQ(Disable(&app), TWRC_SUCCESS);
    EXPECT_EQ(PendingCount(), 0) << "no picture is pending once the source is Open";
    EXPECT_EQ(ConTypeOf(ICAP_FLASHUSED), TWON_ENUMERATION) << "back to its default";
  }
  Announce(c.window, 2);
  ASSERT_EQ(manager->xferReadyCount, 2);
  ASSERT_EQ(Strip(buffer, xfer), TWRC_SUCCESS);
  EXPECT_EQ(fake->getImageCalls, 2) << "the second picture is fetched";
  EXPECT_EQ(xfer.YOffset, 0u);
  EXPECT_EQ(xfer.Columns, 4u);
  EXPECT_EQ(xfer.BytesPerRow, 12u);
  EXPECT_EQ(buffer[2], 2) << "blue of the first pixel carries the picture id";
}

INSTANTIATE_TEST_SUITE_P(Lifecycle, LeavingTransferReady,
                         ::testing::Values(LeaveCase{"DisabledWithWindow", true, false},
                                           LeaveCase{"DisabledWithoutWindow", false, false},
                                           LeaveCase{"ReleasedByARefusedCloseRequest", true, true}),
                         [](const ::testing::TestParamInfo<LeaveCase>& info) { return std::string(info.param.name); });

TEST_F(StubManaged, NewPicturesAnnouncedInTheMiddleOfAStripAreTransferredWhole) {
  Announce(true, 1);
  std::vector<uint8_t> buffer(20, 0xaa);
  TW_IMAGEMEMXFER xfer{};
  ASSERT_EQ(Strip(buffer, xfer), TWRC_SUCCESS);
  const int16_t id = 2;
  transfer(1, &id);  // the user transfers another picture from the window
  ASSERT_EQ(manager->xferReadyCount, 2);
  ASSERT_EQ(Strip(buffer, xfer), TWRC_SUCCESS);
  EXPECT_EQ(fake->getImageCalls, 2);
  EXPECT_EQ(xfer.YOffset, 0u);
  EXPECT_EQ(xfer.Columns, 4u);
  EXPECT_EQ(buffer[2], 2) << "blue of the first pixel carries the picture id";
}

TEST_F(StubManaged, UserClosingTheWindowWithPicturesPendingResetsTheirCapabilities) {
  Announce(true, 1);
  ASSERT_EQ(ConTypeOf(ICAP_FLASHUSED), TWON_ONEVALUE);
  closeWindow();
  ASSERT_EQ(manager->closeRequestCount, 1);
  EXPECT_EQ(PendingCount(), 0);
  EXPECT_EQ(ConTypeOf(ICAP_FLASHUSED), TWON_ENUMERATION) << "no picture is pending";
}

TEST_F(StubManaged, FailedDisableLeavesThePicturesToTransfer) {
  Announce(true, 1);
  fake->closeResult = 1;
  EXPECT_EQ(Disable(&app), TWRC_FAILURE);
  EXPECT_EQ(Status(&app), TWCC_OPERATIONERROR);
  TW_IMAGEINFO info{};
  EXPECT_EQ(Call(&app, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS) << "still TransferReady";
  EXPECT_EQ(info.ImageWidth, 6);
  TW_HANDLE handle = nullptr;
  ASSERT_EQ(Call(&app, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &handle), TWRC_XFERDONE);
  GlobalFree(static_cast<HGLOBAL>(handle));
  TW_PENDINGXFERS pending{0xffff, 0};
  EXPECT_EQ(Call(&app, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
  EXPECT_EQ(pending.Count, 0);
  fake->closeResult = 0;
  EXPECT_EQ(Disable(&app), TWRC_SUCCESS);
}

class EmptyTransferRecord : public StubManaged, public ::testing::WithParamInterface<int> {};

TEST_P(EmptyTransferRecord, AsksToCloseAndTheWindowClosesThroughTheLibrary) {
  ASSERT_EQ(Enable(&app, true), TWRC_SUCCESS);
  transfer(GetParam(), nullptr);
  EXPECT_EQ(manager->closeRequestCount, 1);
  EXPECT_EQ(manager->xferReadyCount, 0);
  EXPECT_EQ(fake->pictureInfoCalls, 0);
  ASSERT_EQ(Disable(&app), TWRC_SUCCESS);
  EXPECT_EQ(fake->closeCalls, 1) << "closed through TwSrcUIClose";
  EXPECT_EQ(fake->window, nullptr) << "the window does not outlive the session";
}

INSTANTIATE_TEST_SUITE_P(Lifecycle, EmptyTransferRecord, ::testing::Values(0, -1),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == 0 ? std::string("CountZero") : std::string("CountNegative");
                         });

TEST_F(StubManaged, EventWithAnUnreadableMessageIsABadValue) {
  ASSERT_EQ(Enable(&app, true), TWRC_SUCCESS);
  static void* reserved = VirtualAlloc(nullptr, 4096, MEM_RESERVE, PAGE_NOACCESS);
  for (void* message : {static_cast<void*>(nullptr), reserved}) {
    TW_EVENT event{message, 0x55};
    EXPECT_EQ(Call(&app, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event), TWRC_FAILURE) << message;
    EXPECT_EQ(Status(&app), TWCC_BADVALUE) << message;
  }
  EXPECT_EQ(fake->messageCalls, 0);
}

TEST_F(StubManaged, FailedWindowlessEnableGoesBackToOpenForARetry) {
  fake->notUIWindowResult = 1;  // the camera is switched off
  EXPECT_EQ(Enable(&app, false), TWRC_FAILURE);
  EXPECT_EQ(Status(&app), TWCC_SEQERROR);
  EXPECT_EQ(SetCap(&app, CAP_XFERCOUNT, TWON_ONEVALUE, OneValue(TWTY_INT16, 1)), TWRC_SUCCESS) << "Open again";
  fake->notUIWindowResult = 0;  // and switched on
  fake->cameraInfo[0] = 1;
  EXPECT_EQ(Enable(&app, false), TWRC_SUCCESS);
  EXPECT_EQ(manager->xferReadyCount, 1);
}

// What the application sees when the source manager calls it back from inside
// MSG_XFERREADY and it asks for the picture's information there.
struct InsideNotification {
  DSENTRYPROC entry;
  TW_IDENTITY* app;
  TW_UINT16 rc;
  TW_INT32 width;
} g_inside;

void __cdecl AskImageInfo(TW_UINT16 message) {
  if (message != MSG_XFERREADY) return;
  TW_IMAGEINFO info{};
  g_inside.rc = g_inside.entry(g_inside.app, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info);
  g_inside.width = info.ImageWidth;
}

class SynchronousManager : public StubManaged, public ::testing::WithParamInterface<bool> {};

TEST_P(SynchronousManager, TheSourceIsTransferReadyBeforeItNotifies) {
  g_inside = {entry, &app, 0xffff, 0};
  manager->onNotify = AskImageInfo;
  Announce(GetParam(), 2);
  ASSERT_EQ(manager->xferReadyCount, 1);
  EXPECT_EQ(g_inside.rc, TWRC_SUCCESS);
  EXPECT_EQ(g_inside.width, 4);
}

// An application that disables the source as soon as it is asked to close
// it, from inside the source manager's call, and closes it later (or not).
struct InsideCloseRequest {
  DSENTRYPROC entry;
  TW_IDENTITY* app;
  TW_UINT16 disableRc;
} g_closing;

void __cdecl DisableAtOnce(TW_UINT16 message) {
  if (message != MSG_CLOSEDSREQ) return;
  TW_USERINTERFACE ui{0, 0, nullptr};
  g_closing.disableRc = g_closing.entry(g_closing.app, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
}

TEST_P(SynchronousManager, TheApplicationMayDisableInsideTheCloseRequest) {
  g_closing = {entry, &app, 0xffff};
  manager->onNotify = DisableAtOnce;
  fake->closeAfterTransfer = 1;
  Announce(GetParam(), 2);
  TW_HANDLE handle = nullptr;
  ASSERT_EQ(Call(&app, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &handle), TWRC_XFERDONE);
  GlobalFree(static_cast<HGLOBAL>(handle));
  TW_PENDINGXFERS pending{0xffff, 0};
  EXPECT_EQ(Call(&app, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
  EXPECT_EQ(pending.Count, 0);
  ASSERT_EQ(manager->closeRequestCount, 1);
  EXPECT_EQ(g_closing.disableRc, TWRC_SUCCESS) << "the source was Enabled when it asked";
  manager->onNotify = nullptr;
  // The disable stands: the source is Open, not put back to Enabled.
  EXPECT_EQ(SetCap(&app, CAP_XFERCOUNT, TWON_ONEVALUE, OneValue(TWTY_INT16, 1)), TWRC_SUCCESS) << "Open";
  EXPECT_EQ(Disable(&app), TWRC_FAILURE) << "already disabled";
  EXPECT_EQ(Close(&app), TWRC_SUCCESS);
}

INSTANTIATE_TEST_SUITE_P(Lifecycle, SynchronousManager, ::testing::Bool(), WindowName);

}  // namespace
