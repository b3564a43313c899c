// Table-driven CRC-8 and CRC-32 for the camera protocol.
#include "Crc.h"

namespace norrik::proto {
namespace {

// Plain arrays: with the undefined-behaviour sanitizer, clang leaves
// std::array's operator[] a function call, one for every byte of every frame.
template <typename T>
struct Table {
  T at[256];
};

constexpr Table<uint32_t> MakeCrc32Table() {
  Table<uint32_t> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table.at[i] = c;
  }
  return table;
}

constexpr Table<uint8_t> MakeCrc8Table() {
  Table<uint8_t> table{};
  for (int i = 0; i < 256; ++i) {
    uint8_t c = static_cast<uint8_t>(i);
    for (int k = 0; k < 8; ++k) c = (c & 0x80) ? static_cast<uint8_t>((c << 1) ^ 0x07) : static_cast<uint8_t>(c << 1);
    table.at[i] = c;
  }
  return table;
}

constexpr auto kCrc32Table = MakeCrc32Table();
constexpr auto kCrc8Table = MakeCrc8Table();

}  // namespace

uint8_t Crc8(const uint8_t* data, size_t size) {
  uint8_t c = 0;
  for (size_t i = 0; i < size; ++i) c = kCrc8Table.at[c ^ data[i]];
  return c;
}

uint32_t Crc32(const uint8_t* data, size_t size, uint32_t previous) {
  uint32_t c = ~previous;
  for (size_t i = 0; i < size; ++i) c = kCrc32Table.at[(c ^ data[i]) & 0xFF] ^ (c >> 8);
  return ~c;
}

}  // namespace norrik::proto
