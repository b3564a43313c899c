// The data source called directly through DS_Entry: identity, routing, the
// state machine, pointer checks and capability negotiation.
#include <cctype>

#include "TestSource.h"

namespace {

// An address that is reserved but not committed: any access would fault.
void* Unreadable() {
  // Reserved once and never released, so the address cannot be handed out to another allocation
  // and become readable later in the run.
  static void* p = VirtualAlloc(nullptr, 4096, MEM_RESERVE, PAGE_NOACCESS);
  return p;
}

// A TWAIN 1.x caller sees groups 3; a TWAIN 2 one (or a null origin, as a
// TWAIN 2 manager sends while it lists sources) DF_DS2 besides.
TEST_F(DirectSource, FreshModuleReportsItsIdentity) {
  TW_IDENTITY v1 = MakeApp(0), app2 = MakeApp(0), dsm2 = MakeApp(0);
  app2.SupportedGroups |= DF_APP2;
  dsm2.SupportedGroups |= DF_DSM2;
  const struct {
    const char* caller;
    TW_IDENTITY* origin;
    TW_UINT32 groups;
  } cases[] = {{"1.x application", &v1, 3u},
               {"null origin", nullptr, 3u | DF_DS2},
               {"DF_APP2 application", &app2, 3u | DF_DS2},
               {"DF_DSM2 manager", &dsm2, 3u | DF_DS2}};
  for (const auto& c : cases) {
    TW_IDENTITY id;
    std::memset(&id, 0xcc, sizeof id);
    ASSERT_EQ(Call(c.origin, DG_CONTROL, DAT_IDENTITY, MSG_GET, &id), TWRC_SUCCESS) << c.caller;
    EXPECT_EQ(id.Id, 0u) << c.caller;
    EXPECT_EQ(id.Version.MajorNum, 1) << c.caller;
    EXPECT_EQ(id.Version.MinorNum, 0) << c.caller;
    EXPECT_STREQ(id.Version.Info, "Version 1.0.3 July 07th, 1997") << c.caller;
    EXPECT_EQ(id.ProtocolMajor, 1) << c.caller;
    EXPECT_EQ(id.ProtocolMinor, 6) << c.caller;
    EXPECT_EQ(id.SupportedGroups, c.groups) << c.caller;
    EXPECT_STREQ(id.Manufacturer, "Orvane") << c.caller;
    EXPECT_STREQ(id.ProductFamily, "TWAIN32") << c.caller;
    EXPECT_STREQ(id.ProductName, "ORVANE Tamber Snapway") << c.caller;
  }
}

TEST_F(DirectSource, WithoutApplicationOnlyIdentityIsServed) {
  TW_IDENTITY app = MakeApp(5);
  TW_STATUS status{};
  EXPECT_EQ(Call(&app, DG_CONTROL, DAT_STATUS, MSG_GET, &status), TWRC_FAILURE);
  // Preset to 0 so the check after the call shows that a refused request writes nothing into the
  // caller's data.
  TW_UINT32 group = 0;
  EXPECT_EQ(Call(&app, DG_CONTROL, DAT_XFERGROUP, MSG_GET, &group), TWRC_FAILURE);
  EXPECT_EQ(group, 0u);
  ASSERT_EQ(Open(&app), TWRC_SUCCESS);
  EXPECT_EQ(Status(&app), TWCC_SUCCESS);
  // The opening replaced the identity with the source manager's copy.
  TW_IDENTITY self{};
  ASSERT_EQ(Call(&app, DG_CONTROL, DAT_IDENTITY, MSG_GET, &self), TWRC_SUCCESS);
  EXPECT_EQ(self.Id, 77u);
}

// The refused second open does not disturb the first one: app stays connected and can still ask
// for its status.
TEST_F(DirectSource, OpeningTwiceIsASequenceError) {
  TW_IDENTITY app = MakeApp(5);
  ASSERT_EQ(Open(&app), TWRC_SUCCESS);
  EXPECT_EQ(Open(&app), TWRC_FAILURE);
  EXPECT_EQ(Status(&app), TWCC_SEQERROR);
  EXPECT_EQ(Status(&app), TWCC_SUCCESS) << "DAT_STATUS clears the recorded code";
}

// A refused application gets its own answer, TWCC_MAXCONNECTIONS, while the code recorded for the
// connected one stays pending. The two must not share storage, or a stranger's open would
// overwrite an error that the first application has yet to read.
TEST_F(DirectSource, SecondApplicationIsRefusedAndToldWhy) {
  TW_IDENTITY first = MakeApp(5), second = MakeApp(6), third = MakeApp(7);
  ASSERT_EQ(Open(&first), TWRC_SUCCESS);
  TW_CAPABILITY bad{0x7777, TWON_DONTCARE16, nullptr};
  ASSERT_EQ(Call(&first, DG_CONTROL, DAT_CAPABILITY, MSG_GET, &bad), TWRC_FAILURE);
  ASSERT_EQ(Status(&first), TWCC_BADCAP);
  // Repeats the failing call because the status read just above cleared its code. This second
  // TWCC_BADCAP is the one that must outlast the calls of the other two applications.
  ASSERT_EQ(Call(&first, DG_CONTROL, DAT_CAPABILITY, MSG_GET, &bad), TWRC_FAILURE);

  EXPECT_EQ(Open(&second), TWRC_FAILURE);
  TW_STATUS status{};
  // Uses Call instead of the Status helper so that the return code is checked along with the
  // condition code.
  EXPECT_EQ(Call(&second, DG_CONTROL, DAT_STATUS, MSG_GET, &status), TWRC_SUCCESS);
  EXPECT_EQ(status.ConditionCode, TWCC_MAXCONNECTIONS);
  TW_IDENTITY id{};
  EXPECT_EQ(Call(&second, DG_CONTROL, DAT_IDENTITY, MSG_GET, &id), TWRC_SUCCESS);
  EXPECT_STREQ(id.ProductName, "ORVANE Tamber Snapway");
  TW_UINT32 group = 0;
  EXPECT_EQ(Call(&second, DG_CONTROL, DAT_XFERGROUP, MSG_GET, &group), TWRC_FAILURE);
  // An application that never asked to open gets nothing, not even its status.
  EXPECT_EQ(Call(&third, DG_CONTROL, DAT_STATUS, MSG_GET, &status), TWRC_FAILURE);

  EXPECT_EQ(Status(&first), TWCC_BADCAP) << "the refusals did not touch the recorded code";
}

// One operation and the answer it must give in one state. The text in what also becomes the test's
// name, so its letters and digits alone must differ from those of the other rows.
struct TripletCase {
  const char* what;
  bool enable;  // run it while Enabled (with the acquire window) instead of Open
  TW_UINT32 dg;
  TW_UINT16 dat, msg;
  TW_UINT16 rc, cc;
};

class Triplets : public DirectSource, public ::testing::WithParamInterface<TripletCase> {};

// Brings a fresh connection to the wanted state, sends the single triplet, then compares the
// return code and the recorded condition code.
TEST_P(Triplets, AnswerInState) {
  const TripletCase& c = GetParam();
  TW_IDENTITY app = MakeApp(5);
  ASSERT_EQ(Open(&app), TWRC_SUCCESS);
  if (c.enable) {
    ASSERT_EQ(Enable(&app, true), TWRC_SUCCESS);
  }
  // A zeroed, aligned block stands in for whichever structure the triplet expects, so a refusal
  // comes from the triplet or the state and not from a bad pointer.
  alignas(8) uint8_t data[2048] = {};
  MSG msg{};
  // The zeroed block would give the event a null message pointer, so a real one is copied in. The
  // structure keeps the address of msg, which therefore has to live until after the call.
  if (c.dat == DAT_EVENT) {
    TW_EVENT event{&msg, 0x1234};
    std::memcpy(data, &event, sizeof event);
  }
  EXPECT_EQ(Call(&app, c.dg, c.dat, c.msg, data), c.rc) << c.what;
  EXPECT_EQ(Status(&app), c.cc) << c.what;
  // Only here does the block hold a TW_EVENT. An event the source did not take must still come
  // back with its message field set to MSG_NULL.
  if (c.dat == DAT_EVENT && c.rc == TWRC_NOTDSEVENT) {
    EXPECT_EQ(reinterpret_cast<TW_EVENT*>(data)->TWMessage, MSG_NULL);
  }
}

// Several rows send one triplet in a state where it does not belong, and the state does not always
// decide the code. Setting the grey response gives TWCC_BADPROTOCOL while Open but TWCC_SEQERROR
// while Enabled, whereas JPEG compression stays TWCC_BADPROTOCOL even while Enabled. Setting the
// layout is the one row that answers TWRC_CHECKSTATUS, and it still records a condition code.
INSTANTIATE_TEST_SUITE_P(
    DispatchTable, Triplets,
    ::testing::Values(
        TripletCase{"event while Open", false, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, TWRC_FAILURE, TWCC_SEQERROR},
        TripletCase{"event while Enabled", true, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, TWRC_NOTDSEVENT, 0},
        TripletCase{"grey response set while Open", false, DG_IMAGE, DAT_GRAYRESPONSE, MSG_SET, TWRC_FAILURE, TWCC_BADPROTOCOL},
        TripletCase{"grey response set while Enabled", true, DG_IMAGE, DAT_GRAYRESPONSE, MSG_SET, TWRC_FAILURE, TWCC_SEQERROR},
        TripletCase{"grey response get", false, DG_IMAGE, DAT_GRAYRESPONSE, MSG_GET, TWRC_FAILURE, TWCC_BADVALUE},
        TripletCase{"CIE colour", false, DG_IMAGE, DAT_CIECOLOR, MSG_GET, TWRC_FAILURE, TWCC_BADPROTOCOL},
        TripletCase{"JPEG compression", true, DG_IMAGE, DAT_JPEGCOMPRESSION, MSG_GET, TWRC_FAILURE, TWCC_BADPROTOCOL},
        TripletCase{"query support", false, DG_CONTROL, DAT_CAPABILITY, MSG_QUERYSUPPORT, TWRC_FAILURE, TWCC_BADVALUE},
        TripletCase{"capability set while Enabled", true, DG_CONTROL, DAT_CAPABILITY, MSG_SET, TWRC_FAILURE, TWCC_SEQERROR},
        TripletCase{"DAT_PARENT", false, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, TWRC_FAILURE, TWCC_BADVALUE},
        TripletCase{"foreign data group", false, 4, DAT_IDENTITY, MSG_GET, TWRC_FAILURE, TWCC_BADVALUE},
        TripletCase{"image info before a transfer", true, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, TWRC_FAILURE, TWCC_SEQERROR},
        TripletCase{"end of transfer while Open", false, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, TWRC_FAILURE, TWCC_SEQERROR},
        TripletCase{"pending transfers", false, DG_CONTROL, DAT_PENDINGXFERS, MSG_GET, TWRC_SUCCESS, 0},
        TripletCase{"disable while Open", false, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, TWRC_FAILURE, TWCC_SEQERROR},
        TripletCase{"enable while Enabled", true, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, TWRC_FAILURE, TWCC_SEQERROR},
        TripletCase{"layout set", false, DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, TWRC_CHECKSTATUS, TWCC_LOWMEMORY},
        TripletCase{"palette set", false, DG_IMAGE, DAT_PALETTE8, MSG_SET, TWRC_FAILURE, TWCC_BADPROTOCOL},
        TripletCase{"palette get", true, DG_IMAGE, DAT_PALETTE8, MSG_GET, TWRC_FAILURE, TWCC_SEQERROR},
        TripletCase{"file setup reset while Enabled", true, DG_CONTROL, DAT_SETUPFILEXFER, MSG_RESET, TWRC_FAILURE, TWCC_SEQERROR},
        TripletCase{"open again while Enabled", true, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, TWRC_FAILURE, TWCC_SEQERROR}),
    [](const ::testing::TestParamInfo<TripletCase>& info) {
      std::string name;
      // GoogleTest needs unique names without spaces or punctuation, so "event while Open" becomes
      // "eventwhileOpen". The cast matters because isalnum is undefined for negative char values.
      for (const char* p = info.param.what; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
      return name;
    });

TEST_F(DirectSource, TransferGroupAndSetups) {
  TW_IDENTITY app = MakeApp(5);
  ASSERT_EQ(Open(&app), TWRC_SUCCESS);
  TW_UINT32 group = 0;
  ASSERT_EQ(Call(&app, DG_CONTROL, DAT_XFERGROUP, MSG_GET, &group), TWRC_SUCCESS);
  EXPECT_EQ(group, DG_IMAGE);
  TW_SETUPMEMXFER mem{};
  ASSERT_EQ(Call(&app, DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &mem), TWRC_SUCCESS);
  EXPECT_EQ(mem.MinBufSize, 3840u);
  EXPECT_EQ(mem.MaxBufSize, 3686400u);
  // The preferred size is the maximum, so an application that follows the advice allocates the
  // largest buffer.
  EXPECT_EQ(mem.Preferred, 3686400u);

  TW_SETUPFILEXFER file{};
  std::strcpy(file.FileName, "C:\\out.tif");
  file.Format = TWFF_TIFF;
  // The name is fine, so the refusal is due to the TIFF format. The read that follows must still
  // show the defaults, which proves that the name was not stored on its own.
  EXPECT_EQ(Call(&app, DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &file), TWRC_FAILURE);
  EXPECT_EQ(Status(&app), TWCC_BADVALUE);
  TW_SETUPFILEXFER got{};
  ASSERT_EQ(Call(&app, DG_CONTROL, DAT_SETUPFILEXFER, MSG_GET, &got), TWRC_SUCCESS);
  EXPECT_STREQ(got.FileName, "TWAIN.TMP");
  EXPECT_EQ(got.Format, TWFF_BMP);
  std::strcpy(file.FileName, "C:\\out.bmp");
  file.Format = TWFF_BMP;
  ASSERT_EQ(Call(&app, DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &file), TWRC_SUCCESS);
  ASSERT_EQ(Call(&app, DG_CONTROL, DAT_SETUPFILEXFER, MSG_GET, &got), TWRC_SUCCESS);
  EXPECT_STREQ(got.FileName, "C:\\out.bmp");
  ASSERT_EQ(Call(&app, DG_CONTROL, DAT_SETUPFILEXFER, MSG_RESET, &got), TWRC_SUCCESS);
  // Reads the setup again after the reset, so the check covers what the source has stored and not
  // just what the reset wrote into got.
  ASSERT_EQ(Call(&app, DG_CONTROL, DAT_SETUPFILEXFER, MSG_GET, &got), TWRC_SUCCESS);
  EXPECT_STREQ(got.FileName, "TWAIN.TMP");
  // A name without a terminator inside its 256 bytes is refused.
  std::memset(file.FileName, 'a', sizeof file.FileName);
  // Format is still TWFF_BMP from the accepted set above, which leaves the unterminated name as
  // the only reason to refuse.
  EXPECT_EQ(Call(&app, DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &file), TWRC_FAILURE);
  EXPECT_EQ(Status(&app), TWCC_BADVALUE);
}

// Each bad pointer must lead to a failure code and not to an access violation, and the connection
// must stay usable afterwards.
TEST_F(DirectSource, BadApplicationPointersNeverCrash) {
  TW_IDENTITY app = MakeApp(5);
  ASSERT_EQ(Open(&app), TWRC_SUCCESS);
  void* bad = Unreadable();
  // The origin is part of the case because the first two rows make it the bad pointer; the others
  // vary only the data.
  struct Case {
    const char* what;
    TW_IDENTITY* origin;
    TW_UINT32 dg;
    TW_UINT16 dat, msg;
    void* data;
    TW_UINT16 cc;
  } cases[] = {
      {"unreadable origin", static_cast<TW_IDENTITY*>(bad), DG_CONTROL, DAT_XFERGROUP, MSG_GET, nullptr, TWCC_BADVALUE},
      {"null origin", nullptr, DG_CONTROL, DAT_XFERGROUP, MSG_GET, nullptr, TWCC_BADVALUE},
      {"status into null", &app, DG_CONTROL, DAT_STATUS, MSG_GET, nullptr, TWCC_BUMMER},
      {"identity into unreadable", &app, DG_CONTROL, DAT_IDENTITY, MSG_GET, bad, TWCC_BADVALUE},
      {"capability null", &app, DG_CONTROL, DAT_CAPABILITY, MSG_GET, nullptr, TWCC_BADVALUE},
      {"capability unreadable", &app, DG_CONTROL, DAT_CAPABILITY, MSG_SET, bad, TWCC_BADVALUE},
      {"user interface null", &app, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, nullptr, TWCC_BADVALUE},
      {"transfer group null", &app, DG_CONTROL, DAT_XFERGROUP, MSG_GET, nullptr, TWCC_BADVALUE},
      {"memory setup unreadable", &app, DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, bad, TWCC_BADVALUE},
      {"file setup null", &app, DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, nullptr, TWCC_BADVALUE},
      {"layout null", &app, DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, nullptr, TWCC_BADVALUE},
      {"pending null", &app, DG_CONTROL, DAT_PENDINGXFERS, MSG_GET, nullptr, TWCC_BADVALUE},
  };
  // The status is always read through the valid identity, so even a call with an unusable origin
  // must record its code for the connected application. Reading it also clears it, which keeps one
  // case from leaking into the next.
  for (const Case& c : cases) {
    EXPECT_EQ(Call(c.origin, c.dg, c.dat, c.msg, c.data), TWRC_FAILURE) << c.what;
    EXPECT_EQ(Status(&app), c.cc) << c.what;
  }
  // A status that cannot be written records TWCC_BUMMER; the application reads it next.
  EXPECT_EQ(Call(&app, DG_CONTROL, DAT_STATUS, MSG_GET, bad), TWRC_FAILURE);
  EXPECT_EQ(Status(&app), TWCC_BUMMER);
}

TEST_F(DirectSource, EnableOpensTheWindowAndCloseShutsItFirst) {
  TW_IDENTITY app = MakeApp(5);
  ASSERT_EQ(Open(&app), TWRC_SUCCESS);
  // This has to happen before enabling, because a capability set while Enabled is a sequence
  // error.
  ASSERT_EQ(SetCap(&app, CAP_XFERCOUNT, TWON_ONEVALUE, OneValue(TWTY_INT16, 5)), TWRC_SUCCESS);
  // The second field, ModalUI, starts at 7 so that the FALSE checked below can only come from the
  // source.
  TW_USERINTERFACE ui{TRUE, 7, nullptr};
  ASSERT_EQ(Call(&app, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_SUCCESS);
  EXPECT_EQ(ui.ModalUI, FALSE);
  EXPECT_EQ(fake->openCalls, 1);
  EXPECT_EQ(fake->maxCount, 5) << "the acquire window is offered CAP_XFERCOUNT pictures";
  // The acquire window sees the application's messages.
  MSG msg{};
  // The message field starts at 0x55 for the same reason: MSG_NULL afterwards shows that the
  // source wrote it even for an event the window took.
  TW_EVENT event{&msg, 0x55};
  fake->takeMessages = true;
  EXPECT_EQ(Call(&app, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event), TWRC_DSEVENT);
  EXPECT_EQ(event.TWMessage, MSG_NULL);

  // No disable comes first. The close has to do that itself, and the counters show that both the
  // window and the camera driver were shut.
  ASSERT_EQ(Close(&app), TWRC_SUCCESS);
  EXPECT_EQ(fake->closeCalls, 1) << "closing while enabled closes the window first";
  EXPECT_EQ(fake->closeDriverCalls, 1) << "releasing the connection closes the camera driver";
  // Closed: the source is free again, with its templates reloaded.
  ASSERT_EQ(Open(&app), TWRC_SUCCESS);
  TW_UINT16 type = 0;
  std::vector<uint8_t> b;
  ASSERT_EQ(GetCap(&app, MSG_GET, CAP_XFERCOUNT, &type, &b), TWRC_SUCCESS);
  // A range again, not the single value 5 set before the close.
  EXPECT_EQ(type, TWON_RANGE);
}

// A failed transition must leave the state where it was: a failed enable stays Open and a failed
// disable stays Enabled. The test follows both and then recovers from each.
TEST_F(DirectSource, WindowThatCannotOpenOrCloseIsAnOperationError) {
  TW_IDENTITY app = MakeApp(5);
  ASSERT_EQ(Open(&app), TWRC_SUCCESS);
  fake->openFails = true;
  EXPECT_EQ(Enable(&app, true), TWRC_FAILURE);
  EXPECT_EQ(Status(&app), TWCC_OPERATIONERROR);
  // Still Open: capabilities can be set.
  EXPECT_EQ(SetCap(&app, ICAP_XFERMECH, TWON_ONEVALUE, OneValue(TWTY_UINT16, 2)), TWRC_SUCCESS);
  fake->openFails = false;
  ASSERT_EQ(Enable(&app, true), TWRC_SUCCESS);
  // A non-zero result makes the fake window refuse to close, which keeps the source Enabled.
  fake->closeResult = 1;
  EXPECT_EQ(Disable(&app), TWRC_FAILURE);
  EXPECT_EQ(Status(&app), TWCC_OPERATIONERROR);
  EXPECT_EQ(Close(&app), TWRC_FAILURE) << "still Enabled: the close runs the failing disable";
  fake->closeResult = 0;
  // Works only because the earlier failures kept the source Enabled; from Open, a disable would be
  // a sequence error.
  EXPECT_EQ(Disable(&app), TWRC_SUCCESS);
  EXPECT_EQ(Close(&app), TWRC_SUCCESS);
}

// The application neither disables nor closes here, so the module has to clean up by itself while
// it is being unloaded.
TEST_F(DirectSource, UnloadingWhileEnabledClosesTheWindowAndTheDriver) {
  TW_IDENTITY app = MakeApp(5);
  ASSERT_EQ(Open(&app), TWRC_SUCCESS);
  ASSERT_EQ(Enable(&app, true), TWRC_SUCCESS);
  FreeLibrary(module);
  // The handle is no longer valid after FreeLibrary; clearing it keeps it from being used or freed
  // again.
  module = nullptr;
  // The counters are read after the unload, so the fake must not live in memory that belongs to
  // the module.
  EXPECT_EQ(fake->closeCalls, 1);
  EXPECT_EQ(fake->closeDriverCalls, 1);
}

TEST_F(DirectSource, WindowlessEnableWithoutPicturesIsASequenceError) {
  TW_IDENTITY app = MakeApp(5);
  ASSERT_EQ(Open(&app), TWRC_SUCCESS);
  // Stands for a windowless run that ends up with no pictures to hand over.
  fake->notUIWindowResult = 1;
  EXPECT_EQ(Enable(&app, false), TWRC_FAILURE);
  EXPECT_EQ(Status(&app), TWCC_SEQERROR);
  // Shows that the windowless path was really entered, so the sequence error comes from its result
  // and not from an earlier check.
  EXPECT_EQ(fake->notUIWindowCalls, 1);
  // Back in Open: there is nothing to disable.
  EXPECT_EQ(Disable(&app), TWRC_FAILURE);
  EXPECT_EQ(Status(&app), TWCC_SEQERROR);
}

}  // namespace
