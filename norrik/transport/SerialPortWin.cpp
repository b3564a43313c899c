// The Win32 serial transport: CreateFileA on "COM%d", SetupComm, SetCommState,
// SetCommTimeouts, and reads that wait for the first byte up to a time-out.
#include <windows.h>

#include <cstdio>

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

std::unique_ptr<proto::ByteChannel> OpenSerialPort(int port, int16_t& status) {
  status = NRK_ERR_PORT;
  if (port < 1 || port > 255) return nullptr;
  char name[24];
  // COM1-COM9 open by their plain names; higher ones need the device namespace.
  if (port <= 9)
    std::snprintf(name, sizeof name, "COM%d", port);
  else
    std::snprintf(name, sizeof name, "\\\\.\\COM%d", port);
  HANDLE h = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  auto channel = std::make_unique<SerialPort>(h);
  if (!SetupComm(h, kQueueBytes, kQueueBytes) || !channel->SetSpeed(9600)) return nullptr;
  PurgeComm(h, PURGE_RXCLEAR | PURGE_TXCLEAR);
  status = NRK_OK;
  return channel;
}

}  // namespace norrik
