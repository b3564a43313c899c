// The capability templates carried by the source, their loading, and the
// reading and setting of capability values.
#include "Capabilities.h"

#include <cstring>
#include <map>
#include <string>

#include "twain/Twain.h"

namespace glimmet {

using byteorder::LoadLe16;
using byteorder::StoreLe16;
using byteorder::StoreLe32;

namespace {

// Writes template bytes in the stored format.
struct TemplateWriter {
  TemplateBytes bytes;
  TemplateWriter(bool settable, uint16_t conType, uint16_t itemType) {
    U16(settable ? 1 : 0);
    U16(conType);
    U16(itemType);
  }
  TemplateWriter& U16(uint16_t v) {
    bytes.push_back(uint8_t(v));
    bytes.push_back(uint8_t(v >> 8));
    return *this;
  }
  TemplateWriter& U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(v >> (8 * i)));
    return *this;
  }
  TemplateWriter& Fix32(int16_t whole, uint16_t frac) { return U16(uint16_t(whole)).U16(frac); }
  TemplateWriter& Str(const std::string& s, size_t field) {
    size_t at = bytes.size();
    bytes.resize(at + field, 0);
    std::memcpy(bytes.data() + at, s.data(), std::min(s.size(), field - 1));
    return *this;
  }
};

TemplateBytes OneU16(bool settable, uint16_t v) {
  return TemplateWriter(settable, TWON_ONEVALUE, TWTY_UINT16).U16(v).bytes;
}
TemplateBytes OneFix32(int16_t whole) {
  return TemplateWriter(false, TWON_ONEVALUE, TWTY_FIX32).Fix32(whole, 0).bytes;
}
TemplateBytes OneBool(bool value) {
  return TemplateWriter(false, TWON_ONEVALUE, TWTY_BOOL).U16(value ? 1 : 0).bytes;
}
// A TW_FIX32 as the 32-bit little-endian pattern a range holds.
constexpr uint32_t Fix32Pattern(int16_t whole, uint16_t frac) { return uint16_t(whole) | uint32_t(frac) << 16; }
TemplateBytes OneStr(bool settable, uint16_t type, const std::string& s) {
  return TemplateWriter(settable, TWON_ONEVALUE, type).Str(s, ItemSize(type)).bytes;
}
TemplateBytes EnumU16(uint16_t type, std::vector<uint16_t> items, uint32_t current, uint32_t def) {
  TemplateWriter w(true, TWON_ENUMERATION, type);
  w.U32(uint32_t(items.size())).U32(current).U32(def);
  for (uint16_t v : items) w.U16(v);
  return w.bytes;
}
TemplateBytes Range(uint16_t type, uint32_t min, uint32_t max, uint32_t step, uint32_t def,
                    uint32_t current) {
  return TemplateWriter(true, TWON_RANGE, type).U32(min).U32(max).U32(step).U32(def).U32(current).bytes;
}

const std::map<uint16_t, TemplateBytes>& Templates() {
  static const std::map<uint16_t, TemplateBytes> templates = {
      {CAP_XFERCOUNT, Range(TWTY_INT16, uint32_t(-1), 99, 1, uint32_t(-1), uint32_t(-1))},
      {ICAP_COMPRESSION, OneU16(false, TWCP_NONE)},
      {ICAP_PIXELTYPE, EnumU16(TWTY_UINT16, {TWPT_RGB, TWPT_GRAY, TWPT_PALETTE}, 0, 0)},
      {ICAP_UNITS, OneU16(false, TWUN_PIXELS)},
      {ICAP_XFERMECH, EnumU16(TWTY_UINT16, {TWSX_NATIVE, TWSX_FILE, TWSX_MEMORY}, 0, 0)},
      {CAP_AUTHOR, OneStr(true, TWTY_STR128, "Orvane Ltd.")},
      {CAP_CAPTION, OneStr(true, TWTY_STR255, "Orvane Tamber Snapway")},
      {CAP_TIMEDATE, OneStr(false, TWTY_STR32, "")},
      {CAP_INDICATORS, EnumU16(TWTY_BOOL, {1, 0}, 0, 0)},
      {ICAP_AUTOBRIGHT, EnumU16(TWTY_BOOL, {1, 0}, 1, 1)},
      // -2.0 to 2.0 in steps of 2.0, default 0: each bound a TW_FIX32 (Whole, then Frac).
      {ICAP_BRIGHTNESS, Range(TWTY_FIX32, Fix32Pattern(-2, 0), Fix32Pattern(2, 0), Fix32Pattern(2, 0), 0, 0)},
      {ICAP_FLASHUSED, EnumU16(TWTY_BOOL, {1, 0}, 1, 1)},
      {ICAP_IMAGEFILEFORMAT, OneU16(false, TWFF_BMP)},
      {ICAP_PHYSICALWIDTH, OneFix32(1280)},
      {ICAP_PHYSICALHEIGHT, OneFix32(960)},
      {ICAP_XNATIVERESOLUTION, OneFix32(1)},
      {ICAP_YNATIVERESOLUTION, OneFix32(1)},
      {ICAP_XRESOLUTION, OneFix32(1)},
      {ICAP_YRESOLUTION, OneFix32(1)},
      {ICAP_BITORDER, OneU16(false, TWBO_LSBFIRST)},
      {ICAP_PIXELFLAVOR, OneU16(false, TWPF_VANILLA)},
      {ICAP_PLANARCHUNKY, OneU16(false, TWPC_CHUNKY)},
      {ICAP_BITORDERCODES, OneU16(false, 0)},
      {ICAP_PIXELFLAVORCODES, OneU16(false, 1)},
      {ICAP_BITDEPTH, OneU16(false, 24)},
  };
  return templates;
}

// Capabilities only sessions with TWAIN 2 callers carry, read-only. The
// camera's presence is asked at each reading; FALSE stands until then.
const std::map<uint16_t, TemplateBytes>& Twain2Templates() {
  static const std::map<uint16_t, TemplateBytes> templates = {
      {CAP_UICONTROLLABLE, OneBool(true)},
      {CAP_DEVICEONLINE, OneBool(false)},
      // libjpeg's 0 to 100, or TWJQ_LOW, TWJQ_MEDIUM and TWJQ_HIGH (-3 to -1); TWJQ_HIGH at first.
      {ICAP_JPEGQUALITY, Range(TWTY_INT16, uint32_t(TWJQ_LOW), 100, 1, uint32_t(TWJQ_HIGH), uint32_t(TWJQ_HIGH))},
  };
  return templates;
}

// Capabilities whose template differs for a TWAIN 2 caller: it may ask for
// a file transfer in TIFF, JPEG or PNG besides BMP, which stays the default.
const std::map<uint16_t, TemplateBytes>& Twain2Replacements() {
  static const std::map<uint16_t, TemplateBytes> templates = {
      {ICAP_IMAGEFILEFORMAT, EnumU16(TWTY_UINT16, {TWFF_BMP, TWFF_TIFF, TWFF_JFIF, TWFF_PNG}, 0, 0)},
  };
  return templates;
}

}  // namespace

const TemplateBytes* FindTwain2Template(uint16_t id) {
  auto it = Twain2Templates().find(id);
  return it == Twain2Templates().end() ? nullptr : &it->second;
}

const std::vector<uint16_t>& Twain2LoadingOrder() {
  static const std::vector<uint16_t> order = {CAP_UICONTROLLABLE, CAP_DEVICEONLINE, ICAP_JPEGQUALITY};
  return order;
}

const TemplateBytes* FindTwain2Replacement(uint16_t id) {
  auto it = Twain2Replacements().find(id);
  return it == Twain2Replacements().end() ? nullptr : &it->second;
}

const TemplateBytes* FindTemplate(uint16_t id) {
  auto it = Templates().find(id);
  return it == Templates().end() ? nullptr : &it->second;
}

const std::vector<uint16_t>& LoadingOrder() {
  static const std::vector<uint16_t> order = {
      1,    256,  257,  258,  259,  4096, 4097, 4098, 4099, 4100, 4102, 4103, 4104, 4105,
      4106, 4107, 4352, 4353, 4355, 4356, 4357, 4358, 4359, 4360, 4361, 4362, 4364, 4365,
      4366, 4368, 4369, 4370, 4371, 4372, 4374, 4375, 4376, 4377, 4378, 4379, 4380, 4381,
      4382, 4383, 4384, 4385, 4386, 4387, 4388, 4389, 4390, 4391, 4392, 4394, 4395, 4396};
  return order;
}

std::optional<CCapability> ParseTemplate(uint16_t id, const TemplateBytes& t) {
  if (t.size() < 6) return std::nullopt;
  CCapability cap;
  cap.id = id;
  cap.settable = LoadLe16(t.data()) != 0;
  cap.defaultValue.type = LoadLe16(t.data() + 2);
  std::vector<uint8_t> body(t.begin() + 4, t.end());
  uint16_t itemType = LoadLe16(body.data());
  size_t itemSize = ItemSize(itemType);
  if (itemSize == 0) return std::nullopt;
  if (cap.defaultValue.type == TWON_ONEVALUE) {
    // The stored Item holds only its own size; the container's Item is at least 32 bits.
    if (body.size() < 2 + itemSize) return std::nullopt;
    body.resize(2 + itemSize);
    if (itemSize < 4) body.resize(6, 0);
  }
  if (!ValidateContainer(cap.defaultValue.type, body)) return std::nullopt;
  cap.defaultValue.bytes = std::move(body);
  return cap;
}

void CCapabilityList::AddSupportedCaps() {
  // The list names every capability the source answers, itself included, last.
  auto cap = std::make_unique<CCapability>();
  cap->id = CAP_SUPPORTEDCAPS;
  cap->settable = 1;
  cap->defaultValue.type = TWON_ARRAY;
  const size_t count = items_.size() + 1;
  std::vector<uint8_t>& b = cap->defaultValue.bytes;
  b.resize(layout::kArrayItems + 2 * count);
  StoreLe16(b.data(), TWTY_UINT16);
  StoreLe32(b.data() + layout::kArrayNumItems, uint32_t(count));
  for (size_t i = 0; i < items_.size(); ++i) StoreLe16(b.data() + layout::kArrayItems + 2 * i, items_[i]->id);
  StoreLe16(b.data() + layout::kArrayItems + 2 * items_.size(), CAP_SUPPORTEDCAPS);
  items_.push_back(std::move(cap));
}

void CCapabilityList::AddTwain2Capabilities() {
  for (uint16_t id : Twain2LoadingOrder())
    if (auto cap = ParseTemplate(id, *FindTwain2Template(id)))
      items_.push_back(std::make_unique<CCapability>(std::move(*cap)));
}

void CCapabilityList::ExtendForTwain2() {
  if (Find(CAP_UICONTROLLABLE)) return;
  if (!items_.empty() && items_.back()->id == CAP_SUPPORTEDCAPS) items_.pop_back();
  for (auto& item : items_)
    if (const TemplateBytes* bytes = FindTwain2Replacement(item->id))
      if (auto cap = ParseTemplate(item->id, *bytes)) *item = std::move(*cap);
  AddTwain2Capabilities();
  AddSupportedCaps();
}

int32_t CCapabilityList::QuerySupport(const CCapability& cap) {
  // What the handler lets through for this capability: every capability
  // answers the three readings; MSG_SET and MSG_RESET only a settable one.
  int32_t flags = TWQC_GET | TWQC_GETCURRENT | TWQC_GETDEFAULT;
  if (cap.settable) flags |= TWQC_SET | TWQC_RESET;
  return flags;
}

void CCapabilityList::SetCurrentBool(uint16_t id, bool value) {
  CCapability* cap = Find(id);
  if (!cap || cap->defaultValue.ItemType() != TWTY_BOOL) return;
  Item item;
  item.type = TWTY_BOOL;
  item.number = value ? 1 : 0;
  cap->negotiated = std::make_unique<CContainer>(MakeOneValueAs(TWTY_BOOL, item));
}

CCapability* CCapabilityList::Find(uint16_t id) {
  for (auto& cap : items_)
    if (cap->id == id) return cap.get();
  return nullptr;
}

CapAnswer CCapabilityList::Get(const CCapability& cap, uint16_t msg) {
  const CContainer& current = cap.Current();
  const CContainer& chosen = msg == MSG_GETDEFAULT ? cap.defaultValue : current;
  bool positional = msg != MSG_GET &&
                    (current.type == TWON_ENUMERATION || current.type == TWON_RANGE);
  if (positional) {
    Item item;
    if (!CurrentItem(chosen, item)) return {TWON_ONEVALUE, {}};
    CContainer one = MakeOneValue(item);
    return {one.type, std::move(one.bytes)};
  }
  return {chosen.type, chosen.bytes};
}

bool CCapabilityList::Set(CCapability& cap, const CContainer& app) {
  CContainer next;
  if (!NegotiateSet(cap.id, cap.defaultValue, app, next)) return false;
  cap.negotiated = std::make_unique<CContainer>(std::move(next));
  return true;
}

std::optional<Item> CCapabilityList::CurrentValue(uint16_t id) {
  Item item;
  CCapability* cap = Find(id);
  if (!cap || !CurrentItem(cap->Current(), item)) return std::nullopt;
  return item;
}

std::optional<Item> CCapabilityList::DefaultValue(uint16_t id) {
  Item item;
  CCapability* cap = Find(id);
  if (!cap || !CurrentItem(cap->defaultValue, item)) return std::nullopt;
  return item;
}

bool CCapabilityList::SetCurrentNumber(uint16_t id, int64_t value) {
  CCapability* cap = Find(id);
  if (!cap) return false;
  Item item;
  item.type = cap->defaultValue.ItemType();
  item.number = value;
  cap->negotiated = std::make_unique<CContainer>(MakeOneValueAs(item.type, item));
  return true;
}

bool CCapabilityList::ResetToDefault(uint16_t id) {
  CCapability* cap = Find(id);
  if (!cap) return false;
  Reset(*cap);
  return true;
}

}  // namespace glimmet
