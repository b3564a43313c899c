// The source as a TWAIN 2 caller sees it: the manager's entry points and
// memory functions, capability support queries, the camera's presence; and
// that a TWAIN 1.x caller sees none of it.
#include <set>

#include "StubSourceManager.h"
#include "TestSource.h"

namespace {

// A TWAIN 2 manager's side as the test plays it: memory functions that count
// and know their blocks, and a DSM_Entry that takes the source's notifications.
struct CountingManager {
  std::set<TW_HANDLE> live;
  int allocated = 0, freed = 0, foreign = 0, notifications = 0, locks = 0, unlocks = 0;
  TW_UINT16 lastNotification = MSG_NULL;
};
CountingManager g_manager;

TW_HANDLE WINAPI MemAllocate(TW_UINT32 size) {
  HGLOBAL h = GlobalAlloc(GHND, size);
  ++g_manager.allocated;
  g_manager.live.insert(h);
  return h;
}
void WINAPI MemFree(TW_HANDLE h) {
  if (g_manager.live.erase(h)) ++g_manager.freed;
  else ++g_manager.foreign;
  GlobalFree(h);
}
TW_MEMREF WINAPI MemLock(TW_HANDLE h) {
  ++g_manager.locks;
  return GlobalLock(h);
}
void WINAPI MemUnlock(TW_HANDLE h) {
  ++g_manager.unlocks;
  GlobalUnlock(h);
}
TW_UINT16 WINAPI ManagerEntry(TW_IDENTITY*, TW_IDENTITY*, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF) {
  if (dg != DG_CONTROL || dat != DAT_NULL) return TWRC_FAILURE;
  ++g_manager.notifications;
  g_manager.lastNotification = msg;
  return TWRC_SUCCESS;
}

TW_ENTRYPOINT EntryPoints() { return {sizeof(TW_ENTRYPOINT), ManagerEntry, MemAllocate, MemFree, MemLock, MemUnlock}; }

class Twain2Source : public DirectSource {
 protected:
  void SetUp() override {
    g_manager = CountingManager{};
    // Loaded first, the stand-in is the TWAIN_32.DLL the source would find by name.
    HMODULE dsm = LoadLibraryA((std::string(TAMBER_STUB_DSM_DIR) + "\\TWAIN_32.DLL").c_str());
    ASSERT_NE(dsm, nullptr);
    auto state = reinterpret_cast<StubManagerStateFn>(reinterpret_cast<void*>(GetProcAddress(dsm, "StubManager_State")));
    ASSERT_NE(state, nullptr);
    stub = state();
    *stub = StubManagerState{};
    DirectSource::SetUp();
    fake->pictures[0] = {1, 6, 5, 0, 0};
    fake->pictureCount = 1;
  }
  TW_UINT16 SetEntryPoints(TW_IDENTITY* app, TW_ENTRYPOINT points) {
    return Call(app, DG_CONTROL, DAT_ENTRYPOINT, MSG_SET, &points);
  }
  // A capability read through the counting manager's memory; the block is freed there.
  TW_UINT16 GetManaged(TW_IDENTITY* app, TW_UINT16 msg, TW_UINT16 id, std::vector<uint8_t>* bytes) {
    TW_CAPABILITY cap{id, TWON_DONTCARE16, nullptr};
    TW_UINT16 rc = Call(app, DG_CONTROL, DAT_CAPABILITY, msg, &cap);
    if (cap.hContainer) {
      EXPECT_EQ(g_manager.live.count(cap.hContainer), 1u) << "capability " << id << " in the manager's memory";
      auto* p = static_cast<uint8_t*>(MemLock(cap.hContainer));
      if (bytes) bytes->assign(p, p + GlobalSize(cap.hContainer));
      MemUnlock(cap.hContainer);
      MemFree(cap.hContainer);
    }
    return rc;
  }

  // The list, its block freed through the counting manager when `managed`.
  std::vector<uint16_t> SupportedCaps(TW_IDENTITY* app, bool managed = false) {
    std::vector<uint8_t> b;
    std::vector<uint16_t> ids;
    TW_UINT16 rc = managed ? GetManaged(app, MSG_GET, CAP_SUPPORTEDCAPS, &b) : GetCap(app, MSG_GET, CAP_SUPPORTEDCAPS, nullptr, &b);
    if (rc != TWRC_SUCCESS || b.size() < 6) return ids;
    for (uint32_t i = 0; i < LoadLe32(b.data() + 2) && 6 + 2 * i + 2 <= b.size(); ++i) ids.push_back(LoadLe16(b.data() + 6 + 2 * i));
    return ids;
  }

  StubManagerState* stub = nullptr;
};

const std::vector<uint16_t> kTwain2Caps = {1,    256,  257,  258,  259,  4096, 4097, 4100, 4107, 4352,
                                           4353, 4359, 4364, 4369, 4370, 4374, 4375, 4376, 4377, 4380,
                                           4383, 4384, 4390, 4391, 4395, 4110, 4111, 4435, 4101};

// A TWAIN 2 manager hands its entry points before the opening (as the released
// one does) or once the source is open: either way every handle the
// application receives comes from its memory and the notification goes to its
// DSM_Entry, not to TWAIN_32.DLL's.
TEST_F(Twain2Source, EntryPointsBeforeOrAfterOpeningCarryTheWholeSession) {
  for (bool before : {true, false}) {
    const char* when = before ? "entry points before MSG_OPENDS" : "entry points after MSG_OPENDS";
    g_manager = CountingManager{};
    *stub = StubManagerState{};
    TW_IDENTITY app = MakeApp(5);  // a 1.x identity: the manager's entry points decide
    if (before) ASSERT_EQ(SetEntryPoints(&app, EntryPoints()), TWRC_SUCCESS);
    ASSERT_EQ(Open(&app), TWRC_SUCCESS) << when;
    if (!before) ASSERT_EQ(SetEntryPoints(&app, EntryPoints()), TWRC_SUCCESS);
    TW_IDENTITY self{};
    ASSERT_EQ(Call(&app, DG_CONTROL, DAT_IDENTITY, MSG_GET, &self), TWRC_SUCCESS) << when;
    EXPECT_EQ(self.SupportedGroups, 3u | DF_DS2) << when;
    EXPECT_EQ(SupportedCaps(&app, true), kTwain2Caps) << when;
    EXPECT_EQ(g_manager.allocated, 1) << "CAP_SUPPORTEDCAPS's container" << when;
    // A container the application sets lives in the manager's memory too.
    TW_HANDLE h = MemAllocate(6);
    std::vector<uint8_t> one = OneValue(TWTY_UINT16, TWSX_MEMORY);
    std::memcpy(MemLock(h), one.data(), one.size());
    MemUnlock(h);
    TW_CAPABILITY cap{ICAP_XFERMECH, TWON_ONEVALUE, h};
    EXPECT_EQ(Call(&app, DG_CONTROL, DAT_CAPABILITY, MSG_SET, &cap), TWRC_SUCCESS) << when;
    MemFree(h);
    std::vector<uint8_t> current;
    ASSERT_EQ(GetManaged(&app, MSG_GETCURRENT, ICAP_XFERMECH, &current), TWRC_SUCCESS) << when;
    EXPECT_EQ(LoadLe16(current.data() + 2), TWSX_MEMORY) << when;

    fake->cameraInfo[0] = 1;
    ASSERT_EQ(Enable(&app, false), TWRC_SUCCESS) << when;
    EXPECT_EQ(g_manager.notifications, 1) << when;
    EXPECT_EQ(g_manager.lastNotification, MSG_XFERREADY) << when;
    EXPECT_EQ(stub->xferReadyCount, 0) << "TWAIN_32.DLL is not asked" << when;
    TW_HANDLE dib = nullptr;
    ASSERT_EQ(Call(&app, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &dib), TWRC_XFERDONE) << when;
    ASSERT_EQ(g_manager.live.count(dib), 1u) << "the bitmap is the manager's block" << when;
    auto* p = static_cast<uint8_t*>(MemLock(dib));
    EXPECT_EQ(LoadLe32(p + 4), 6u) << when;
    EXPECT_EQ(p[40], 1) << "blue of the bottom-left pixel carries the picture id" << when;
    MemUnlock(dib);
    MemFree(dib);
    TW_PENDINGXFERS pending{};
    ASSERT_EQ(Call(&app, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS) << when;
    EXPECT_EQ(SetEntryPoints(&app, EntryPoints()), TWRC_FAILURE) << "not while enabled" << when;
    EXPECT_EQ(Status(&app), TWCC_SEQERROR) << when;
    ASSERT_EQ(Disable(&app), TWRC_SUCCESS) << when;
    ASSERT_EQ(Close(&app), TWRC_SUCCESS) << when;
    EXPECT_EQ(g_manager.allocated, 4) << "SUPPORTEDCAPS, the set value, XFERMECH, the bitmap" << when;
    EXPECT_EQ(g_manager.freed, 4) << when;
    EXPECT_EQ(g_manager.foreign, 0) << when;
    EXPECT_TRUE(g_manager.live.empty()) << when;
  }
}

// A TWAIN 2 application may hand a handle for the strips (TWMF_HANDLE): the
// source locks it through the manager for each strip and unlocks it again.
TEST_F(Twain2Source, MemoryTransferIntoAHandleGoesThroughTheManager) {
  TW_IDENTITY app = MakeApp(5);
  app.SupportedGroups |= DF_APP2;
  ASSERT_EQ(SetEntryPoints(&app, EntryPoints()), TWRC_SUCCESS);
  ASSERT_EQ(Open(&app), TWRC_SUCCESS);
  fake->cameraInfo[0] = 1;
  ASSERT_EQ(Enable(&app, false), TWRC_SUCCESS);
  const TW_HANDLE strip = MemAllocate(2 * 20);  // two 20-byte rows of the 6 x 5 picture
  const int locksBefore = g_manager.locks;
  std::vector<uint32_t> offsets;
  TW_UINT16 rc;
  do {
    TW_IMAGEMEMXFER xfer{};
    xfer.Memory = {TWMF_APPOWNS | TWMF_HANDLE, 2 * 20, strip};
    rc = Call(&app, DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &xfer);
    ASSERT_TRUE(rc == TWRC_SUCCESS || rc == TWRC_XFERDONE) << rc;
    offsets.push_back(xfer.YOffset);
    auto* rows = static_cast<uint8_t*>(GlobalLock(strip));
    for (uint32_t r = 0; r < xfer.Rows; ++r)
      for (int x = 0; x < 6; ++x) {
        EXPECT_EQ(rows[r * 20 + 3 * x], x) << "red";
        EXPECT_EQ(rows[r * 20 + 3 * x + 1], xfer.YOffset + r) << "green";
      }
    GlobalUnlock(strip);
  } while (rc == TWRC_SUCCESS);
  EXPECT_EQ(offsets, (std::vector<uint32_t>{0, 2, 4}));
  EXPECT_EQ(g_manager.locks - locksBefore, 3) << "one lock a strip";
  EXPECT_EQ(g_manager.locks, g_manager.unlocks);
  MemFree(strip);
}

TEST_F(Twain2Source, MalformedEntryPointsAreRefused) {
  TW_IDENTITY app = MakeApp(5);
  TW_ENTRYPOINT shortSize = EntryPoints(), noFree = EntryPoints();
  shortSize.Size = sizeof(TW_ENTRYPOINT) - 4;
  noFree.DSM_MemFree = nullptr;
  for (TW_ENTRYPOINT points : {shortSize, noFree}) {
    EXPECT_EQ(SetEntryPoints(&app, points), TWRC_FAILURE);
    EXPECT_EQ(Call(&app, DG_CONTROL, DAT_ENTRYPOINT, MSG_SET, nullptr), TWRC_FAILURE);
  }
  // Nothing was taken: the session that follows is a 1.x one.
  ASSERT_EQ(Open(&app), TWRC_SUCCESS);
  EXPECT_EQ(Status(&app), TWCC_SUCCESS);
  EXPECT_EQ(SupportedCaps(&app).size(), 26u);
}

// MSG_QUERYSUPPORT answers, for every listed capability, exactly the messages
// that then succeed: the three readings, and MSG_SET (with the capability's
// own current value) and MSG_RESET only where it says so.
TEST_F(Twain2Source, QuerySupportTellsWhatEachCapabilityAnswers) {
  TW_IDENTITY app = MakeApp(5);
  app.SupportedGroups |= DF_APP2;
  ASSERT_EQ(Open(&app), TWRC_SUCCESS);
  const std::vector<uint16_t> ids = SupportedCaps(&app);
  ASSERT_EQ(ids, kTwain2Caps);
  int settable = 0;
  for (uint16_t id : ids) {
    TW_UINT16 type = 0;
    std::vector<uint8_t> b;
    ASSERT_EQ(GetCap(&app, MSG_QUERYSUPPORT, id, &type, &b), TWRC_SUCCESS) << id;
    ASSERT_EQ(type, TWON_ONEVALUE) << id;
    ASSERT_EQ(b.size(), 6u) << id;
    EXPECT_EQ(LoadLe16(b.data()), TWTY_INT32) << id;
    const int32_t flags = int32_t(LoadLe32(b.data() + 2));
    for (auto [msg, flag] : {std::pair{MSG_GET, TWQC_GET}, {MSG_GETCURRENT, TWQC_GETCURRENT}, {MSG_GETDEFAULT, TWQC_GETDEFAULT}})
      EXPECT_EQ(GetCap(&app, msg, id, nullptr, nullptr) == TWRC_SUCCESS, (flags & flag) != 0) << id << " msg " << msg;
    std::vector<uint8_t> current;
    TW_UINT16 currentType = 0;
    ASSERT_EQ(GetCap(&app, MSG_GETCURRENT, id, &currentType, &current), TWRC_SUCCESS) << id;
    EXPECT_EQ(SetCap(&app, id, currentType, current) == TWRC_SUCCESS, (flags & TWQC_SET) != 0) << id << " MSG_SET";
    TW_CAPABILITY cap{id, TWON_DONTCARE16, nullptr};
    EXPECT_EQ(Call(&app, DG_CONTROL, DAT_CAPABILITY, MSG_RESET, &cap) == TWRC_SUCCESS, (flags & TWQC_RESET) != 0)
        << id << " MSG_RESET";
    settable += (flags & TWQC_SET) != 0;
  }
  EXPECT_EQ(settable, 12) << "XFERCOUNT, PIXELTYPE, XFERMECH, AUTHOR, CAPTION, INDICATORS, AUTOBRIGHT, BRIGHTNESS, "
                             "FLASHUSED, IMAGEFILEFORMAT, JPEGQUALITY, SUPPORTEDCAPS";
  EXPECT_EQ(GetCap(&app, MSG_QUERYSUPPORT, ICAP_CONTRAST, nullptr, nullptr), TWRC_FAILURE);
  EXPECT_EQ(Status(&app), TWCC_BADCAP);
}

// MSG_RESETALL brings every negotiated capability back to its default, in
// Open only, and only for a TWAIN 2 caller.
TEST_F(Twain2Source, ResetAllBringsEveryCapabilityBack) {
  for (TW_UINT32 flags : {DF_APP2, TW_UINT32(0)}) {
    TW_IDENTITY app = MakeApp(5);
    app.SupportedGroups |= flags;
    ASSERT_EQ(Open(&app), TWRC_SUCCESS);
    ASSERT_EQ(SetCap(&app, ICAP_XFERMECH, TWON_ONEVALUE, OneValue(TWTY_UINT16, TWSX_FILE)), TWRC_SUCCESS);
    ASSERT_EQ(SetCap(&app, CAP_XFERCOUNT, TWON_ONEVALUE, OneValue(TWTY_INT16, 3)), TWRC_SUCCESS);
    TW_CAPABILITY all{TWON_DONTCARE16, TWON_DONTCARE16, nullptr};
    TW_UINT16 rc = Call(&app, DG_CONTROL, DAT_CAPABILITY, MSG_RESETALL, &all);
    const TW_UINT16 cc = Status(&app);
    std::vector<uint8_t> mech, count;
    ASSERT_EQ(GetCap(&app, MSG_GETCURRENT, ICAP_XFERMECH, nullptr, &mech), TWRC_SUCCESS);
    ASSERT_EQ(GetCap(&app, MSG_GETCURRENT, CAP_XFERCOUNT, nullptr, &count), TWRC_SUCCESS);
    if (flags) {
      EXPECT_EQ(rc, TWRC_SUCCESS);
      EXPECT_EQ(mech, OneValue(TWTY_UINT16, TWSX_NATIVE));
      EXPECT_EQ(count, OneValue(TWTY_INT16, 0xffff)) << "-1 at its own item size";
      fake->cameraInfo[0] = 1;
      ASSERT_EQ(Enable(&app, false), TWRC_SUCCESS);
      EXPECT_EQ(Call(&app, DG_CONTROL, DAT_CAPABILITY, MSG_RESETALL, &all), TWRC_FAILURE) << "not while enabled";
      EXPECT_EQ(Status(&app), TWCC_SEQERROR);
      TW_PENDINGXFERS pending{};
      Call(&app, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending);
      ASSERT_EQ(Disable(&app), TWRC_SUCCESS);
    } else {
      EXPECT_EQ(rc, TWRC_FAILURE) << "a 1.x caller";
      EXPECT_EQ(cc, TWCC_BADVALUE);
      EXPECT_EQ(mech, OneValue(TWTY_UINT16, TWSX_FILE)) << "nothing reset";
    }
    ASSERT_EQ(Close(&app), TWRC_SUCCESS);
  }
}

// The camera's presence is asked at each reading; a window-less enable that
// fails with the camera silent tells a TWAIN 2 caller to check it. A 1.x
// caller sees neither the capabilities nor the condition code.
TEST_F(Twain2Source, DeviceOnlineFollowsTheCamera) {
  const struct {
    const char* caller;
    TW_UINT32 flags;
  } callers[] = {{"TWAIN 2", DF_APP2}, {"TWAIN 1.x", 0}};
  for (const auto& c : callers) {
    TW_IDENTITY app = MakeApp(5);
    app.SupportedGroups |= c.flags;
    ASSERT_EQ(Open(&app), TWRC_SUCCESS) << c.caller;
    const bool twain2 = c.flags != 0;
    std::vector<uint8_t> b;
    for (int16_t online : {1, 0, 1}) {
      fake->cameraOnline = online;
      for (TW_UINT16 msg : {MSG_GET, MSG_GETCURRENT, MSG_GETDEFAULT}) {
        TW_UINT16 rc = GetCap(&app, msg, CAP_DEVICEONLINE, nullptr, &b);
        ASSERT_EQ(rc, twain2 ? TWRC_SUCCESS : TWRC_FAILURE) << c.caller;
        if (twain2) EXPECT_EQ(b, OneValue(TWTY_BOOL, uint32_t(online))) << "online " << online << " msg " << msg;
      }
    }
    EXPECT_EQ(GetCap(&app, MSG_GET, CAP_UICONTROLLABLE, nullptr, &b), twain2 ? TWRC_SUCCESS : TWRC_FAILURE);
    if (twain2) EXPECT_EQ(b, OneValue(TWTY_BOOL, 1));
    EXPECT_EQ(GetCap(&app, MSG_QUERYSUPPORT, CAP_XFERCOUNT, nullptr, nullptr), twain2 ? TWRC_SUCCESS : TWRC_FAILURE);
    if (!twain2) EXPECT_EQ(Status(&app), TWCC_BADVALUE);

    fake->notUIWindowResult = 1;  // the camera does not answer the window-less fetch
    for (int16_t online : {0, 1}) {
      fake->cameraOnline = online;
      EXPECT_EQ(Enable(&app, false), TWRC_FAILURE);
      EXPECT_EQ(Status(&app), twain2 && !online ? TWCC_CHECKDEVICEONLINE : TWCC_SEQERROR) << c.caller << " online " << online;
    }
    fake->notUIWindowResult = 0;
    ASSERT_EQ(Close(&app), TWRC_SUCCESS);
  }
}

}  // namespace
