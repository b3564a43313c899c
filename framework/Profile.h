// One private-profile (INI) file reached through the Windows profile
// functions. A name without a folder lives in the Windows directory.
#pragma once
#include <windows.h>

#include <string>

namespace fw {

class ProfileFile {
 public:
  explicit ProfileFile(std::string fileName) : m_fileName(std::move(fileName)) {}
  const std::string& FileName() const { return m_fileName; }

  // The whole value, however long; the default when the key is missing.
  std::string GetString(const char* section, const char* key, const char* defaultText) const;
  // The value as read into a buffer of bufferSize characters (the value is
  // cut to bufferSize - 1 characters).
  std::string GetString(const char* section, const char* key, const char* defaultText, size_t bufferSize) const;
  // The value's leading decimal integer; the default when the key is missing
  // or empty, 0 when the text holds no number.
  int GetInt(const char* section, const char* key, int defaultValue) const;

  bool WriteString(const char* section, const char* key, const std::string& value) const;
  bool WriteInt(const char* section, const char* key, int value) const;  // "%d"

 private:
  std::string m_fileName;
};

}  // namespace fw
