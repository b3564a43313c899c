// Bounds-checked TIFF-style directory reading and writing.
//
// This is the strict walk, the ZPT parser's: the byte order is the file's
// own, fixed by its header for the whole file; a directory holds 1 to
// maxEntries entries in strictly ascending tag order, and the directory with
// its next-directory offset and every value it points to must lie inside the
// data. A fault is reported (Truncated, Damaged) and the file refused, so that
// no picture is made from a damaged one. A SHORT value stands in the first two
// bytes of its field, in the file's order.
//
// Two other walks read the directories of the older files (types 100 and 101)
// on purpose differently, and must stay as they are: the acquire library's
// classification of an older picture (farlow/core/imaging/OlderFiles.cpp) and
// its copy in this library, zpt::ClassifyOlder (Zpt.cpp), which tests and a fuzz
// target hold to the same answer. They read the first directory big-endian
// whatever the header says and switch to little-endian after an entry of tag
// 256 with value 0, take a SHORT as the upper half of its 32-bit field read
// big-endian but as the whole field (its padding included) read little-endian,
// follow only the first tag 330 sub-directory to its tag 273, and never fail:
// an entry count up to 65535, tags in any order or of any type and values
// outside the data are passed over, the walk stops at the first entry outside
// the data, and without an image offset that leaves two bytes inside the data
// the answer falls back to offset 1152 and the file's size. Their answer is
// the older picture's quality class, which must come out the same for every
// file, damaged or not; this walk's answer is a parsed picture or a refusal.
// What the walks have in common is reading entry i of a directory (tag, type,
// count, value field) within bounds in a given order; the checks around it are
// each walk's own.
#include "norrik/zpt/TiffIo.h"

#include <algorithm>
#include <cstring>

#include "common/ByteOrder.h"

namespace norrik::zpt::tiff {

size_t FieldSize(uint16_t type) {
  switch (type) {
    case kByte:
    case kAscii: return 1;
    case kShort: return 2;
    case kLong: return 4;
    case kDouble: return 8;
    default: return 0;
  }
}

bool Reader::U16(size_t offset, uint16_t& v) const {
  if (!Has(offset, 2)) return false;
  v = byteorder::Load16(data_ + offset, little_);
  return true;
}

bool Reader::U32(size_t offset, uint32_t& v) const {
  if (!Has(offset, 4)) return false;
  v = byteorder::Load32(data_ + offset, little_);
  return true;
}

bool Reader::F64(size_t offset, double& v) const {
  if (!Has(offset, 8)) return false;
  uint64_t bits = 0;
  const uint8_t* p = data_ + offset;
  for (int i = 0; i < 8; ++i) {
    const int shift = little_ ? 8 * i : 8 * (7 - i);
    bits |= uint64_t(p[i]) << shift;
  }
  std::memcpy(&v, &bits, sizeof v);
  return true;
}

DirResult ReadDirectory(const Reader& r, size_t offset, size_t maxEntries, std::vector<Entry>& out,
                        uint32_t* nextOffset) {
  out.clear();
  uint16_t count = 0;
  if (!r.U16(offset, count)) return DirResult::Truncated;
  if (count == 0 || count > maxEntries) return DirResult::Damaged;
  const size_t bytes = 2 + size_t(count) * 12 + 4;
  if (!r.Has(offset, bytes)) return DirResult::Truncated;
  out.reserve(count);
  uint16_t previous = 0;
  for (size_t i = 0; i < count; ++i) {
    const size_t at = offset + 2 + i * 12;
    Entry e;
    uint32_t raw = 0;
    r.U16(at, e.tag);
    r.U16(at + 2, e.type);
    r.U32(at + 4, e.count);
    r.U32(at + 8, raw);
    // Tags ascend; a repeated or falling tag means a damaged directory.
    if (i > 0 && e.tag <= previous) return DirResult::Damaged;
    previous = e.tag;
    const size_t unit = FieldSize(e.type);
    if (unit == 0) continue;  // a type we do not read: skipped, never followed
    if (e.count == 0 || e.count > (1u << 28) / unit) return DirResult::Damaged;
    e.valueBytes = unit * e.count;
    e.valueOffset = e.valueBytes <= 4 ? at + 8 : raw;
    if (!r.Has(e.valueOffset, e.valueBytes)) return DirResult::Truncated;
    out.push_back(e);
  }
  if (nextOffset) r.U32(offset + 2 + size_t(count) * 12, *nextOffset);
  return DirResult::Ok;
}

const Entry* Find(const std::vector<Entry>& dir, uint16_t tag) {
  for (const Entry& e : dir)
    if (e.tag == tag) return &e;
  return nullptr;
}

bool GetUnsignedAt(const Reader& r, const Entry& e, uint32_t i, uint32_t& v) {
  if (i >= e.count) return false;
  if (e.type == kShort) {
    uint16_t s = 0;
    if (!r.U16(e.valueOffset + size_t(i) * 2, s)) return false;
    v = s;
    return true;
  }
  if (e.type == kLong) return r.U32(e.valueOffset + size_t(i) * 4, v);
  return false;
}

bool GetUnsigned(const Reader& r, const Entry& e, uint32_t& v) {
  return e.count == 1 && GetUnsignedAt(r, e, 0, v);
}

bool GetAscii(const Reader& r, const Entry& e, std::string& v) {
  if (e.type != kAscii || !r.Has(e.valueOffset, e.valueBytes)) return false;
  const char* p = reinterpret_cast<const char*>(r.data() + e.valueOffset);
  const void* nul = std::memchr(p, 0, e.valueBytes);
  if (nul == nullptr) return false;
  v.assign(p, static_cast<const char*>(nul));
  return true;
}

bool GetDoubles(const Reader& r, const Entry& e, std::vector<double>& v) {
  if (e.type != kDouble) return false;
  v.resize(e.count);
  for (uint32_t i = 0; i < e.count; ++i)
    if (!r.F64(e.valueOffset + size_t(i) * 8, v[i])) return false;
  return true;
}

void Put16(std::vector<uint8_t>& out, uint16_t v, bool little) {
  uint8_t b[2];
  byteorder::Store16(b, v, little);
  out.insert(out.end(), b, b + 2);
}

void Put32(std::vector<uint8_t>& out, uint32_t v, bool little) {
  uint8_t b[4];
  byteorder::Store32(b, v, little);
  out.insert(out.end(), b, b + 4);
}

void Patch32(std::vector<uint8_t>& out, size_t offset, uint32_t v, bool little) {
  byteorder::Store32(out.data() + offset, v, little);
}

void DirectoryWriter::Add(uint16_t tag, uint16_t type, uint32_t count, std::vector<uint8_t> bytes) {
  entries_.push_back(Pending{tag, type, count, std::move(bytes)});
}

void DirectoryWriter::Short(uint16_t tag, std::initializer_list<uint16_t> values) {
  std::vector<uint8_t> b;
  for (uint16_t v : values) Put16(b, v, little_);
  Add(tag, kShort, static_cast<uint32_t>(values.size()), std::move(b));
}

void DirectoryWriter::Long(uint16_t tag, uint32_t value) {
  std::vector<uint8_t> b;
  Put32(b, value, little_);
  Add(tag, kLong, 1, std::move(b));
}

void DirectoryWriter::Ascii(uint16_t tag, const std::string& text) {
  std::vector<uint8_t> b(text.begin(), text.end());
  b.push_back(0);
  const uint32_t n = static_cast<uint32_t>(b.size());
  Add(tag, kAscii, n, std::move(b));
}

void DirectoryWriter::Doubles(uint16_t tag, const std::vector<double>& values) {
  std::vector<uint8_t> b;
  for (double d : values) {
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    for (int i = 0; i < 8; ++i) b.push_back(uint8_t(bits >> (little_ ? 8 * i : 8 * (7 - i))));
  }
  Add(tag, kDouble, static_cast<uint32_t>(values.size()), std::move(b));
}

size_t DirectoryWriter::WriteTo(std::vector<uint8_t>& out) {
  std::sort(entries_.begin(), entries_.end(),
            [](const Pending& a, const Pending& b) { return a.tag < b.tag; });
  if (out.size() % 2) out.push_back(0);
  const size_t dir = out.size();
  size_t values = dir + 2 + entries_.size() * 12 + 4;
  Put16(out, static_cast<uint16_t>(entries_.size()), little_);
  for (Pending& e : entries_) {
    Put16(out, e.tag, little_);
    Put16(out, e.type, little_);
    Put32(out, e.count, little_);
    e.field = out.size();
    if (e.bytes.size() <= 4) {
      // Inline values are left-justified in the 4-byte field.
      for (size_t i = 0; i < 4; ++i) out.push_back(i < e.bytes.size() ? e.bytes[i] : 0);
    } else {
      Put32(out, static_cast<uint32_t>(values), little_);
      values += e.bytes.size() + (e.bytes.size() % 2);
    }
  }
  Put32(out, 0, little_);  // no next directory
  for (const Pending& e : entries_) {
    if (e.bytes.size() <= 4) continue;
    out.insert(out.end(), e.bytes.begin(), e.bytes.end());
    if (e.bytes.size() % 2) out.push_back(0);
  }
  return dir;
}

size_t DirectoryWriter::ValueField(uint16_t tag) const {
  for (const Pending& e : entries_)
    if (e.tag == tag) return e.field;
  return 0;
}

}  // namespace norrik::zpt::tiff
