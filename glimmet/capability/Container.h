// Capability containers as TWAIN lays them out (2-byte packing), and the pure
// rules for reading, validating, comparing and negotiating them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/ByteOrder.h"

namespace glimmet {

// One container value: its type (TWON_*) and its bytes exactly as TWAIN lays
// out the container structure, starting with ItemType.
struct CContainer {
  uint16_t type = 0;
  std::vector<uint8_t> bytes;

  size_t Size() const { return bytes.size(); }
  uint16_t ItemType() const;
};

// Byte size of one item of a TWAIN item type; 0 for types above TWTY_STR255.
size_t ItemSize(uint16_t itemType);

// Offsets of the fixed container fields.
namespace layout {
constexpr size_t kOneValueItem = 2;
constexpr size_t kArrayNumItems = 2, kArrayItems = 6;
constexpr size_t kEnumNumItems = 2, kEnumCurrent = 6, kEnumDefault = 10, kEnumItems = 14;
constexpr size_t kRangeMin = 2, kRangeMax = 6, kRangeStep = 10, kRangeDefault = 14,
                 kRangeCurrent = 18, kRangeSize = 22;
}  // namespace layout

// Container bytes are little-endian, as the machines TWAIN 1.x runs on
// (common/ByteOrder.h: byteorder::LoadLe16 and the rest).

// An item value read at its own item size: the raw bytes, plus its number for
// numeric types (signed types sign-extended; TWTY_FIX32 by its 32-bit pattern).
struct Item {
  uint16_t type = 0;
  std::vector<uint8_t> raw;
  int64_t number = 0;
};

Item ReadItem(const uint8_t* p, uint16_t itemType);

// The number a range bound, step or value stands for: a signed 32-bit integer,
// or for TWTY_FIX32 the fixed-point value in 1/65536ths, so that ranges of
// TW_FIX32 compare and step as the numbers they hold.
int64_t RangeNumber(uint32_t pattern, uint16_t itemType);

// Items compare as numbers, frames byte by byte, strings as strings.
bool ItemsEqual(const Item& a, const Item& b);

// Whether a capability of item type `cap` accepts a value of item type `app`.
bool ItemTypeCompatible(uint16_t cap, uint16_t app);

// The byte size a container of type conType claims from its fixed fields (the
// first 6 bytes for arrays and enumerations, else the first 2), at least the
// minimum the validation below asks for; 0 for an unknown type or item type.
size_t ContainerSize(uint16_t conType, const uint8_t* head);

// Whether the application's container bytes (as many as are readable) form a
// valid container of type conType. Every count is checked against the bytes.
bool ValidateContainer(uint16_t conType, const std::vector<uint8_t>& bytes);

// The item at the container's current position: the Item of a single value,
// the item at CurrentIndex of an enumeration, CurrentValue of a range, the
// first item of an array. False when there is none.
bool CurrentItem(const CContainer& c, Item& out);

// A single value holding `item` (numbers below 32 bits zero-extended into a
// 32-bit Item; strings and frames at their own size).
CContainer MakeOneValue(const Item& item);

// A single value of item type `type` holding the value of `item`; string
// values are copied up to their length, the rest of the field zero.
CContainer MakeOneValueAs(uint16_t type, const Item& item);

// MSG_SET: the new current container, given the capability's default and the
// application's validated container; false when the value is refused.
bool NegotiateSet(uint16_t capId, const CContainer& defaults, const CContainer& app,
                  CContainer& newCurrent);

}  // namespace glimmet
