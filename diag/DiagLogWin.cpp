// The diagnostic log on Windows: the environment and Farlow.INI name the file;
// each line is one write at the file's end, shared with the other modules.
#include <windows.h>

#include <cstdio>

#include "diag/DiagLog.h"

namespace diag::platform {

const char kLineEnd[] = "\r\n";

namespace {
std::string Environment(const char* name) {
  char value[MAX_PATH + 1] = {};
  const DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
  return n > 0 && n < sizeof value ? std::string(value, n) : std::string();
}
std::string Setting(const char* key) {
  char value[MAX_PATH + 1] = {};
  const DWORD n = GetPrivateProfileStringA("Diagnostics", key, "", value, sizeof value, "Farlow.INI");
  return std::string(value, n < sizeof value ? n : 0);
}
}  // namespace

void Lookup(std::string& path, std::string& limitKb) {
  path = Environment("TAMBER_LOG");
  limitKb = Environment("TAMBER_LOG_LIMIT_KB");
  if (path.empty()) path = Setting("LogFile");
  if (limitKb.empty()) limitKb = Setting("LogLimitKB");
}

void Now(char (&out)[32]) {
  SYSTEMTIME t;
  GetLocalTime(&t);
  std::snprintf(out, sizeof out, "%04u-%02u-%02u %02u:%02u:%02u.%03u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                t.wSecond, t.wMilliseconds);
}

uint32_t ProcessId() { return GetCurrentProcessId(); }

uint64_t FileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA a;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &a)) return 0;
  return (static_cast<uint64_t>(a.nFileSizeHigh) << 32) | a.nFileSizeLow;
}

bool Append(const std::string& path, const char* text, size_t size, bool afresh) {
  // The error mode keeps a missing drive from asking the user anything.
  const UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS);
  HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         afresh ? CREATE_ALWAYS : OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  SetErrorMode(previous);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD done = 0;
  const bool ok = SetFilePointer(f, 0, nullptr, FILE_END) != INVALID_SET_FILE_POINTER &&
                  WriteFile(f, text, static_cast<DWORD>(size), &done, nullptr) && done == size;
  CloseHandle(f);
  return ok;
}

}  // namespace diag::platform
