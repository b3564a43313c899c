// Capability negotiation through DS_Entry: what an application reads, sets
// and resets, and the containers it hands over in global memory.
#include "TestSource.h"

namespace {

// Tests here start with the source already opened by app, since DAT_CAPABILITY calls are refused
// until an application has connected.
class Negotiation : public DirectSource {
 protected:
  void SetUp() override {
    DirectSource::SetUp();
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no capability call runs
    // against a source that did not open.
    ASSERT_EQ(Open(&app), TWRC_SUCCESS);
  }
  // MSG_SET with the given container; returns the condition code (0 on success).
  TW_UINT16 SetCC(TW_UINT16 id, TW_UINT16 conType, const std::vector<uint8_t>& bytes) {
    // The status has to be read once and straight after the set, because DAT_STATUS clears the
    // recorded code and a later call could replace it.
    TW_UINT16 rc = SetCap(&app, id, conType, bytes);
    TW_UINT16 cc = Status(&app);
    // Checks both directions: a success that leaves a code behind and a failure without one each
    // fail the test. EXPECT is needed here because the ASSERT macros return without a value.
    EXPECT_EQ(rc == TWRC_SUCCESS, cc == 0);
    return cc;
  }
  // A member, so that SetUp and the test body pass the address of the same identity.
  TW_IDENTITY app = MakeApp(5);
};

std::vector<uint8_t> Enumeration(uint16_t type, std::vector<uint16_t> items, uint32_t current, uint32_t def) {
  std::vector<uint8_t> b(14 + 2 * items.size());
  byteorder::StoreLe16(b.data(), type);
  byteorder::StoreLe32(b.data() + 2, uint32_t(items.size()));
  byteorder::StoreLe32(b.data() + 6, current);
  byteorder::StoreLe32(b.data() + 10, def);
  for (size_t i = 0; i < items.size(); ++i) byteorder::StoreLe16(b.data() + 14 + 2 * i, items[i]);
  return b;
}

std::vector<uint8_t> Range(uint16_t type, int32_t min, int32_t max, int32_t step, int32_t def, int32_t cur) {
  std::vector<uint8_t> b(22);
  byteorder::StoreLe16(b.data(), type);
  int32_t v[] = {min, max, step, def, cur};
  for (int f = 0; f < 5; ++f) byteorder::StoreLe32(b.data() + 2 + 4 * f, uint32_t(v[f]));
  return b;
}

TEST_F(Negotiation, SupportedCapsListsEveryCapabilityInLoadingOrder) {
  TW_UINT16 type = 0;
  std::vector<uint8_t> b;
  ASSERT_EQ(GetCap(&app, MSG_GET, CAP_SUPPORTEDCAPS, &type, &b), TWRC_SUCCESS);
  EXPECT_EQ(type, TWON_ARRAY);
  ASSERT_GE(b.size(), 6u);
  EXPECT_EQ(LoadLe16(b.data()), TWTY_UINT16);
  // The 25 carried by templates in loading order, then CAP_SUPPORTEDCAPS itself.
  const uint16_t expected[] = {1,    256,  257,  258,  259,  4096, 4097, 4100, 4107, 4352, 4353, 4359, 4364,
                               4369, 4370, 4374, 4375, 4376, 4377, 4380, 4383, 4384, 4390, 4391, 4395, 4101};
  ASSERT_EQ(LoadLe32(b.data() + 2), std::size(expected));
  ASSERT_GE(b.size(), 6 + 2 * std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(LoadLe16(b.data() + 6 + 2 * i), expected[i]) << i;
  // Every listed capability answers MSG_GET.
  for (uint16_t id : expected) EXPECT_EQ(GetCap(&app, MSG_GET, id, nullptr, nullptr), TWRC_SUCCESS) << id;
}

TEST_F(Negotiation, EnumerationReadsWholeOrAtItsPosition) {
  TW_UINT16 type = 0;
  std::vector<uint8_t> b;
  ASSERT_EQ(GetCap(&app, MSG_GET, ICAP_PIXELTYPE, &type, &b), TWRC_SUCCESS);
  EXPECT_EQ(type, TWON_ENUMERATION);
  EXPECT_EQ(b, Enumeration(TWTY_UINT16, {TWPT_RGB, TWPT_GRAY, TWPT_PALETTE}, 0, 0));
  // Both messages shrink the enumeration to the one item its index points at: index 0 of {RGB,
  // GRAY, PALETTE} gives TWPT_RGB.
  for (TW_UINT16 msg : {MSG_GETCURRENT, MSG_GETDEFAULT}) {
    ASSERT_EQ(GetCap(&app, msg, ICAP_PIXELTYPE, &type, &b), TWRC_SUCCESS);
    EXPECT_EQ(type, TWON_ONEVALUE);
    EXPECT_EQ(b, OneValue(TWTY_UINT16, TWPT_RGB)) << msg;
  }
}

// A set replaces only the current container and leaves the default one alone, so afterwards the
// two can answer with different container types.
TEST_F(Negotiation, SingleValueReplacesAnEnumeration) {
  EXPECT_EQ(SetCC(ICAP_XFERMECH, TWON_ONEVALUE, OneValue(TWTY_UINT16, TWSX_MEMORY)), 0);
  TW_UINT16 type = 0;
  std::vector<uint8_t> b;
  ASSERT_EQ(GetCap(&app, MSG_GETCURRENT, ICAP_XFERMECH, &type, &b), TWRC_SUCCESS);
  EXPECT_EQ(type, TWON_ONEVALUE);
  EXPECT_EQ(b, OneValue(TWTY_UINT16, TWSX_MEMORY));
  // The current container is no longer an enumeration: the default comes whole.
  ASSERT_EQ(GetCap(&app, MSG_GETDEFAULT, ICAP_XFERMECH, &type, &b), TWRC_SUCCESS);
  EXPECT_EQ(type, TWON_ENUMERATION);
  EXPECT_EQ(b, Enumeration(TWTY_UINT16, {0, 1, 2}, 0, 0));
  // The default enumeration holds 0, 1 and 2, so 3 is the first value outside it.
  EXPECT_EQ(SetCC(ICAP_XFERMECH, TWON_ONEVALUE, OneValue(TWTY_UINT16, 3)), TWCC_BADVALUE);
  ASSERT_EQ(GetCap(&app, MSG_GETCURRENT, ICAP_XFERMECH, &type, &b), TWRC_SUCCESS);
  EXPECT_EQ(b, OneValue(TWTY_UINT16, TWSX_MEMORY)) << "a refused value leaves the current one";
  // A reset brings the enumeration back.
  TW_CAPABILITY cap{ICAP_XFERMECH, TWON_DONTCARE16, nullptr};
  // The application hands over no container here; the capability's id is enough for a reset.
  ASSERT_EQ(Call(&app, DG_CONTROL, DAT_CAPABILITY, MSG_RESET, &cap), TWRC_SUCCESS);
  ASSERT_EQ(GetCap(&app, MSG_GET, ICAP_XFERMECH, &type, &b), TWRC_SUCCESS);
  EXPECT_EQ(type, TWON_ENUMERATION);
}

// One MSG_SET and the condition code it must leave, where 0 means the value was accepted.
struct SetCase {
  const char* what;
  TW_UINT16 id, conType;
  std::vector<uint8_t> bytes;
  TW_UINT16 cc;
};

TEST_F(Negotiation, SetAcceptsAndRefusesValues) {
  // The cases share one connection, and accepted values stay set for the next case. Still, -1 is
  // accepted right after 1, because values are checked against the template (-1 to 99, step 1) and
  // not against the last value. In a TWTY_FIX32 item the low half is the whole part, so 2 means
  // 2.0. The huge array count is 2^31 - 1: 6 + 2 * count would wrap to 4 in 32 bits and seem to
  // fit the 8 bytes given.
  const SetCase cases[] = {
      {"transfer count 1", CAP_XFERCOUNT, TWON_ONEVALUE, OneValue(TWTY_INT16, 1), 0},
      {"transfer count -1 as 32 bits", CAP_XFERCOUNT, TWON_ONEVALUE, OneValue(TWTY_INT16, 0xffffffff), 0},
      {"transfer count 100", CAP_XFERCOUNT, TWON_ONEVALUE, OneValue(TWTY_INT16, 100), TWCC_BADVALUE},
      {"transfer count -2", CAP_XFERCOUNT, TWON_ONEVALUE, OneValue(TWTY_INT32, uint32_t(-2)), TWCC_BADVALUE},
      {"transfer count narrower range", CAP_XFERCOUNT, TWON_RANGE, Range(TWTY_INT16, 0, 50, 1, 0, 10), 0},
      {"transfer count wider range", CAP_XFERCOUNT, TWON_RANGE, Range(TWTY_INT16, -1, 100, 1, 0, 10), TWCC_BADVALUE},
      {"range with step 0", CAP_XFERCOUNT, TWON_RANGE, Range(TWTY_INT16, 0, 50, 0, 0, 0), TWCC_BADVALUE},
      {"range off its step", CAP_XFERCOUNT, TWON_RANGE, Range(TWTY_INT16, 0, 50, 2, 1, 0), TWCC_BADVALUE},
      {"indicators FALSE", CAP_INDICATORS, TWON_ONEVALUE, OneValue(TWTY_BOOL, 0), 0},
      {"indicators from an INT32", CAP_INDICATORS, TWON_ONEVALUE, OneValue(TWTY_INT32, 1), 0},
      {"indicators 2", CAP_INDICATORS, TWON_ONEVALUE, OneValue(TWTY_BOOL, 2), TWCC_BADVALUE},
      {"pixel type enumeration subset", ICAP_PIXELTYPE, TWON_ENUMERATION, Enumeration(TWTY_UINT16, {1, 2}, 1, 0), 0},
      {"pixel type foreign item", ICAP_PIXELTYPE, TWON_ENUMERATION, Enumeration(TWTY_UINT16, {0, 2}, 0, 0), TWCC_BADVALUE},
      {"pixel type too many items", ICAP_PIXELTYPE, TWON_ENUMERATION, Enumeration(TWTY_UINT16, {1, 2, 3, 2}, 0, 0), TWCC_BADVALUE},
      {"enumeration index at its end", ICAP_PIXELTYPE, TWON_ENUMERATION, Enumeration(TWTY_UINT16, {1, 2}, 2, 0), TWCC_BADVALUE},
      {"enumeration index past its end", ICAP_PIXELTYPE, TWON_ENUMERATION, Enumeration(TWTY_UINT16, {1, 2}, 9, 0), TWCC_BADVALUE},
      {"pixel type as a FIX32", ICAP_PIXELTYPE, TWON_ONEVALUE, OneValue(TWTY_FIX32, 2), TWCC_BADVALUE},
      {"units are read-only", ICAP_UNITS, TWON_ONEVALUE, OneValue(TWTY_UINT16, 5), TWCC_BADVALUE},
      {"item type 13", ICAP_XFERMECH, TWON_ONEVALUE, OneValue(13, 0), TWCC_BADVALUE},
      {"container type 7", ICAP_XFERMECH, 7, OneValue(TWTY_UINT16, 0), TWCC_BADVALUE},
      {"single value too short", ICAP_XFERMECH, TWON_ONEVALUE, {4, 0, 0, 0}, TWCC_BADVALUE},
      {"enumeration shorter than its count", ICAP_XFERMECH, TWON_ENUMERATION,
       [] { auto b = Enumeration(TWTY_UINT16, {0, 1, 2}, 0, 0); b.resize(16); return b; }(), TWCC_BADVALUE},
      {"array with a huge count", CAP_SUPPORTEDCAPS, TWON_ARRAY, {4, 0, 0xff, 0xff, 0xff, 0x7f, 1, 0}, TWCC_BADVALUE},
      {"brightness 2.0", ICAP_BRIGHTNESS, TWON_ONEVALUE, OneValue(TWTY_FIX32, 2), 0},
      {"brightness 1.0", ICAP_BRIGHTNESS, TWON_ONEVALUE, OneValue(TWTY_FIX32, 1), TWCC_BADVALUE},
      {"unknown capability", ICAP_CONTRAST, TWON_ONEVALUE, OneValue(TWTY_UINT16, 0), TWCC_BADCAP},
  };
  for (const SetCase& c : cases) EXPECT_EQ(SetCC(c.id, c.conType, c.bytes), c.cc) << c.what;

  TW_CAPABILITY cap{ICAP_UNITS, TWON_DONTCARE16, nullptr};
  EXPECT_EQ(Call(&app, DG_CONTROL, DAT_CAPABILITY, MSG_RESET, &cap), TWRC_FAILURE);
  EXPECT_EQ(Status(&app), TWCC_BADVALUE) << "a read-only capability cannot be reset either";
  EXPECT_EQ(GetCap(&app, MSG_GET, ICAP_CONTRAST, nullptr, nullptr), TWRC_FAILURE);
  EXPECT_EQ(Status(&app), TWCC_BADCAP);
  TW_CAPABILITY garbage{ICAP_XFERMECH, TWON_ONEVALUE, reinterpret_cast<TW_HANDLE>(0x1234)};
  EXPECT_EQ(Call(&app, DG_CONTROL, DAT_CAPABILITY, MSG_SET, &garbage), TWRC_FAILURE);
  EXPECT_EQ(Status(&app), TWCC_BADVALUE) << "a handle that cannot be locked";
}

// The bounds 0 to 10 fit the template, so the current value alone causes the refusal. Enabling
// afterwards shows the effect from outside, since the source passes its transfer count on to the
// window.
TEST_F(Negotiation, RangeWithItsCurrentValueOutsideItsBoundsChangesNothing) {
  for (int32_t current : {200, -5})
    EXPECT_EQ(SetCC(CAP_XFERCOUNT, TWON_RANGE, Range(TWTY_INT16, 0, 10, 1, 0, current)), TWCC_BADVALUE) << current;
  ASSERT_EQ(Enable(&app, true), TWRC_SUCCESS);
  EXPECT_EQ(fake->maxCount, -1) << "the acquire window is offered the template's count";
}

TEST_F(Negotiation, StringsAreCopiedIntoTheCapabilitysOwnType) {
  std::vector<uint8_t> str32(2 + 34, 0);
  str32[0] = TWTY_STR32;
  std::memcpy(str32.data() + 2, "Somebody", 8);
  EXPECT_EQ(SetCC(CAP_AUTHOR, TWON_ONEVALUE, str32), 0);
  TW_UINT16 type = 0;
  std::vector<uint8_t> b;
  ASSERT_EQ(GetCap(&app, MSG_GET, CAP_AUTHOR, &type, &b), TWRC_SUCCESS);
  ASSERT_EQ(b.size(), 2u + 130u);
  EXPECT_EQ(LoadLe16(b.data()), TWTY_STR128);
  EXPECT_STREQ(reinterpret_cast<char*>(b.data() + 2), "Somebody");
  EXPECT_TRUE(std::all_of(b.begin() + 2 + 8, b.end(), [](uint8_t c) { return c == 0; }));
  // A longer string type than the capability's is refused.
  std::vector<uint8_t> str255(2 + 256, 'x');
  str255[0] = TWTY_STR255, str255[1] = 0;
  EXPECT_EQ(SetCC(CAP_AUTHOR, TWON_ONEVALUE, str255), TWCC_BADVALUE);
}

// Covers an enumeration and a range. MSG_GET returns the whole current container, so a surviving
// single value would show up as a different set of bytes.
TEST_F(Negotiation, ValuesDoNotSurviveAClose) {
  ASSERT_EQ(SetCC(ICAP_XFERMECH, TWON_ONEVALUE, OneValue(TWTY_UINT16, TWSX_FILE)), 0);
  ASSERT_EQ(SetCC(CAP_XFERCOUNT, TWON_ONEVALUE, OneValue(TWTY_INT16, 3)), 0);
  ASSERT_EQ(Close(&app), TWRC_SUCCESS);
  ASSERT_EQ(Open(&app), TWRC_SUCCESS);
  TW_UINT16 type = 0;
  std::vector<uint8_t> b;
  ASSERT_EQ(GetCap(&app, MSG_GET, ICAP_XFERMECH, &type, &b), TWRC_SUCCESS);
  EXPECT_EQ(b, Enumeration(TWTY_UINT16, {0, 1, 2}, 0, 0));
  ASSERT_EQ(GetCap(&app, MSG_GET, CAP_XFERCOUNT, &type, &b), TWRC_SUCCESS);
  EXPECT_EQ(b, Range(TWTY_INT16, -1, 99, 1, -1, -1));
}

}  // namespace
