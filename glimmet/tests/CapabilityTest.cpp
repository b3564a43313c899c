// Container rules on plain bytes: templates, validation, reading at the
// current position and the acceptance of values.
#include <gtest/gtest.h>

#include <cstring>

#include "capability/Capabilities.h"
#include "twain/Twain.h"

namespace glimmet {
namespace {

std::vector<uint8_t> One(uint16_t type, uint32_t item) {
  std::vector<uint8_t> b(6);
  byteorder::StoreLe16(b.data(), type);
  byteorder::StoreLe32(b.data() + 2, item);
  return b;
}

CContainer C(uint16_t type, std::vector<uint8_t> bytes) { return {type, std::move(bytes)}; }

TEST(Templates, EveryCarriedTemplateParsesAndOthersAreSkipped) {
  CCapabilityList list = CCapabilityList::LoadCapabilities();
  ASSERT_EQ(list.Items().size(), 26u);
  EXPECT_EQ(list.Items().back()->id, CAP_SUPPORTEDCAPS);
  EXPECT_EQ(list.Items().back()->settable, 1u);
  // A template source that has only one capability, and a malformed one.
  TemplateBytes units = {0, 0, 5, 0, 4, 0, 5, 0};
  TemplateBytes broken = {1, 0, 5, 0, 13, 0};
  CCapabilityList small = CCapabilityList::Load([&](uint16_t id) -> const TemplateBytes* {
    return id == ICAP_UNITS ? &units : id == ICAP_XFERMECH ? &broken : nullptr;
  });
  ASSERT_EQ(small.Items().size(), 2u);
  EXPECT_EQ(small.Items()[0]->defaultValue.bytes, One(TWTY_UINT16, 5)) << "Item widened to 32 bits";
  // CAP_SUPPORTEDCAPS lists the one loaded, then itself (4101).
  EXPECT_EQ(small.Items()[1]->defaultValue.bytes, (std::vector<uint8_t>{4, 0, 2, 0, 0, 0, 2, 1, 5, 16}));
}

// -2.0 to 2.0 in steps of 2.0, default 0: each bound a proper TW_FIX32, and
// values set are taken as the numbers they hold.
TEST(Templates, BrightnessIsAFix32RangeFromMinusTwoToTwo) {
  CCapabilityList list = CCapabilityList::LoadCapabilities();
  CCapability& brightness = *list.Find(ICAP_BRIGHTNESS);
  const CContainer& c = brightness.defaultValue;
  ASSERT_EQ(c.type, TWON_RANGE);
  const struct {
    const char* field;
    size_t at;
    int16_t whole;
  } fields[] = {{"min", 2, -2}, {"max", 6, 2}, {"step", 10, 2}, {"default", 14, 0}, {"current", 18, 0}};
  for (const auto& f : fields) {
    EXPECT_EQ(int16_t(byteorder::LoadLe16(c.bytes.data() + f.at)), f.whole) << f.field;
    EXPECT_EQ(byteorder::LoadLe16(c.bytes.data() + f.at + 2), 0) << f.field << " Frac";
  }
  auto fix = [](int16_t whole, uint16_t frac) { return uint32_t(uint16_t(whole)) | uint32_t(frac) << 16; };
  const struct {
    double value;
    uint32_t pattern;
    bool accepted;
  } sets[] = {{-2.0, fix(-2, 0), true},     {0.0, 0, true},          {2.0, fix(2, 0), true},
              {1.0, fix(1, 0), false},      {-1.0, fix(-1, 0), false}, {4.0, fix(4, 0), false},
              {-2.5, fix(-3, 0x8000), false}, {-1.00002, fix(-2, 0xffff), false}};
  for (const auto& v : sets) {
    CContainer out;
    EXPECT_EQ(NegotiateSet(ICAP_BRIGHTNESS, c, C(TWON_ONEVALUE, One(TWTY_FIX32, v.pattern)), out), v.accepted)
        << v.value;
  }
}

// Most refused cases stand next to a valid one that differs in a single point. The array claiming
// 2^31 items guards the size arithmetic: 6 + 2 * 2^31 wraps to 6 in 32 bits, which would pass for
// 8 bytes. In the ranges, 0 to 10 by 2 allows a current value of 6 but not 5.
TEST(Validation, CountsAndIndicesAreCheckedAgainstTheBytes) {
  struct Case {
    const char* what;
    uint16_t conType;
    std::vector<uint8_t> bytes;
    bool valid;
  } cases[] = {
      {"one value", TWON_ONEVALUE, One(TWTY_UINT16, 1), true},
      {"one value of 5 bytes", TWON_ONEVALUE, {4, 0, 1, 0, 0}, false},
      {"one string without its field", TWON_ONEVALUE, One(TWTY_STR32, 0), false},
      {"item type 13", TWON_ONEVALUE, One(13, 0), false},
      {"array of 2", TWON_ARRAY, {4, 0, 2, 0, 0, 0, 1, 0, 2, 0}, true},
      {"array claiming 3", TWON_ARRAY, {4, 0, 3, 0, 0, 0, 1, 0, 2, 0}, false},
      {"array claiming 2^31", TWON_ARRAY, {4, 0, 0, 0, 0, 0x80, 1, 0}, false},
      {"enumeration", TWON_ENUMERATION, {4, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0}, true},
      {"enumeration current at end", TWON_ENUMERATION, {4, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 9, 0}, false},
      {"enumeration default past end", TWON_ENUMERATION, {4, 0, 1, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 9, 0}, false},
      {"range", TWON_RANGE, {4, 0, 0, 0, 0, 0, 10, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, 6, 0, 0, 0}, true},
      {"range step 0", TWON_RANGE, {4, 0, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 6, 0, 0, 0}, false},
      {"range current off step", TWON_RANGE, {4, 0, 0, 0, 0, 0, 10, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0}, false},
      {"range of 21 bytes", TWON_RANGE, std::vector<uint8_t>(21, 0), false},
      {"container type 2", 2, One(TWTY_UINT16, 1), false},
  };
  for (const Case& c : cases) EXPECT_EQ(ValidateContainer(c.conType, c.bytes), c.valid) << c.what;
}

std::vector<uint8_t> RangeBytes(int32_t min, int32_t max, int32_t step, int32_t def, int32_t current) {
  std::vector<uint8_t> b(22);
  byteorder::StoreLe16(b.data(), TWTY_INT32);
  int32_t v[] = {min, max, step, def, current};
  for (int f = 0; f < 5; ++f) byteorder::StoreLe32(b.data() + 2 + 4 * f, uint32_t(v[f]));
  return b;
}

// With 0 to 9 by 3, the value -3 is a whole step away from the minimum, so a remainder test alone
// would let it through; the bounds have to be compared as well.
TEST(Validation, RangeValuesLieWithinTheirOwnBoundsAndGrid) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool valid;
  } cases[] = {
      {"negative bounds", RangeBytes(-4, -2, 2, -4, -2), true},
      {"current above the maximum", RangeBytes(0, 10, 1, 0, 200), false},
      {"current below the minimum", RangeBytes(0, 10, 1, 0, -5), false},
      {"default above the maximum", RangeBytes(0, 10, 1, 11, 0), false},
      {"below the minimum on a grid of 3", RangeBytes(0, 9, 3, 0, -3), false},
      {"minimum above the maximum", RangeBytes(5, 1, 1, 5, 5), false},
  };
  for (const Case& c : cases) EXPECT_EQ(ValidateContainer(TWON_RANGE, c.bytes), c.valid) << c.what;
}

// The capability's own type comes first and the offered one second, and the relation is not
// symmetric: a STR128 capability takes a STR32, but a STR64 one refuses a STR128.
TEST(Compatibility, ItemTypesAcceptedFromTheApplication) {
  EXPECT_TRUE(ItemTypeCompatible(TWTY_INT16, TWTY_UINT32));
  EXPECT_FALSE(ItemTypeCompatible(TWTY_INT16, TWTY_BOOL));
  EXPECT_TRUE(ItemTypeCompatible(TWTY_BOOL, TWTY_INT8));
  EXPECT_FALSE(ItemTypeCompatible(TWTY_FIX32, TWTY_INT32));
  EXPECT_TRUE(ItemTypeCompatible(TWTY_STR128, TWTY_STR32));
  EXPECT_FALSE(ItemTypeCompatible(TWTY_STR64, TWTY_STR128));
  EXPECT_FALSE(ItemTypeCompatible(TWTY_STR255, 13));
}

TEST(Negotiation, RangeAndSingleValueRules) {
  CCapabilityList list = CCapabilityList::LoadCapabilities();
  CCapability& count = *list.Find(CAP_XFERCOUNT);
  EXPECT_TRUE(CCapabilityList::Set(count, C(TWON_ONEVALUE, One(TWTY_INT16, 0xffffffff))));
  EXPECT_EQ(list.CurrentValue(CAP_XFERCOUNT)->number, -1) << "read back at its item size, sign-extended";
  EXPECT_TRUE(CCapabilityList::Set(count, C(TWON_ONEVALUE, One(TWTY_UINT8, 99))));
  EXPECT_EQ(list.CurrentValue(CAP_XFERCOUNT)->number, 99);
  EXPECT_FALSE(CCapabilityList::Set(count, C(TWON_ONEVALUE, One(TWTY_INT16, 100))));
  EXPECT_EQ(list.CurrentValue(CAP_XFERCOUNT)->number, 99) << "refused values change nothing";
  // GETCURRENT of a range answers its current value; GET the whole range.
  CCapabilityList::Reset(count);
  CapAnswer a = CCapabilityList::Get(count, MSG_GETCURRENT);
  EXPECT_EQ(a.conType, TWON_ONEVALUE);
  EXPECT_EQ(int16_t(byteorder::LoadLe16(a.bytes.data() + 2)), -1);
  EXPECT_EQ(CCapabilityList::Get(count, MSG_GET).conType, TWON_RANGE);
}

// The capability id picks the rule, so the same foreign array {3} against the default {1, 2} is
// refused for one id and taken for the other.
TEST(Negotiation, ExtendedCapsOnlyTakeItemsOfTheDefault) {
  CContainer defaults = C(TWON_ARRAY, {4, 0, 2, 0, 0, 0, 1, 0, 2, 0});
  CContainer subset = C(TWON_ARRAY, {4, 0, 1, 0, 0, 0, 2, 0});
  CContainer foreign = C(TWON_ARRAY, {4, 0, 1, 0, 0, 0, 3, 0});
  CContainer out;
  EXPECT_TRUE(NegotiateSet(CAP_EXTENDEDCAPS, defaults, subset, out));
  EXPECT_FALSE(NegotiateSet(CAP_EXTENDEDCAPS, defaults, foreign, out));
  EXPECT_TRUE(NegotiateSet(CAP_SUPPORTEDCAPS, defaults, foreign, out)) << "other arrays take any items";
  EXPECT_EQ(out.bytes, foreign.bytes);
}

// A TWTY_STR32 field has 34 bytes, so at most 33 characters are kept and the last byte ends the
// string. The size is asserted first because strlen depends on that terminator.
TEST(Negotiation, StringCopiesAreBoundedAndTerminated) {
  Item full;
  full.type = TWTY_STR255;
  full.raw.assign(256, 'x');  // no terminator at all
  CContainer c = MakeOneValueAs(TWTY_STR32, full);
  ASSERT_EQ(c.bytes.size(), 2u + 34u);
  EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(c.bytes.data() + 2)), 33u);
}

}  // namespace
}  // namespace glimmet
