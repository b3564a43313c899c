// Loads and stores of 16- and 32-bit values in a stated byte order, at any
// alignment: the file formats, records and line frames of every module are
// little- or big-endian whatever the machine is. Pure C++, no windows.h.
#pragma once
#include <cstdint>

namespace byteorder {

inline uint16_t LoadLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t LoadLe32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
inline uint16_t LoadBe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
inline uint32_t LoadBe32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

inline void StoreLe16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void StoreLe32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}
inline void StoreBe16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
inline void StoreBe32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

// The order chosen at run time, as in a TIFF file ("II" little, "MM" big).
inline uint16_t Load16(const uint8_t* p, bool little) { return little ? LoadLe16(p) : LoadBe16(p); }
inline uint32_t Load32(const uint8_t* p, bool little) { return little ? LoadLe32(p) : LoadBe32(p); }
inline void Store16(uint8_t* p, uint16_t v, bool little) { little ? StoreLe16(p, v) : StoreBe16(p, v); }
inline void Store32(uint8_t* p, uint32_t v, bool little) { little ? StoreLe32(p, v) : StoreBe32(p, v); }

}  // namespace byteorder
