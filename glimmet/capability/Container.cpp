// Pure capability container rules: item sizes, reading, validation and the
// acceptance of values an application sets.
#include "Container.h"

#include <algorithm>
#include <cstring>

#include "twain/Twain.h"

namespace glimmet {

using byteorder::LoadLe16;
using byteorder::LoadLe32;
using byteorder::StoreLe16;

uint16_t CContainer::ItemType() const { return bytes.size() >= 2 ? LoadLe16(bytes.data()) : 0xffff; }

size_t ItemSize(uint16_t itemType) {
  switch (itemType) {
    case TWTY_INT8:
    case TWTY_UINT8:
      return 1;
    case TWTY_INT16:
    case TWTY_UINT16:
    case TWTY_BOOL:
      return 2;
    case TWTY_INT32:
    case TWTY_UINT32:
    case TWTY_FIX32:
      return 4;
    case TWTY_FRAME:
      return 16;
    case TWTY_STR32:
      return 34;
    case TWTY_STR64:
      return 66;
    case TWTY_STR128:
      return 130;
    case TWTY_STR255:
      return 256;
    default:
      return 0;
  }
}

static bool IsNumeric(uint16_t t) { return t <= TWTY_FIX32; }

int64_t RangeNumber(uint32_t pattern, uint16_t itemType) {
  // A TW_FIX32 is Whole (int16) then Frac (uint16): its value in 1/65536ths.
  if (itemType == TWTY_FIX32) return int64_t(int16_t(pattern & 0xffff)) * 65536 + (pattern >> 16);
  return int32_t(pattern);
}
static bool IsString(uint16_t t) { return t >= TWTY_STR32 && t <= TWTY_STR255; }

Item ReadItem(const uint8_t* p, uint16_t itemType) {
  Item item;
  item.type = itemType;
  size_t size = ItemSize(itemType);
  item.raw.assign(p, p + size);
  switch (itemType) {
    case TWTY_INT8: item.number = int8_t(p[0]); break;
    case TWTY_UINT8: item.number = p[0]; break;
    case TWTY_INT16: item.number = int16_t(LoadLe16(p)); break;
    case TWTY_UINT16:
    case TWTY_BOOL: item.number = LoadLe16(p); break;
    case TWTY_INT32:
    case TWTY_FIX32: item.number = int32_t(LoadLe32(p)); break;
    case TWTY_UINT32: item.number = LoadLe32(p); break;
    default: break;
  }
  return item;
}

static size_t BoundedLength(const std::vector<uint8_t>& raw) {
  auto end = std::find(raw.begin(), raw.end(), uint8_t(0));
  return size_t(end - raw.begin());
}

bool ItemsEqual(const Item& a, const Item& b) {
  if (IsNumeric(a.type) && IsNumeric(b.type)) {
    if ((a.type == TWTY_FIX32) != (b.type == TWTY_FIX32)) return false;
    return a.number == b.number;
  }
  if (a.type == TWTY_FRAME && b.type == TWTY_FRAME) return a.raw == b.raw;
  if (IsString(a.type) && IsString(b.type)) {
    size_t la = BoundedLength(a.raw), lb = BoundedLength(b.raw);
    return la == lb && std::memcmp(a.raw.data(), b.raw.data(), la) == 0;
  }
  return false;
}

bool ItemTypeCompatible(uint16_t cap, uint16_t app) {
  if (app > TWTY_STR255) return false;
  if (cap <= TWTY_UINT32) return app <= TWTY_UINT32;
  if (cap == TWTY_BOOL) return app <= TWTY_BOOL;
  if (cap >= TWTY_FIX32 && cap <= TWTY_STR32) return app == cap;
  if (cap >= TWTY_STR64 && cap <= TWTY_STR255) return app >= TWTY_STR32 && app <= cap;
  return false;
}

size_t ContainerSize(uint16_t conType, const uint8_t* head) {
  using namespace layout;
  const uint64_t itemSize = ItemSize(LoadLe16(head));
  if (itemSize == 0) return 0;
  switch (conType) {
    case TWON_ONEVALUE: return size_t(std::max<uint64_t>(6, 2 + itemSize));
    case TWON_RANGE: return kRangeSize;
    case TWON_ARRAY:
    case TWON_ENUMERATION: {
      const uint64_t count = LoadLe32(head + kArrayNumItems);
      const uint64_t size = (conType == TWON_ARRAY ? kArrayItems : kEnumItems) + count * itemSize;
      const uint64_t least = conType == TWON_ARRAY ? 8 : 16;
      const uint64_t total = std::max(size, least);
      return total > (uint64_t(1) << 31) ? 0 : size_t(total);
    }
    default: return 0;
  }
}

bool ValidateContainer(uint16_t conType, const std::vector<uint8_t>& bytes) {
  using namespace layout;
  const size_t n = bytes.size();
  const uint8_t* p = bytes.data();
  if (n < 2) return false;
  const uint16_t itemType = LoadLe16(p);
  const uint64_t itemSize = ItemSize(itemType);
  if (itemType > TWTY_STR255) return false;
  switch (conType) {
    case TWON_ONEVALUE:
      return n >= 6 && n >= 2 + itemSize;
    case TWON_ARRAY:
      return n >= 8 && kArrayItems + uint64_t(LoadLe32(p + kArrayNumItems)) * itemSize <= n;
    case TWON_ENUMERATION: {
      if (n < 16) return false;
      uint64_t count = LoadLe32(p + kEnumNumItems);
      if (kEnumItems + count * itemSize > n) return false;
      // An index at or past the end would later be read outside the item list.
      return LoadLe32(p + kEnumCurrent) < count && LoadLe32(p + kEnumDefault) < count;
    }
    case TWON_RANGE: {
      if (n < kRangeSize) return false;
      if (itemType == TWTY_FIX32) {
        // TW_FIX32 bounds and steps are compared as the numbers they hold.
        const int64_t min = RangeNumber(LoadLe32(p + kRangeMin), itemType),
                      max = RangeNumber(LoadLe32(p + kRangeMax), itemType),
                      step = RangeNumber(LoadLe32(p + kRangeStep), itemType);
        if (step <= 0) return false;
        auto onGrid = [&](size_t at) {
          const int64_t v = RangeNumber(LoadLe32(p + at), itemType);
          return v >= min && v <= max && (v - min) % step == 0;
        };
        return onGrid(kRangeDefault) && onGrid(kRangeCurrent);
      }
      const int32_t min = int32_t(LoadLe32(p + kRangeMin)), max = int32_t(LoadLe32(p + kRangeMax));
      const uint32_t step = LoadLe32(p + kRangeStep);
      if (step == 0) return false;
      // Default and current lie within the range's own bounds, on its step grid.
      auto onGrid = [&](size_t at) {
        const int32_t v = int32_t(LoadLe32(p + at));
        return v >= min && v <= max && (uint32_t(v) - uint32_t(min)) % step == 0;
      };
      return onGrid(kRangeDefault) && onGrid(kRangeCurrent);
    }
    default:
      return false;
  }
}

bool CurrentItem(const CContainer& c, Item& out) {
  using namespace layout;
  const size_t n = c.bytes.size();
  const uint8_t* p = c.bytes.data();
  if (n < 2) return false;
  const uint16_t itemType = LoadLe16(p);
  const size_t itemSize = ItemSize(itemType);
  if (itemSize == 0) return false;
  size_t at = 0;
  switch (c.type) {
    case TWON_ONEVALUE:
      at = kOneValueItem;
      break;
    case TWON_ARRAY:
      if (n < kArrayItems || LoadLe32(p + kArrayNumItems) == 0) return false;
      at = kArrayItems;
      break;
    case TWON_ENUMERATION: {
      if (n < kEnumItems) return false;
      uint32_t index = LoadLe32(p + kEnumCurrent);
      if (index >= LoadLe32(p + kEnumNumItems)) return false;
      at = kEnumItems + size_t(index) * itemSize;
      break;
    }
    case TWON_RANGE:
      if (n < kRangeSize || itemSize > 4) return false;
      at = kRangeCurrent;
      break;
    default:
      return false;
  }
  if (at + itemSize > n) return false;
  out = ReadItem(p + at, itemType);
  return true;
}

CContainer MakeOneValue(const Item& item) {
  CContainer c;
  c.type = TWON_ONEVALUE;
  size_t field = std::max<size_t>(item.raw.size(), 4);
  c.bytes.assign(2 + field, 0);
  StoreLe16(c.bytes.data(), item.type);
  std::copy(item.raw.begin(), item.raw.end(), c.bytes.begin() + 2);
  return c;
}

CContainer MakeOneValueAs(uint16_t type, const Item& item) {
  Item as;
  as.type = type;
  as.number = item.number;
  as.raw.assign(ItemSize(type), 0);
  if (IsString(type)) {
    // Copy up to the string's own length, always leaving a terminator.
    size_t len = std::min(BoundedLength(item.raw), as.raw.size() - 1);
    std::copy_n(item.raw.begin(), len, as.raw.begin());
  } else if (IsNumeric(type)) {
    for (size_t i = 0; i < as.raw.size(); ++i) as.raw[i] = uint8_t(uint64_t(item.number) >> (8 * i));
  } else {
    std::copy_n(item.raw.begin(), std::min(item.raw.size(), as.raw.size()), as.raw.begin());
  }
  return MakeOneValue(as);
}

// The items of an array or enumeration, read at their own size.
static std::vector<Item> ListItems(const CContainer& c) {
  using namespace layout;
  std::vector<Item> items;
  size_t countAt = c.type == TWON_ARRAY ? kArrayNumItems : kEnumNumItems;
  size_t first = c.type == TWON_ARRAY ? kArrayItems : kEnumItems;
  if (c.bytes.size() < first) return items;
  uint16_t type = c.ItemType();
  size_t size = ItemSize(type);
  uint32_t count = LoadLe32(c.bytes.data() + countAt);
  for (uint32_t i = 0; i < count && size && first + (i + 1) * size <= c.bytes.size(); ++i)
    items.push_back(ReadItem(c.bytes.data() + first + i * size, type));
  return items;
}

static bool AmongItems(const Item& v, const std::vector<Item>& set) {
  return std::any_of(set.begin(), set.end(), [&](const Item& s) { return ItemsEqual(v, s); });
}

// A copy of the application's container cut to its exact size.
static CContainer Trimmed(const CContainer& app) {
  using namespace layout;
  CContainer c = app;
  size_t size = ItemSize(app.ItemType());
  size_t exact = app.bytes.size();
  if (app.type == TWON_ARRAY) exact = kArrayItems + LoadLe32(app.bytes.data() + kArrayNumItems) * size;
  if (app.type == TWON_ENUMERATION)
    exact = kEnumItems + LoadLe32(app.bytes.data() + kEnumNumItems) * size;
  if (app.type == TWON_RANGE) exact = kRangeSize;
  if (app.type == TWON_ONEVALUE) exact = 2 + std::max<size_t>(size, 4);
  c.bytes.resize(std::min(exact, app.bytes.size()));
  return c;
}

bool NegotiateSet(uint16_t capId, const CContainer& defaults, const CContainer& app,
                  CContainer& newCurrent) {
  using namespace layout;
  const uint16_t capType = defaults.ItemType();
  const uint16_t appType = app.ItemType();
  switch (defaults.type) {
    case TWON_ARRAY:
      if (app.type != TWON_ARRAY) return false;
      if (capId == CAP_EXTENDEDCAPS) {
        auto allowed = ListItems(defaults);
        for (const Item& v : ListItems(app))
          if (!AmongItems(v, allowed)) return false;
      }
      newCurrent = Trimmed(app);
      return true;
    case TWON_ENUMERATION: {
      if (!ItemTypeCompatible(capType, appType)) return false;
      auto allowed = ListItems(defaults);
      if (app.type == TWON_ENUMERATION) {
        auto items = ListItems(app);
        if (LoadLe32(app.bytes.data() + kEnumNumItems) > LoadLe32(defaults.bytes.data() + kEnumNumItems))
          return false;
        for (const Item& v : items)
          if (!AmongItems(v, allowed)) return false;
        newCurrent = Trimmed(app);
        return true;
      }
      if (app.type == TWON_ONEVALUE) {
        Item v = ReadItem(app.bytes.data() + kOneValueItem, appType);
        if (!AmongItems(v, allowed)) return false;
        newCurrent = MakeOneValue(v);
        return true;
      }
      return false;
    }
    case TWON_ONEVALUE:
      if (app.type != TWON_ONEVALUE || !ItemTypeCompatible(capType, appType)) return false;
      newCurrent = MakeOneValueAs(capType, ReadItem(app.bytes.data() + kOneValueItem, appType));
      return true;
    case TWON_RANGE: {
      if (!ItemTypeCompatible(capType, appType)) return false;
      const uint8_t* d = defaults.bytes.data();
      int64_t min = RangeNumber(LoadLe32(d + kRangeMin), capType), max = RangeNumber(LoadLe32(d + kRangeMax), capType),
              step = RangeNumber(LoadLe32(d + kRangeStep), capType);
      if (step == 0) return false;
      if (app.type == TWON_RANGE) {
        const uint8_t* a = app.bytes.data();
        int64_t amin = RangeNumber(LoadLe32(a + kRangeMin), appType), amax = RangeNumber(LoadLe32(a + kRangeMax), appType),
                astep = RangeNumber(LoadLe32(a + kRangeStep), appType);
        if (amax > max || amin < min || astep < step || astep % step != 0) return false;
        newCurrent = Trimmed(app);
        return true;
      }
      if (app.type == TWON_ONEVALUE) {
        Item v = ReadItem(app.bytes.data() + kOneValueItem, appType);
        int64_t value = RangeNumber(uint32_t(v.number), appType);
        if (value < min || value > max || (value - min) % step != 0) return false;
        newCurrent = MakeOneValue(v);
        return true;
      }
      return false;
    }
    default:
      return false;
  }
}

}  // namespace glimmet
