// The data source through our source manager, with the stand-in acquire
// library playing the user: notifications reach the application's DAT_EVENT,
// and announced pictures arrive by native, memory and file transfer.
#include <cstdio>
#include <fstream>

#include "TestSource.h"

namespace {

class ThroughManager : public ::testing::Test {
 protected:
  void SetUp() override {
    SetEnvironmentVariableA("TAMBER_DSM_SOURCES", FakeDir().c_str());
    fake = LoadFakeFarlow();
    ASSERT_NE(fake, nullptr);
    dsm = LoadLibraryA((std::string(TAMBER_BIN_DIR) + "\\TWAIN_32.DLL").c_str());
    ASSERT_NE(dsm, nullptr);
    entry = reinterpret_cast<DSMENTRYPROC>(reinterpret_cast<void*>(GetProcAddress(dsm, "DSM_Entry")));
    ASSERT_NE(entry, nullptr);
    window = CreateWindowA("STATIC", "app", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    app = MakeApp(0);
    ASSERT_EQ(entry(&app, nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &window), TWRC_SUCCESS);
    std::strcpy(source.ProductName, "ORVANE Tamber Snapway");
    ASSERT_EQ(entry(&app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &source), TWRC_SUCCESS);
    transfer = FakeExport<FakeFarlowTransferFn>("FakeFarlow_Transfer");
    closeWindow = FakeExport<FakeFarlowCloseWindowFn>("FakeFarlow_CloseWindow");
  }
  void TearDown() override {
    TW_USERINTERFACE ui{};
    Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
    entry(&app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source);
    entry(&app, nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &window);
  }

  TW_UINT16 Call(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data) {
    return entry(&app, &source, dg, dat, msg, data);
  }
  TW_UINT16 Status() {
    TW_STATUS status{};
    Call(DG_CONTROL, DAT_STATUS, MSG_GET, &status);
    return status.ConditionCode;
  }
  void AddPicture(int16_t id, int32_t w, int32_t h, int16_t rotation = 0, int16_t result = 0) {
    fake->pictures[fake->pictureCount++] = {id, w, h, rotation, result};
  }
  TW_UINT16 Enable(bool showUI) {
    TW_USERINTERFACE ui{TW_BOOL(showUI), 0, window};
    return Call(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui);
  }
  // Runs the application's message loop until the source sends a notification;
  // returns it (MSG_NULL if none came), counting every one that arrives.
  TW_UINT16 NextNotification() {
    for (int round = 0; round < 50; ++round) {
      MSG msg{};
      if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        msg.hwnd = window;
        msg.message = WM_NULL;
      }
      TW_EVENT event{&msg, MSG_NULL};
      TW_UINT16 rc = Call(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event);
      if (event.TWMessage != MSG_NULL) {
        EXPECT_EQ(rc, TWRC_DSEVENT);
        ++notifications;
        return event.TWMessage;
      }
      if (rc == TWRC_NOTDSEVENT) DispatchMessageA(&msg);
      Sleep(2);
    }
    return MSG_NULL;
  }
  TW_UINT16 EndTransfer(TW_UINT16* count) {
    TW_PENDINGXFERS pending{0xffff, 0};
    TW_UINT16 rc = Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending);
    *count = pending.Count;
    return rc;
  }
  // The handle variable starts with every bit set: the source must write all
  // of it (8 bytes in 64-bit code), or the block is not the one it gave.
  std::vector<uint8_t> NativeTransfer() {
    TW_HANDLE handle = reinterpret_cast<TW_HANDLE>(~uintptr_t(0));
    EXPECT_EQ(Call(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &handle), TWRC_XFERDONE);
    EXPECT_NE(GlobalSize(handle), 0u) << "not a block of global memory: " << handle;
    return TakeBlock(static_cast<HGLOBAL>(handle));
  }

  FakeFarlowState* fake = nullptr;
  HMODULE dsm = nullptr;
  DSMENTRYPROC entry = nullptr;
  HWND window = nullptr;
  TW_IDENTITY app{}, source{};
  FakeFarlowTransferFn transfer = nullptr;
  FakeFarlowCloseWindowFn closeWindow = nullptr;
  int notifications = 0;
};

TEST_F(ThroughManager, UserClosingTheWindowAsksTheApplicationToClose) {
  ASSERT_EQ(Enable(true), TWRC_SUCCESS);
  closeWindow();
  EXPECT_EQ(NextNotification(), MSG_CLOSEDSREQ);
  EXPECT_EQ(fake->closeCalls, 0) << "the window was already gone";
  TW_USERINTERFACE ui{};
  EXPECT_EQ(Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
  EXPECT_EQ(entry(&app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source), TWRC_SUCCESS);
  EXPECT_EQ(fake->closeDriverCalls, 1);
}

TEST_F(ThroughManager, ThreePicturesArriveByNativeTransfer) {
  AddPicture(1, 8, 4);
  AddPicture(2, 6, 3);
  AddPicture(3, 4, 2);
  ASSERT_EQ(Enable(true), TWRC_SUCCESS);
  const int16_t ids[] = {1, 2, 3};
  transfer(3, ids);
  ASSERT_EQ(fake->pictureInfoCalls, 3);
  EXPECT_EQ(fake->pictureInfoIds[0], 1);
  EXPECT_EQ(fake->pictureInfoIds[1], 2);
  EXPECT_EQ(fake->pictureInfoIds[2], 3);
  ASSERT_EQ(NextNotification(), MSG_XFERREADY);
  TW_PENDINGXFERS pending{};
  ASSERT_EQ(Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_GET, &pending), TWRC_SUCCESS);
  EXPECT_EQ(pending.Count, 3);
  for (int i = 0; i < 3; ++i) {
    TW_IMAGEINFO info{};
    ASSERT_EQ(Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS);
    const FakePicture& p = fake->pictures[i];
    EXPECT_EQ(info.ImageWidth, p.width);
    EXPECT_EQ(info.ImageLength, p.height);
    EXPECT_EQ(info.BitsPerPixel, 24);
    EXPECT_EQ(info.XResolution.Whole, 120);
    std::vector<uint8_t> dib = NativeTransfer();
    ASSERT_GE(dib.size(), 40u);
    EXPECT_EQ(int32_t(LoadLe32(dib.data() + 4)), p.width);
    EXPECT_EQ(int32_t(LoadLe32(dib.data() + 8)), p.height);
    EXPECT_EQ(dib[40 + 0], uint8_t(p.id)) << "blue of the bottom-left pixel carries the picture id";
    TW_UINT16 count = 0;
    ASSERT_EQ(EndTransfer(&count), TWRC_SUCCESS);
    EXPECT_EQ(count, 2 - i);
  }
  // Back in Enabled: image operations are out of sequence again.
  TW_IMAGEINFO info{};
  EXPECT_EQ(Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_FAILURE);
  EXPECT_EQ(Status(), TWCC_SEQERROR);
  EXPECT_EQ(NextNotification(), MSG_NULL);
  EXPECT_EQ(notifications, 1) << "MSG_XFERREADY was sent once";
}

TEST_F(ThroughManager, MemoryTransferDeliversTopDownRgbRowsInStrips) {
  AddPicture(9, 6, 5);  // 18 pixel bytes in a 20-byte row
  ASSERT_EQ(Enable(true), TWRC_SUCCESS);
  const int16_t ids[] = {9};
  transfer(1, ids);
  ASSERT_EQ(NextNotification(), MSG_XFERREADY);
  std::vector<uint8_t> buffer(19, 0xaa);
  TW_IMAGEMEMXFER xfer{};
  xfer.Memory = {TWMF_APPOWNS | TWMF_POINTER, uint32_t(buffer.size()), buffer.data()};
  EXPECT_EQ(Call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &xfer), TWRC_FAILURE);
  EXPECT_EQ(Status(), TWCC_BADVALUE);
  EXPECT_EQ(fake->getImageCalls, 0) << "a buffer below one row fetches nothing";

  buffer.assign(2 * 20 + 7, 0xaa);  // two rows a strip
  std::vector<uint32_t> offsets;
  TW_UINT16 rc;
  do {
    std::fill(buffer.begin(), buffer.end(), 0xaa);
    xfer = {};
    xfer.Memory = {TWMF_APPOWNS | TWMF_POINTER, uint32_t(buffer.size()), buffer.data()};
    rc = Call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &xfer);
    ASSERT_TRUE(rc == TWRC_SUCCESS || rc == TWRC_XFERDONE) << rc;
    EXPECT_EQ(xfer.BytesPerRow, 20u);
    EXPECT_EQ(xfer.Columns, 6u);
    offsets.push_back(xfer.YOffset);
    for (uint32_t r = 0; r < xfer.Rows; ++r) {
      const uint8_t* row = buffer.data() + r * 20;
      uint32_t y = xfer.YOffset + r;
      for (int x = 0; x < 6; ++x) {
        EXPECT_EQ(row[3 * x + 0], x) << "red";
        EXPECT_EQ(row[3 * x + 1], y) << "green";
        EXPECT_EQ(row[3 * x + 2], 9) << "blue";
      }
      EXPECT_EQ(row[18], 0xaa) << "fill bytes are left alone";
      EXPECT_EQ(row[19], 0xaa);
    }
  } while (rc == TWRC_SUCCESS);
  EXPECT_EQ(offsets, (std::vector<uint32_t>{0, 2, 4}));
  EXPECT_EQ(xfer.Rows, 1u);
  EXPECT_EQ(xfer.BytesWritten, 20u);
  EXPECT_EQ(fake->getImageCalls, 1);
}

TEST_F(ThroughManager, QuarterTurnExchangesWidthAndHeight) {
  AddPicture(4, 1280, 960, 1);
  ASSERT_EQ(Enable(true), TWRC_SUCCESS);
  const int16_t ids[] = {4};
  transfer(1, ids);
  ASSERT_EQ(NextNotification(), MSG_XFERREADY);
  TW_IMAGEINFO info{};
  ASSERT_EQ(Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS);
  EXPECT_EQ(info.ImageWidth, 960);
  EXPECT_EQ(info.ImageLength, 1280);
  TW_SETUPMEMXFER setup{};
  ASSERT_EQ(Call(DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &setup), TWRC_SUCCESS);
  EXPECT_EQ(setup.MinBufSize, 2880u);
  TW_IMAGELAYOUT layout{};
  ASSERT_EQ(Call(DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, &layout), TWRC_SUCCESS);
  EXPECT_EQ(layout.Frame.Right.Whole, 960);
  EXPECT_EQ(layout.Frame.Bottom.Whole, 1280);
  EXPECT_EQ(layout.DocumentNumber, 1u);
}

TEST_F(ThroughManager, FileTransferWritesTheNativeBitmapAsBmp) {
  AddPicture(5, 6, 3);
  ASSERT_EQ(Enable(true), TWRC_SUCCESS);
  const int16_t ids[] = {5, 5};
  transfer(2, ids);
  ASSERT_EQ(NextNotification(), MSG_XFERREADY);
  std::vector<uint8_t> native = NativeTransfer();
  TW_UINT16 count = 0;
  ASSERT_EQ(EndTransfer(&count), TWRC_SUCCESS);
  ASSERT_EQ(count, 1);
  DeleteFileA("TWAIN.TMP");
  ASSERT_EQ(Call(DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, nullptr), TWRC_XFERDONE);
  std::ifstream in("TWAIN.TMP", std::ios::binary);
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  DeleteFileA("TWAIN.TMP");
  ASSERT_EQ(file.size(), 14 + native.size());
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  EXPECT_EQ(LoadLe32(file.data() + 2), file.size());
  EXPECT_EQ(LoadLe32(file.data() + 10), 54u);
  EXPECT_TRUE(std::equal(native.begin(), native.end(), file.begin() + 14));
}

TEST_F(ThroughManager, CancelledPictureDropsTheRestWithoutACloseRequest) {
  AddPicture(1, 4, 2);
  AddPicture(2, 4, 2, 0, 3);
  AddPicture(3, 4, 2);
  fake->closeAfterTransfer = 1;
  ASSERT_EQ(Enable(true), TWRC_SUCCESS);
  const int16_t ids[] = {1, 2, 3};
  transfer(3, ids);
  ASSERT_EQ(NextNotification(), MSG_XFERREADY);
  NativeTransfer();
  TW_UINT16 count = 0;
  ASSERT_EQ(EndTransfer(&count), TWRC_SUCCESS);
  ASSERT_EQ(count, 2);
  TW_HANDLE handle = nullptr;
  EXPECT_EQ(Call(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &handle), TWRC_CANCEL);
  ASSERT_EQ(EndTransfer(&count), TWRC_SUCCESS);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(NextNotification(), MSG_NULL) << "no MSG_CLOSEDSREQ after a cancel";
  EXPECT_EQ(fake->getImageCalls, 2);
}

TEST_F(ThroughManager, EmptyTransferOrMissingPictureAsksToClose) {
  AddPicture(1, 4, 2);
  ASSERT_EQ(Enable(true), TWRC_SUCCESS);
  transfer(0, nullptr);
  EXPECT_EQ(NextNotification(), MSG_CLOSEDSREQ);
  EXPECT_EQ(fake->pictureInfoCalls, 0);
  const int16_t ids[] = {1, 42};
  transfer(2, ids);
  EXPECT_EQ(NextNotification(), MSG_CLOSEDSREQ) << "a picture without information drops the list";
  TW_PENDINGXFERS pending{};
  ASSERT_EQ(Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_GET, &pending), TWRC_SUCCESS);
  EXPECT_EQ(pending.Count, 0);
}

TEST_F(ThroughManager, WindowlessAcquisitionEndsWithACloseRequest) {
  AddPicture(7, 8, 6);
  fake->cameraInfo[0] = 7;
  fake->closeAfterTransfer = 1;
  ASSERT_EQ(Enable(false), TWRC_SUCCESS);
  EXPECT_EQ(fake->openCalls, 0);
  EXPECT_EQ(fake->notUIWindowCalls, 1);
  ASSERT_EQ(NextNotification(), MSG_XFERREADY);
  std::vector<uint8_t> dib = NativeTransfer();
  EXPECT_EQ(LoadLe32(dib.data() + 4), 8u);
  TW_UINT16 count = 0xffff;
  ASSERT_EQ(EndTransfer(&count), TWRC_SUCCESS);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(NextNotification(), MSG_CLOSEDSREQ);
}

TEST_F(ThroughManager, DisableWhileTransferReadyEndsOpenAndCloseIsRefused) {
  AddPicture(1, 4, 2);
  ASSERT_EQ(Enable(true), TWRC_SUCCESS);
  const int16_t ids[] = {1, 1};
  transfer(2, ids);
  ASSERT_EQ(NextNotification(), MSG_XFERREADY);
  EXPECT_EQ(entry(&app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source), TWRC_FAILURE);
  EXPECT_EQ(Status(), TWCC_SEQERROR);
  TW_USERINTERFACE ui{};
  ASSERT_EQ(Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
  EXPECT_EQ(fake->closeCalls, 1);
  // Open: capabilities can be set again, and nothing is pending.
  HGLOBAL h = Block(OneValue(TWTY_UINT16, 1));
  TW_CAPABILITY cap{ICAP_XFERMECH, TWON_ONEVALUE, h};
  EXPECT_EQ(Call(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &cap), TWRC_SUCCESS);
  GlobalFree(h);
  TW_PENDINGXFERS pending{};
  ASSERT_EQ(Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_GET, &pending), TWRC_SUCCESS);
  EXPECT_EQ(pending.Count, 0);
}

TEST_F(ThroughManager, PendingResetIsRefusedWithTheLibraryBit) {
  AddPicture(1, 4, 2);
  ASSERT_EQ(Enable(true), TWRC_SUCCESS);
  const int16_t ids[] = {1};
  transfer(1, ids);
  ASSERT_EQ(NextNotification(), MSG_XFERREADY);
  TW_PENDINGXFERS pending{};
  EXPECT_EQ(Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending), TWRC_FAILURE);
  EXPECT_EQ(Status(), 0x800B);
  ASSERT_EQ(Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_GET, &pending), TWRC_SUCCESS);
  EXPECT_EQ(pending.Count, 1);
}

}  // namespace

namespace {

using MemoryCountsFn = void(__cdecl*)(LONG*, LONG*, LONG*);

// Our manager and a TWAIN 2 application: the manager announces DF_DSM2, hands
// its entry points, lists and opens the source as a TWAIN 2 one, and the
// source's containers come from the manager's counted memory. A TWAIN 1.x
// application of the same manager sees groups 3 and global memory.
TEST(TwainTwoThroughManager, ApplicationsSeeTheSourceTheirWay) {
  SetEnvironmentVariableA("TAMBER_DSM_SOURCES", FakeDir().c_str());
  ASSERT_NE(LoadFakeFarlow(), nullptr);
  HMODULE dsm = LoadLibraryA((std::string(TAMBER_BIN_DIR) + "\\TWAIN_32.DLL").c_str());
  ASSERT_NE(dsm, nullptr);
  auto entry = reinterpret_cast<DSMENTRYPROC>(reinterpret_cast<void*>(GetProcAddress(dsm, "DSM_Entry")));
  auto counts = reinterpret_cast<MemoryCountsFn>(reinterpret_cast<void*>(GetProcAddress(dsm, "TamberDsm_MemoryCounts")));
  ASSERT_TRUE(entry && counts);
  HWND window = CreateWindowA("STATIC", "app", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  for (bool twain2 : {true, false}) {
    const char* who = twain2 ? "TWAIN 2 application" : "TWAIN 1.x application";
    TW_IDENTITY app = MakeApp(0);
    if (twain2) app.SupportedGroups |= DF_APP2;
    ASSERT_EQ(entry(&app, nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &window), TWRC_SUCCESS) << who;
    EXPECT_EQ((app.SupportedGroups & DF_DSM2) != 0, twain2) << who;
    TW_ENTRYPOINT points{sizeof(TW_ENTRYPOINT)};
    ASSERT_EQ(entry(&app, nullptr, DG_CONTROL, DAT_ENTRYPOINT, MSG_GET, &points), TWRC_SUCCESS) << who;
    ASSERT_TRUE(points.DSM_Entry && points.DSM_MemAllocate && points.DSM_MemFree && points.DSM_MemLock &&
                points.DSM_MemUnlock) << who;
    TW_IDENTITY listed{};
    ASSERT_EQ(entry(&app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, &listed), TWRC_SUCCESS) << who;
    EXPECT_EQ(listed.SupportedGroups, twain2 ? (3u | DF_DS2) : 3u) << who << ": listed as it answers the application";
    TW_IDENTITY source{};
    std::strcpy(source.ProductName, "ORVANE Tamber Snapway");
    ASSERT_EQ(entry(&app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &source), TWRC_SUCCESS) << who;
    LONG allocated = 0, freed = 0, foreign = 0, after = 0;
    counts(&allocated, &freed, &foreign);
    TW_CAPABILITY cap{CAP_SUPPORTEDCAPS, TWON_DONTCARE16, nullptr};
    ASSERT_EQ(entry(&app, &source, DG_CONTROL, DAT_CAPABILITY, MSG_GET, &cap), TWRC_SUCCESS) << who;
    counts(&after, nullptr, nullptr);
    EXPECT_EQ(after - allocated, twain2 ? 1 : 0) << who << ": the container in the manager's memory";
    auto* list = static_cast<uint8_t*>(twain2 ? points.DSM_MemLock(cap.hContainer) : GlobalLock(cap.hContainer));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(LoadLe32(list + 2), twain2 ? 29u : 26u) << who;
    if (twain2) {
      points.DSM_MemUnlock(cap.hContainer);
      points.DSM_MemFree(cap.hContainer);
    } else {
      GlobalUnlock(cap.hContainer);
      GlobalFree(cap.hContainer);
    }
    LONG freedAfter = 0, foreignAfter = 0;
    counts(nullptr, &freedAfter, &foreignAfter);
    EXPECT_EQ(freedAfter - freed, twain2 ? 1 : 0) << who;
    EXPECT_EQ(foreignAfter, foreign) << who;
    EXPECT_EQ(entry(&app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source), TWRC_SUCCESS) << who;
    EXPECT_EQ(entry(&app, nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &window), TWRC_SUCCESS) << who;
  }
  DestroyWindow(window);
}

}  // namespace
