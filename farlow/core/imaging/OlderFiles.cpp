// The TIFF-style walk over older ZPT files (types 100 and 101) that
// classifies their pictures. It is not the ZPT parser's walk
// (norrik/zpt/TiffIo.cpp) and must not become it: a class has to come out of
// every file, damaged or not, exactly as this walk reads it. The first
// directory is read big-endian whatever the header says, and little-endian
// after an entry of tag 256 with value 0; a SHORT is the upper half of its
// field read big-endian but the whole field read little-endian; only the
// first tag 330 sub-directory is followed, to its tag 273; up to 65535
// entries, with no order or type checks, the walk ending at the first entry
// outside the data; offset 1152 and the size rule when no image offset leaves
// two bytes. norrik's zpt::ClassifyOlder copies this walk; the imaging tests
// and the older-files fuzz target hold the two to one answer.
#include "farlow/core/imaging/OlderFiles.h"

#include "common/ByteOrder.h"

namespace imaging {
namespace {

constexpr uint16_t kTagWidth = 256;
constexpr uint16_t kTagStripOffset = 273;
constexpr uint16_t kTagSubDirectory = 330;
constexpr uint16_t kTypeShort = 3;
constexpr uint64_t kEntryBytes = 12;

bool Inside(uint64_t offset, uint64_t length, size_t size) { return offset <= size && length <= size - offset; }

struct DirectoryEntry {
  uint16_t tag;
  uint16_t type;
  uint32_t value;
};

// Entry i of the directory at offset; false when it is not all inside the data.
bool ReadEntry(const uint8_t* data, size_t size, uint32_t directory, uint32_t i, bool little, DirectoryEntry& e) {
  const uint64_t at = uint64_t{directory} + 2 + kEntryBytes * i;
  if (!Inside(at, kEntryBytes, size)) return false;
  e.tag = static_cast<uint16_t>(ReadInt16(data, size, static_cast<size_t>(at), little));
  e.type = static_cast<uint16_t>(ReadInt16(data, size, static_cast<size_t>(at + 2), little));
  e.value = ReadInt32(data, size, static_cast<size_t>(at + 8), little);
  // A SHORT value stands in the first two bytes of the field.
  if (e.type == kTypeShort && !little) e.value >>= 16;
  return true;
}

// The directory's entry count, or -1 when it lies outside the data.
int32_t EntryCount(const uint8_t* data, size_t size, uint32_t directory, bool little) {
  if (!Inside(directory, 2, size)) return -1;
  return ReadInt16(data, size, directory, little);
}

}  // namespace

int32_t ReadInt16(const uint8_t* data, size_t size, size_t offset, bool littleEndian) {
  if (data == nullptr || !Inside(offset, 2, size)) return 0;
  return byteorder::Load16(data + offset, littleEndian);
}

uint32_t ReadInt32(const uint8_t* data, size_t size, size_t offset, bool littleEndian) {
  if (data == nullptr || !Inside(offset, 4, size)) return 0;
  return byteorder::Load32(data + offset, littleEndian);
}

uint32_t FindStripOffset(const uint8_t* data, uint32_t directoryOffset, bool littleEndian, size_t size) {
  const int32_t count = EntryCount(data, size, directoryOffset, littleEndian);
  // At most 65535 entries, and the walk stops at the first one past the data.
  for (int32_t i = 0; i < count; ++i) {
    DirectoryEntry e;
    if (!ReadEntry(data, size, directoryOffset, static_cast<uint32_t>(i), littleEndian, e)) break;
    if (e.tag != kTagStripOffset) continue;
    return Inside(e.value, 2, size) ? e.value : kDefaultStripOffset;
  }
  return kDefaultStripOffset;
}

int ClassifyOlderFile(const uint8_t* data, size_t size) {
  uint32_t strip = kDefaultStripOffset;
  if (data != nullptr && size >= 8) {
    const uint32_t directory = ReadInt32(data, size, 4, false);
    bool little = false;
    const int32_t count = EntryCount(data, size, directory, little);
    // Only the first sub-directory is followed, once: no offset can lead the
    // walk round in a circle.
    for (int32_t i = 0; i < count; ++i) {
      DirectoryEntry e;
      if (!ReadEntry(data, size, directory, static_cast<uint32_t>(i), little, e)) break;
      if (e.tag == kTagWidth && e.value == 0) little = true;
      if (e.tag == kTagSubDirectory) {
        strip = FindStripOffset(data, e.value, little, size);
        break;
      }
    }
  }
  if (data != nullptr && Inside(strip, 2, size)) {
    const uint8_t a = data[strip], b = data[strip + 1];
    if (a == 0x51 && b == 0x45) return 0;
    if (a == 0x1C && b == 0x71) return 1;
  }
  return size < kOlderClassSizeLimit ? 1 : 0;
}

}  // namespace imaging
