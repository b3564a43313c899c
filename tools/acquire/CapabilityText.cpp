// Capability names and the text form of containers.
#include "CapabilityText.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/ByteOrder.h"
#include "twain/Twain.h"

namespace twacquire {

namespace {

struct Named {
  uint16_t id;
  const char* name;
};

const Named kCapabilities[] = {
    {CAP_XFERCOUNT, "CAP_XFERCOUNT"},
    {ICAP_COMPRESSION, "ICAP_COMPRESSION"},
    {ICAP_PIXELTYPE, "ICAP_PIXELTYPE"},
    {ICAP_UNITS, "ICAP_UNITS"},
    {ICAP_XFERMECH, "ICAP_XFERMECH"},
    {CAP_AUTHOR, "CAP_AUTHOR"},
    {CAP_CAPTION, "CAP_CAPTION"},
    {CAP_FEEDERENABLED, "CAP_FEEDERENABLED"},
    {CAP_FEEDERLOADED, "CAP_FEEDERLOADED"},
    {CAP_TIMEDATE, "CAP_TIMEDATE"},
    {CAP_SUPPORTEDCAPS, "CAP_SUPPORTEDCAPS"},
    {CAP_EXTENDEDCAPS, "CAP_EXTENDEDCAPS"},
    {CAP_INDICATORS, "CAP_INDICATORS"},
    {CAP_UICONTROLLABLE, "CAP_UICONTROLLABLE"},
    {CAP_DEVICEONLINE, "CAP_DEVICEONLINE"},
    {ICAP_AUTOBRIGHT, "ICAP_AUTOBRIGHT"},
    {ICAP_BRIGHTNESS, "ICAP_BRIGHTNESS"},
    {ICAP_CONTRAST, "ICAP_CONTRAST"},
    {ICAP_EXPOSURETIME, "ICAP_EXPOSURETIME"},
    {ICAP_FLASHUSED, "ICAP_FLASHUSED"},
    {ICAP_GAMMA, "ICAP_GAMMA"},
    {ICAP_IMAGEFILEFORMAT, "ICAP_IMAGEFILEFORMAT"},
    {ICAP_JPEGQUALITY, "ICAP_JPEGQUALITY"},
    {ICAP_PHYSICALWIDTH, "ICAP_PHYSICALWIDTH"},
    {ICAP_PHYSICALHEIGHT, "ICAP_PHYSICALHEIGHT"},
    {ICAP_XNATIVERESOLUTION, "ICAP_XNATIVERESOLUTION"},
    {ICAP_YNATIVERESOLUTION, "ICAP_YNATIVERESOLUTION"},
    {ICAP_XRESOLUTION, "ICAP_XRESOLUTION"},
    {ICAP_YRESOLUTION, "ICAP_YRESOLUTION"},
    {ICAP_BITORDER, "ICAP_BITORDER"},
    {ICAP_PIXELFLAVOR, "ICAP_PIXELFLAVOR"},
    {ICAP_PLANARCHUNKY, "ICAP_PLANARCHUNKY"},
    {ICAP_BITORDERCODES, "ICAP_BITORDERCODES"},
    {ICAP_PIXELFLAVORCODES, "ICAP_PIXELFLAVORCODES"},
    {ICAP_BITDEPTH, "ICAP_BITDEPTH"},
};

const char* const kItemTypes[] = {"INT8",   "INT16", "INT32", "UINT8", "UINT16", "UINT32", "BOOL",
                                  "FIX32", "FRAME", "STR32", "STR64", "STR128", "STR255"};

size_t ItemSize(uint16_t t) {
  static const size_t sizes[] = {1, 2, 4, 1, 2, 4, 2, 4, 16, 34, 66, 130, 256};
  return t < 13 ? sizes[t] : 0;
}

using byteorder::LoadLe16;
using byteorder::LoadLe32;

std::string ItemText(uint16_t type, const uint8_t* p) {
  char buf[320];
  switch (type) {
    case TWTY_INT8: std::snprintf(buf, sizeof buf, "%d", int8_t(p[0])); break;
    case TWTY_UINT8: std::snprintf(buf, sizeof buf, "%u", p[0]); break;
    case TWTY_INT16: std::snprintf(buf, sizeof buf, "%d", int16_t(LoadLe16(p))); break;
    case TWTY_UINT16:
    case TWTY_BOOL: std::snprintf(buf, sizeof buf, "%u", unsigned(LoadLe16(p))); break;
    case TWTY_INT32: std::snprintf(buf, sizeof buf, "%ld", long(int32_t(LoadLe32(p)))); break;
    case TWTY_UINT32: std::snprintf(buf, sizeof buf, "%lu", static_cast<unsigned long>(LoadLe32(p))); break;
    case TWTY_FIX32: {
      int16_t whole = int16_t(LoadLe16(p));
      uint16_t frac = LoadLe16(p + 2);
      std::snprintf(buf, sizeof buf, "%.4f", whole + frac / 65536.0);
      break;
    }
    case TWTY_FRAME: std::snprintf(buf, sizeof buf, "frame"); break;
    default: {
      size_t size = ItemSize(type);
      std::string s(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), size));
      return "\"" + s + "\"";
    }
  }
  return buf;
}

}  // namespace

const char* CapabilityName(uint16_t id) {
  for (const Named& n : kCapabilities)
    if (n.id == id) return n.name;
  return "?";
}

const char* ItemTypeName(uint16_t type) { return type < 13 ? kItemTypes[type] : "?"; }

const char* ContainerName(uint16_t conType) {
  switch (conType) {
    case TWON_ARRAY: return "ARRAY";
    case TWON_ENUMERATION: return "ENUMERATION";
    case TWON_ONEVALUE: return "ONEVALUE";
    case TWON_RANGE: return "RANGE";
  }
  return "?";
}

int ParseCapability(const std::string& text) {
  for (const Named& n : kCapabilities)
    if (text == n.name) return n.id;
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 0);
  if (end && *end == 0 && !text.empty() && v >= 0 && v <= 0xffff) return int(v);
  return -1;
}

int ParseItemType(const std::string& text) {
  for (int i = 0; i < 13; ++i)
    if (text == kItemTypes[i]) return i;
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 0);
  if (end && *end == 0 && !text.empty() && v >= 0 && v <= 0xffff) return int(v);
  return -1;
}

std::string FormatContainer(uint16_t conType, const std::vector<uint8_t>& b) {
  if (b.size() < 2) return std::string(ContainerName(conType)) + " (empty)";
  uint16_t type = LoadLe16(b.data());
  size_t size = ItemSize(type);
  std::string out = std::string(ContainerName(conType)) + " " + ItemTypeName(type);
  auto list = [&](size_t first, uint32_t count) {
    std::string s;
    for (uint32_t i = 0; i < count && size && first + (i + 1) * size <= b.size(); ++i)
      s += (i ? "," : "") + ItemText(type, b.data() + first + i * size);
    return s;
  };
  char buf[128];
  switch (conType) {
    case TWON_ONEVALUE:
      if (size && b.size() >= 2 + size) out += " " + ItemText(type, b.data() + 2);
      break;
    case TWON_ARRAY:
      if (b.size() >= 6) {
        uint32_t n = LoadLe32(b.data() + 2);
        std::snprintf(buf, sizeof buf, " count=%lu items=", static_cast<unsigned long>(n));
        out += buf + list(6, n);
      }
      break;
    case TWON_ENUMERATION:
      if (b.size() >= 14) {
        uint32_t n = LoadLe32(b.data() + 2);
        std::snprintf(buf, sizeof buf, " count=%lu current=%lu default=%lu items=", static_cast<unsigned long>(n),
                      static_cast<unsigned long>(LoadLe32(b.data() + 6)), static_cast<unsigned long>(LoadLe32(b.data() + 10)));
        out += buf + list(14, n);
      }
      break;
    case TWON_RANGE:
      if (b.size() >= 22 && size && size <= 4) {
        out += " min=" + ItemText(type, b.data() + 2) + " max=" + ItemText(type, b.data() + 6) +
               " step=" + ItemText(type, b.data() + 10) + " default=" + ItemText(type, b.data() + 14) +
               " current=" + ItemText(type, b.data() + 18);
      }
      break;
  }
  return out;
}

}  // namespace twacquire
