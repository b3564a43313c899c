// Profile file access through GetPrivateProfileStringA and
// WritePrivateProfileStringA.
#include "framework/Profile.h"

#include <cstdio>
#include <vector>

#include "framework/TextNumbers.h"

namespace fw {

std::string ProfileFile::GetString(const char* section, const char* key, const char* defaultText) const {
  // The profile function cuts a value to the buffer and then returns its
  // size - 1: grow the buffer until the value fits.
  std::vector<char> buffer(256);
  for (;;) {
    DWORD n = GetPrivateProfileStringA(section, key, defaultText, buffer.data(), static_cast<DWORD>(buffer.size()),
                                       m_fileName.c_str());
    if (n + 1 < buffer.size() || buffer.size() >= (1u << 20)) return std::string(buffer.data(), n);
    buffer.resize(buffer.size() * 4);
  }
}

std::string ProfileFile::GetString(const char* section, const char* key, const char* defaultText,
                                   size_t bufferSize) const {
  if (bufferSize == 0) return {};
  std::vector<char> buffer(bufferSize);
  DWORD n = GetPrivateProfileStringA(section, key, defaultText, buffer.data(), static_cast<DWORD>(bufferSize),
                                     m_fileName.c_str());
  return std::string(buffer.data(), n < bufferSize ? n : bufferSize - 1);
}

int ProfileFile::GetInt(const char* section, const char* key, int defaultValue) const {
  const std::string text = GetString(section, key, "");
  if (text.empty()) return defaultValue;
  return ParseDecimalInt(text);
}

bool ProfileFile::WriteString(const char* section, const char* key, const std::string& value) const {
  return WritePrivateProfileStringA(section, key, value.c_str(), m_fileName.c_str()) != FALSE;
}

bool ProfileFile::WriteInt(const char* section, const char* key, int value) const {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  return WriteString(section, key, text);
}

}  // namespace fw
