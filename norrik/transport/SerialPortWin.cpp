// The Win32 serial transport: CreateFileA on "COM%d", SetupComm, SetCommState,
// SetCommTimeouts, and reads that wait for the first byte up to a time-out; and
// the list of the system's serial ports.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Transport.h"
#include "norrik/Norrik.h"

namespace norrik {
namespace {

constexpr DWORD kQueueBytes = 32768;
constexpr size_t kMaxWrite = 4096;  // larger writes gain nothing and can stall a pty

class SerialPort final : public proto::ByteChannel {
 public:
  explicit SerialPort(HANDLE h) : handle_(h) {}
  ~SerialPort() override { CloseHandle(handle_); }

  int Read(uint8_t* buffer, size_t size, int timeoutMs) override {
    if (!timeoutsSet_) {
      // MAXDWORD / 0 / 0: a read returns at once with what has arrived. Waiting
      // for the first byte is done here, since not every serial implementation
      // honours the MAXDWORD / MAXDWORD / constant form.
      COMMTIMEOUTS t{};
      t.ReadIntervalTimeout = MAXDWORD;
      t.WriteTotalTimeoutMultiplier = 2;
      t.WriteTotalTimeoutConstant = 2000;
      if (!SetCommTimeouts(handle_, &t)) return -1;
      timeoutsSet_ = true;
    }
    const DWORD start = GetTickCount();
    for (;;) {
      DWORD got = 0;
      if (!ReadFile(handle_, buffer, static_cast<DWORD>(size), &got, nullptr)) return -1;
      if (got > 0) return static_cast<int>(got);
      if (GetTickCount() - start >= static_cast<DWORD>(timeoutMs)) return 0;
      Sleep(1);
    }
  }

  bool Write(const uint8_t* data, size_t size) override {
    while (size > 0) {
      const DWORD piece = static_cast<DWORD>(size < kMaxWrite ? size : kMaxWrite);
      DWORD done = 0;
      if (!WriteFile(handle_, data, piece, &done, nullptr) || done == 0) return false;
      data += done;
      size -= done;
    }
    return true;
  }

  bool SetSpeed(uint32_t bps) override {
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(handle_, &dcb)) return false;
    dcb.BaudRate = bps;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fParity = FALSE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fNull = FALSE;
    dcb.fAbortOnError = FALSE;
    return SetCommState(handle_, &dcb) != 0;
  }

  uint32_t NowMs() override { return GetTickCount(); }

 private:
  HANDLE handle_;
  bool timeoutsSet_ = false;
};

}  // namespace

namespace {

// "COM12" (any case) -> 12; 0 for anything else or a number outside 1-256.
int ComNumber(const char* name) {
  if (_strnicmp(name, "COM", 3) != 0) return 0;
  const char* digits = name + 3;
  if (!*digits || std::strlen(digits) > 3 || digits[0] == '0') return 0;
  for (const char* d = digits; *d; ++d)
    if (*d < '0' || *d > '9') return 0;
  const int n = std::atoi(digits);
  return n >= 1 && n <= kMaxSerialPort ? n : 0;
}

void FromDeviceMap(bool (&seen)[kMaxSerialPort + 1]) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  for (DWORD i = 0; i < 1024; ++i) {
    char name[256], data[64] = {};
    DWORD nameSize = sizeof name, dataSize = sizeof data - 1, type = 0;
    const LONG rc = RegEnumValueA(key, i, name, &nameSize, nullptr, &type, reinterpret_cast<BYTE*>(data), &dataSize);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc != ERROR_SUCCESS || type != REG_SZ) continue;
    data[std::min<DWORD>(dataSize, sizeof data - 1)] = 0;
    seen[ComNumber(data)] = true;
  }
  RegCloseKey(key);
}

void FromDosDevices(bool (&seen)[kMaxSerialPort + 1]) {
  std::string names(65536, '\0');
  DWORD n = QueryDosDeviceA(nullptr, names.data(), static_cast<DWORD>(names.size()));
  if (n == 0 && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
    names.assign(1 << 20, '\0');
    n = QueryDosDeviceA(nullptr, names.data(), static_cast<DWORD>(names.size()));
  }
  for (size_t at = 0; at < n && names[at];) {
    const char* name = names.c_str() + at;
    seen[ComNumber(name)] = true;
    at += std::strlen(name) + 1;
  }
}

// Under Wine a COM port is a link in the prefix's dosdevices folder, which
// the device names above do not list unless Wine made the link itself.
void FromWinePrefix(bool (&seen)[kMaxSerialPort + 1]) {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  if (!ntdll || !GetProcAddress(ntdll, "wine_get_version")) return;
  using DosName = WCHAR*(CDECL*)(const char*);
  auto dosName = reinterpret_cast<DosName>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_dos_file_name")));
  if (!dosName) return;
  std::string prefix;
  if (const char* p = std::getenv("WINEPREFIX"); p && *p) {
    prefix = p;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    prefix = std::string(home) + "/.wine";
  } else {
    return;
  }
  WCHAR* folder = dosName((prefix + "/dosdevices/").c_str());
  if (!folder) return;
  std::wstring pattern = std::wstring(folder) + L"com*";
  HeapFree(GetProcessHeap(), 0, folder);
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW(pattern.c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    char name[16] = {};
    if (WideCharToMultiByte(CP_ACP, 0, found.cFileName, -1, name, sizeof name, nullptr, nullptr) > 0)
      seen[ComNumber(name)] = true;
  } while (FindNextFileW(h, &found));
  FindClose(h);
}

HANDLE OpenPortHandle(int port) {
  char name[24];
  // COM1-COM9 open by their plain names; higher ones need the device namespace.
  if (port <= 9)
    std::snprintf(name, sizeof name, "COM%d", port);
  else
    std::snprintf(name, sizeof name, "\\\\.\\COM%d", port);
  return CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
}

}  // namespace

std::vector<int> ListSerialPorts() {
  bool seen[kMaxSerialPort + 1] = {};
  FromDeviceMap(seen);
  FromDosDevices(seen);
  FromWinePrefix(seen);
  std::vector<int> ports;
  for (int n = 1; n <= kMaxSerialPort; ++n)
    if (seen[n]) ports.push_back(n);
  return ports;
}

bool ProbeSerialPort(int port) {
  if (port < 1 || port > kMaxSerialPort) return false;
  HANDLE h = OpenPortHandle(port);
  if (h == INVALID_HANDLE_VALUE) return false;
  const bool ok = SetupComm(h, 2048, 2048) != 0;
  CloseHandle(h);
  return ok;
}

std::unique_ptr<proto::ByteChannel> OpenSerialPort(int port, int16_t& status) {
  status = NRK_ERR_PORT;
  if (port < 1 || port > kMaxSerialPort) return nullptr;
  HANDLE h = OpenPortHandle(port);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  auto channel = std::make_unique<SerialPort>(h);
  if (!SetupComm(h, kQueueBytes, kQueueBytes) || !channel->SetSpeed(9600)) return nullptr;
  PurgeComm(h, PURGE_RXCLEAR | PURGE_TXCLEAR);
  status = NRK_OK;
  return channel;
}

}  // namespace norrik
