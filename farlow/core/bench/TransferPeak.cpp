// farlow_transfer_peak: a small TWAIN application for measuring the memory of
// one window-less native transfer. It opens the source manager and the
// source (and loads its acquire library), says "ready" and waits for a first signal file; then ("native")
// enables the source without its window, takes the picture by native
// transfer and holds the bitmap, or ("idle") does nothing; says "held" and
// waits for a second signal file before it frees and closes everything. The
// measuring script reads the process's memory from the outside between the
// two signals; the process's own counters are printed at each step too.
//
// usage: farlow_transfer_peak native|idle GO-FILE-1 GO-FILE-2
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "twain/Twain.h"

namespace {

DSMENTRYPROC g_dsm;
TW_IDENTITY g_app{}, g_source{};
HWND g_window;

TW_UINT16 Call(TW_IDENTITY* dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
  return g_dsm(&g_app, dest, dg, dat, msg, data);
}

void PrintCounters(const char* step) {
  PROCESS_MEMORY_COUNTERS c{};
  c.cb = sizeof c;
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &c, sizeof c)) return;
  std::printf("counters %s: working set %lu KiB, peak working set %lu KiB, private %lu KiB, peak private %lu KiB\n",
              step, static_cast<unsigned long>(c.WorkingSetSize / 1024),
              static_cast<unsigned long>(c.PeakWorkingSetSize / 1024),
              static_cast<unsigned long>(c.PagefileUsage / 1024),
              static_cast<unsigned long>(c.PeakPagefileUsage / 1024));
}

bool WaitForFile(const char* path) {
  for (int i = 0; i < 12000; ++i) {
    if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) return true;
    Sleep(5);
  }
  std::printf("FAIL no signal file %s\n", path);
  return false;
}

// Enables the source without its window and takes the one picture it
// announces by native transfer; the caller owns the bitmap handed back.
HGLOBAL NativeTransfer() {
  TW_USERINTERFACE ui{FALSE, 0, g_window};
  if (Call(&g_source, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui) != TWRC_SUCCESS) {
    std::printf("FAIL MSG_ENABLEDS\n");
    return nullptr;
  }
  SetTimer(g_window, 1, 50, nullptr);
  const DWORD deadline = GetTickCount() + 60000;
  HGLOBAL image = nullptr;
  MSG msg;
  while (GetTickCount() < deadline && GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TW_EVENT event{&msg, MSG_NULL};
    const TW_UINT16 rc = Call(&g_source, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event);
    if (event.TWMessage == MSG_XFERREADY) {
      TW_HANDLE handle = nullptr;
      if (Call(&g_source, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &handle) == TWRC_XFERDONE)
        image = static_cast<HGLOBAL>(handle);
      else
        std::printf("FAIL DAT_IMAGENATIVEXFER\n");
      break;
    }
    if (rc == TWRC_NOTDSEVENT) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  KillTimer(g_window, 1);
  if (!image) std::printf("FAIL no picture\n");
  return image;
}

void EndTransfer(HGLOBAL image) {
  TW_PENDINGXFERS pending{};
  Call(&g_source, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending);
  TW_USERINTERFACE ui{FALSE, 0, g_window};
  Call(&g_source, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
  if (image) GlobalFree(image);
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  if (argc != 4 || (std::strcmp(argv[1], "native") != 0 && std::strcmp(argv[1], "idle") != 0)) {
    std::printf("usage: farlow_transfer_peak native|idle GO-FILE-1 GO-FILE-2\n");
    return 2;
  }
  const bool native = std::strcmp(argv[1], "native") == 0;
  HMODULE dsm = LoadLibraryA("TWAIN_32.DLL");
  g_dsm = dsm ? reinterpret_cast<DSMENTRYPROC>(reinterpret_cast<void*>(GetProcAddress(dsm, "DSM_Entry"))) : nullptr;
  if (!g_dsm) {
    std::printf("FAIL no source manager\n");
    return 1;
  }
  g_app.Version = {1, 0, TWLG_USA, TWCY_USA, "1.0"};
  g_app.ProtocolMajor = 1;
  g_app.ProtocolMinor = 6;
  g_app.SupportedGroups = DG_CONTROL | DG_IMAGE;
  std::strcpy(g_app.ProductName, "farlow_transfer_peak");
  g_window = CreateWindowA("STATIC", "peak", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  std::strcpy(g_source.ProductName, "ORVANE Tamber Snapway");
  if (Call(nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &g_window) != TWRC_SUCCESS ||
      Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &g_source) != TWRC_SUCCESS) {
    std::printf("FAIL cannot open the source\n");
    return 1;
  }
  // The source loads its acquire library when it is first enabled. The
  // libraries' images are loaded here, from the source's own folder, so that
  // what is measured is the transfer's memory and not the mapping of their
  // code and debugging sections (which wine reads in whole).
  HMODULE acquire = nullptr;
  char path[MAX_PATH];
  HMODULE source = GetModuleHandleA("Glimmet.ds");
  const DWORD n = source ? GetModuleFileNameA(source, path, sizeof path) : 0;
  if (n > 0 && n < sizeof path) {
    std::string file(path, n);
    file = file.substr(0, file.find_last_of("\\/") + 1) + "Farlow.dll";
    acquire = LoadLibraryExA(file.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  }
  if (!acquire) {
    std::printf("FAIL cannot load the acquire library beside the source\n");
    return 1;
  }
  PrintCounters("opened");
  std::printf("ready\n");
  int status = 0;
  if (WaitForFile(argv[2])) {
    PrintCounters("before");
    HGLOBAL image = native ? NativeTransfer() : nullptr;
    if (native && !image) status = 1;
    if (image) std::printf("picture: %lu bytes\n", static_cast<unsigned long>(GlobalSize(image)));
    PrintCounters("after");
    std::printf("held\n");
    if (!WaitForFile(argv[3])) status = 1;
    if (native) EndTransfer(image);
  } else {
    status = 1;
  }
  Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &g_source);
  Call(nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &g_window);
  FreeLibrary(acquire);
  std::printf("%s\n", status ? "farlow_transfer_peak: failures" : "farlow_transfer_peak: ok");
  return status;
}
