// Reading the TIFF-style directory of ZPT files of the older camera types
// (100 and 101) far enough to tell which of the two picture classes a file
// holds. Pure C++, no Win32. The file is outside input: every read is
// bounds-checked, and a read outside the data gives 0.
#pragma once

#include <cstddef>
#include <cstdint>

namespace imaging {

// Where the image data of an older file lies when its directory does not say.
constexpr uint32_t kDefaultStripOffset = 1152;
// Files without a known marker are of class 1 below this size, 0 from it on.
constexpr size_t kOlderClassSizeLimit = 60000;

// The unsigned 16-bit value (0-65535) at offset; big-endian unless
// littleEndian. 0 when the two bytes are not all inside the data.
int32_t ReadInt16(const uint8_t* data, size_t size, size_t offset, bool littleEndian);
// The unsigned 32-bit value at offset, in the same way.
uint32_t ReadInt32(const uint8_t* data, size_t size, size_t offset, bool littleEndian);

// Walks the directory at directoryOffset (a 16-bit entry count, then 12-byte
// entries: tag, type, count, value) for tag 273 and gives its value, the
// offset of the image data; a SHORT value read big-endian is the upper half
// of the value field. Gives kDefaultStripOffset when the directory has no such
// entry or the offset leaves fewer than two bytes of the file.
uint32_t FindStripOffset(const uint8_t* data, uint32_t directoryOffset, bool littleEndian, size_t size);

// The class of an older file: 0 when the image data begins with 0x51 0x45,
// 1 when with 0x1C 0x71, otherwise 1 for files under 60000 bytes and 0 for
// larger ones. The image data is found from the first directory (offset at
// byte 4, read big-endian): its first tag 330 names a sub-directory whose tag
// 273 locates the data; without one the data is at kDefaultStripOffset. The
// directory is read big-endian until an entry of tag 256 with value 0, after
// which it is read little-endian.
int ClassifyOlderFile(const uint8_t* data, size_t size);

}  // namespace imaging
