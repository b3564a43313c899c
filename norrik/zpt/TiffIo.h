// Bounds-checked reading and writing of TIFF-style directories in either byte
// order, shared by the ZPT readers and writers. Internal to norrik_zpt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace norrik::zpt::tiff {

// Field types of a directory entry.
enum FieldType : uint16_t {
  kByte = 1,
  kAscii = 2,
  kShort = 3,
  kLong = 4,
  kDouble = 12,
};

size_t FieldSize(uint16_t type);  // 0 for types we do not read

// Reads integers from a buffer; every read checks the bounds and reports
// failure instead of reading past the end.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size, bool littleEndian)
      : data_(data), size_(size), little_(littleEndian) {}
  size_t size() const { return size_; }
  const uint8_t* data() const { return data_; }
  bool littleEndian() const { return little_; }
  // True when [offset, offset + length) lies inside the buffer.
  bool Has(size_t offset, size_t length) const {
    return offset <= size_ && length <= size_ - offset;
  }
  bool U16(size_t offset, uint16_t& v) const;
  bool U32(size_t offset, uint32_t& v) const;
  bool F64(size_t offset, double& v) const;

 private:
  const uint8_t* data_;
  size_t size_;
  bool little_;
};

struct Entry {
  uint16_t tag = 0;
  uint16_t type = 0;
  uint32_t count = 0;
  size_t valueOffset = 0;  // file offset of the value (inline or not)
  size_t valueBytes = 0;   // count * size of the type
};

enum class DirResult { Ok, Truncated, Damaged };

// Reads the directory at offset: entry count (at most maxEntries), entries,
// and checks that every value lies inside the buffer.
DirResult ReadDirectory(const Reader& r, size_t offset, size_t maxEntries, std::vector<Entry>& out,
                        uint32_t* nextOffset = nullptr);

const Entry* Find(const std::vector<Entry>& dir, uint16_t tag);

// Single SHORT or LONG value.
bool GetUnsigned(const Reader& r, const Entry& e, uint32_t& v);
// The i-th SHORT or LONG value.
bool GetUnsignedAt(const Reader& r, const Entry& e, uint32_t i, uint32_t& v);
// ASCII value up to its terminating NUL, which must lie within count.
bool GetAscii(const Reader& r, const Entry& e, std::string& v);
bool GetDoubles(const Reader& r, const Entry& e, std::vector<double>& v);

// Builds one directory. Values of more than 4 bytes go right after the
// directory; offsets of later data are patched in once known.
class DirectoryWriter {
 public:
  explicit DirectoryWriter(bool littleEndian) : little_(littleEndian) {}
  void Short(uint16_t tag, std::initializer_list<uint16_t> values);
  void Long(uint16_t tag, uint32_t value);
  void Ascii(uint16_t tag, const std::string& text);  // NUL added
  void Doubles(uint16_t tag, const std::vector<double>& values);
  // Appends the directory (sorted by tag) and its values at the end of out,
  // padded to an even offset first. Returns the directory's offset.
  size_t WriteTo(std::vector<uint8_t>& out);
  // File offset of a tag's inline value field after WriteTo.
  size_t ValueField(uint16_t tag) const;

 private:
  struct Pending {
    uint16_t tag, type;
    uint32_t count;
    std::vector<uint8_t> bytes;
    size_t field = 0;
  };
  void Add(uint16_t tag, uint16_t type, uint32_t count, std::vector<uint8_t> bytes);
  bool little_;
  std::vector<Pending> entries_;
};

void Put16(std::vector<uint8_t>& out, uint16_t v, bool little);
void Put32(std::vector<uint8_t>& out, uint32_t v, bool little);
void Patch32(std::vector<uint8_t>& out, size_t offset, uint32_t v, bool little);

}  // namespace norrik::zpt::tiff
