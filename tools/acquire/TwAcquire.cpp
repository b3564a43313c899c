// twacquire: a command-line TWAIN application. It opens the source manager,
// lists the sources, opens one by name, reads and negotiates capabilities and
// acquires pictures by native, memory or file transfer, printing the outcome
// of each step (and the condition code of every failure).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "CapabilityText.h"
#include "common/ByteOrder.h"
#include "testing/ProcessResources.h"
#include "twain/Twain.h"

using namespace twacquire;

namespace {

constexpr char kDefaultSource[] = "ORVANE Tamber Snapway";

HMODULE g_dsmModule;
DSMENTRYPROC g_dsm;
// --twain2: the application presents itself as a TWAIN 2 one and, once the
// source manager hands its entry points, keeps every handle it receives or
// gives in the manager's memory.
bool g_twain2 = false;
std::string g_dsmName = "TWAIN_32.DLL";
TW_ENTRYPOINT g_entry{};
bool g_managerMemory = false;
int g_handlesReceived = 0, g_handlesFreed = 0;

void* LockMemory(TW_HANDLE h) { return g_managerMemory ? g_entry.DSM_MemLock(h) : GlobalLock(h); }
void UnlockMemory(TW_HANDLE h) {
  if (g_managerMemory) g_entry.DSM_MemUnlock(h);
  else GlobalUnlock(h);
}
void FreeMemory(TW_HANDLE h) {
  if (g_managerMemory) g_entry.DSM_MemFree(h);
  else GlobalFree(h);
}
TW_HANDLE AllocMemory(TW_UINT32 size) {
  if (!g_managerMemory) return GlobalAlloc(GHND, size);
  TW_HANDLE h = g_entry.DSM_MemAllocate(size);
  if (void* p = h ? g_entry.DSM_MemLock(h) : nullptr) {
    std::memset(p, 0, size);
    g_entry.DSM_MemUnlock(h);
  }
  return h;
}
// The bytes a container holds by its own counts (a block of the manager's has no size to ask).
size_t ContainerBytes(TW_UINT16 conType, const uint8_t* p) {
  static const size_t kItemSizes[] = {1, 2, 4, 1, 2, 4, 2, 4, 16, 34, 66, 130, 256};
  const uint16_t type = byteorder::LoadLe16(p);
  const size_t item = type < 13 ? kItemSizes[type] : 0;
  const uint32_t n = byteorder::LoadLe32(p + 2);
  switch (conType) {
    case TWON_ONEVALUE: return 2 + (item > 4 ? item : 4);
    case TWON_RANGE: return 22;
    case TWON_ARRAY: return 6 + size_t(n) * item;
    case TWON_ENUMERATION: return 14 + size_t(n) * item;
  }
  return 0;
}
TW_IDENTITY g_app{};
TW_IDENTITY g_source{};
bool g_dsmOpen = false, g_sourceOpen = false;
HWND g_window;
int g_failures = 0;

TW_UINT16 Call(TW_IDENTITY* dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
  return g_dsm(&g_app, dest, dg, dat, msg, data);
}

TW_UINT16 ConditionCode(TW_IDENTITY* dest) {
  TW_STATUS status{};
  Call(dest, DG_CONTROL, DAT_STATUS, MSG_GET, &status);
  return status.ConditionCode;
}

// Prints a failed step with the condition code that explains it.
bool Check(const char* step, TW_UINT16 rc, TW_IDENTITY* dest, std::initializer_list<TW_UINT16> good = {TWRC_SUCCESS}) {
  for (TW_UINT16 g : good)
    if (rc == g) return true;
  TW_UINT16 cc = (rc == TWRC_FAILURE || rc == TWRC_CHECKSTATUS) ? ConditionCode(dest) : 0;
  std::printf("FAIL %s rc=%u cc=%u\n", step, rc, cc);
  ++g_failures;
  return false;
}

void PrintIdentity(const char* label, const TW_IDENTITY& id) {
  std::printf("%s: Id=%lu Manufacturer=\"%.34s\" ProductFamily=\"%.34s\" ProductName=\"%.34s\"\n", label,
              static_cast<unsigned long>(id.Id), id.Manufacturer, id.ProductFamily, id.ProductName);
  std::printf("%s: Version=%u.%u Language=%u Country=%u Info=\"%.34s\" Protocol=%u.%u Groups=%lu\n", label,
              id.Version.MajorNum, id.Version.MinorNum, id.Version.Language, id.Version.Country, id.Version.Info,
              id.ProtocolMajor, id.ProtocolMinor, static_cast<unsigned long>(id.SupportedGroups));
}

// The source's window, driven as a user would: a script of actions given
// before --acquire ui, run while twacquire's message loop waits for the
// transfers. Clicks are posted, so that they reach the window through the
// loop that is running at the time: twacquire's own, where they pass through
// DAT_EVENT, or a modal dialog's.
constexpr char kSourceWindowCaption[] = "ORVANE Tamber Snapway (TWAIN Acquire)";
constexpr int kStatusLine = 200;
constexpr UINT kMarker = WM_APP + 1;

struct UiAction {
  enum Kind { kClick, kSysCommand, kStatus, kEnabled, kReady } kind;
  std::string dialog;  // empty: the source's window; else a dialog's caption
  int control = 0;     // the control to click, or the system command
  std::string file;    // kReady: where the window's place is written
  bool written = false;
};
std::vector<UiAction> g_script;
size_t g_next = 0;
unsigned g_posted = 0, g_seen = 0;  // markers posted after each click, and received

struct FindByCaption {
  const char* caption;
  HWND found;
};
BOOL CALLBACK MatchCaption(HWND w, LPARAM lp) {
  auto* find = reinterpret_cast<FindByCaption*>(lp);
  char text[256] = {};
  GetWindowTextA(w, text, sizeof text);
  if (IsWindowVisible(w) && std::strcmp(text, find->caption) == 0) {
    find->found = w;
    return FALSE;
  }
  return TRUE;
}
// A visible top-level window of this thread with that caption.
HWND ThreadWindow(const char* caption) {
  FindByCaption find{caption, nullptr};
  EnumThreadWindows(GetCurrentThreadId(), MatchCaption, reinterpret_cast<LPARAM>(&find));
  return find.found;
}
HWND SourceWindow() { return ThreadWindow(kSourceWindowCaption); }

// While the source's window is up, every other window of this thread that
// shows (a progress dialog, a message box, the Communication Error dialog) is
// reported once by its caption, so that a test sees what the user saw.
bool g_watchDialogs = false;
std::vector<std::pair<HWND, std::string>> g_dialogsSeen;
BOOL CALLBACK ReportDialog(HWND w, LPARAM) {
  char text[256] = {};
  GetWindowTextA(w, text, sizeof text);
  if (!IsWindowVisible(w) || std::strcmp(text, kSourceWindowCaption) == 0 || std::strcmp(text, "twacquire") == 0)
    return TRUE;
  for (const auto& seen : g_dialogsSeen)
    if (seen.first == w && seen.second == text) return TRUE;
  g_dialogsSeen.emplace_back(w, text);
  std::printf("ui: dialog \"%s\" shown\n", text);
  return TRUE;
}
void ReportDialogs() {
  if (g_watchDialogs) EnumThreadWindows(GetCurrentThreadId(), ReportDialog, 0);
}

// A modal dialog runs its own loop, so an acquisition's deadline can pass
// while one waits for a user who never comes: it is then cancelled (and the
// acquisition fails), so that twacquire still ends and prints what it saw.
DWORD g_deadline = 0;
bool g_acquiring = false;
std::vector<HWND> g_cancelled;
BOOL CALLBACK CancelDialog(HWND w, LPARAM) {
  char text[256] = {};
  GetWindowTextA(w, text, sizeof text);
  if (!IsWindowVisible(w) || std::strcmp(text, kSourceWindowCaption) == 0 || std::strcmp(text, "twacquire") == 0)
    return TRUE;
  for (HWND c : g_cancelled)
    if (c == w) return TRUE;
  g_cancelled.push_back(w);
  std::printf("FAIL the dialog \"%s\" was still up at the deadline: cancelled\n", text);
  ++g_failures;
  PostMessageA(w, WM_COMMAND, IDCANCEL, 0);
  return TRUE;
}
void CancelDialogsPastDeadline() {
  if (g_acquiring && int(g_deadline - GetTickCount()) <= 0)
    EnumThreadWindows(GetCurrentThreadId(), CancelDialog, 0);
}

std::string ControlText(HWND w, int id) {
  char text[512] = {};
  GetDlgItemTextA(w, id, text, sizeof text);
  return text;
}

// Runs the next action when it can run: its window is there and enabled, the
// control to click is enabled, and the previous click has been handled (its
// marker came back). Actions on the source's window run only from
// twacquire's own loop, between its turns (top-level), never from inside a
// handler that pumps messages; actions on a dialog run from whatever loop is
// running, since a modal dialog runs its own.
void RunScript(bool topLevel) {
  while (g_next < g_script.size() && g_seen == g_posted) {
    const UiAction& a = g_script[g_next];
    if (a.dialog.empty() && !topLevel) return;
    HWND w = a.dialog.empty() ? SourceWindow() : ThreadWindow(a.dialog.c_str());
    if (!w) return;
    const char* where = a.dialog.empty() ? "window" : a.dialog.c_str();
    if (a.kind == UiAction::kReady) {
      // Writes "x y width height" of the window once it has painted, then
      // waits until someone (a screenshot taker) has removed the file.
      if (!a.written) {
        RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        RECT rc;
        GetWindowRect(w, &rc);
        FILE* f = std::fopen(a.file.c_str(), "w");
        if (!f) {
          std::printf("FAIL cannot write %s\n", a.file.c_str());
          ++g_failures;
        } else {
          std::fprintf(f, "%ld %ld %ld %ld\n", rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
          std::fclose(f);
        }
        std::printf("ui: %s ready\n", where);
        g_script[g_next].written = true;
        if (f) return;
      }
      if (GetFileAttributesA(a.file.c_str()) != INVALID_FILE_ATTRIBUTES) return;
    } else if (a.kind == UiAction::kSysCommand) {
      if (!IsWindowEnabled(w)) return;
      std::printf("ui: system command %d in %s\n", a.control, where);
      PostMessageA(w, WM_SYSCOMMAND, WPARAM(a.control), 0);
      PostMessageA(g_window, kMarker, ++g_posted, 0);
    } else if (a.kind == UiAction::kEnabled) {
      std::printf("ui: %s %s\n", where, IsWindowEnabled(w) ? "enabled" : "disabled");
    } else if (a.kind == UiAction::kStatus) {
      if (!IsWindowEnabled(w)) return;
      std::printf("ui: status \"%s\"\n", ControlText(w, kStatusLine).c_str());
    } else {
      HWND control = GetDlgItem(w, a.control);
      if (!IsWindowEnabled(w) || !control || !IsWindowEnabled(control)) return;
      std::printf("ui: click %d in %s\n", a.control, where);
      PostMessageA(control, BM_CLICK, 0, 0);
      PostMessageA(g_window, kMarker, ++g_posted, 0);
    }
    ++g_next;
  }
}

LRESULT CALLBACK AppWindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == kMarker) {
    g_seen = unsigned(wp);
    return 0;
  }
  if (m == WM_TIMER) {
    ReportDialogs();
    CancelDialogsPastDeadline();
    RunScript(false);
    return 0;
  }
  return DefWindowProcA(w, m, wp, lp);
}

bool OpenManager() {
  g_dsmModule = LoadLibraryA(g_dsmName.c_str());
  if (!g_dsmModule) {
    std::printf("FAIL load %s error=%lu\n", g_dsmName.c_str(), GetLastError());
    return false;
  }
  g_dsm = reinterpret_cast<DSMENTRYPROC>(reinterpret_cast<void*>(GetProcAddress(g_dsmModule, "DSM_Entry")));
  if (!g_dsm) {
    std::printf("FAIL %s has no DSM_Entry\n", g_dsmName.c_str());
    return false;
  }
  char path[MAX_PATH] = {};
  GetModuleFileNameA(g_dsmModule, path, MAX_PATH);
  std::printf("source manager: %s\n", path);
  g_app.Version = {1, 0, TWLG_USA, TWCY_USA, "1.0"};
  g_app.ProtocolMajor = 1;
  g_app.ProtocolMinor = 6;
  g_app.SupportedGroups = DG_CONTROL | DG_IMAGE;
  if (g_twain2) {
    g_app.ProtocolMajor = 2;
    g_app.ProtocolMinor = 4;
    g_app.SupportedGroups |= DF_APP2;
  }
  std::strcpy(g_app.Manufacturer, "Tamber project");
  std::strcpy(g_app.ProductFamily, "Tools");
  std::strcpy(g_app.ProductName, "twacquire");
  WNDCLASSA wc{};
  wc.lpfnWndProc = AppWindowProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "TwAcquireApplication";
  RegisterClassA(&wc);
  g_window = CreateWindowA(wc.lpszClassName, "twacquire", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, wc.hInstance, nullptr);
  if (!Check("MSG_OPENDSM", Call(nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &g_window), nullptr)) return false;
  g_dsmOpen = true;
  std::printf("application: Id=%lu\n", static_cast<unsigned long>(g_app.Id));
  if (g_twain2 && (g_app.SupportedGroups & DF_DSM2)) {
    g_entry.Size = sizeof g_entry;
    if (Check("DAT_ENTRYPOINT MSG_GET", Call(nullptr, DG_CONTROL, DAT_ENTRYPOINT, MSG_GET, &g_entry), nullptr) &&
        g_entry.DSM_MemAllocate && g_entry.DSM_MemFree && g_entry.DSM_MemLock && g_entry.DSM_MemUnlock) {
      g_managerMemory = true;
      std::printf("source manager: TWAIN 2, its memory functions in use\n");
    }
  } else if (g_twain2) {
    std::printf("source manager: not TWAIN 2\n");
  }
  return true;
}

// What the manager's memory functions counted, where it tells (our manager does).
void PrintManagerMemory() {
  using CountsFn = void(__cdecl*)(LONG*, LONG*, LONG*);
  auto counts = reinterpret_cast<CountsFn>(reinterpret_cast<void*>(GetProcAddress(g_dsmModule, "TamberDsm_MemoryCounts")));
  if (g_managerMemory) std::printf("application handles: received=%d freed=%d\n", g_handlesReceived, g_handlesFreed);
  if (!counts) return;
  LONG allocated = 0, freed = 0, foreign = 0;
  counts(&allocated, &freed, &foreign);
  std::printf("manager memory: allocated=%ld freed=%ld foreign=%ld\n", allocated, freed, foreign);
}

void ListSources() {
  TW_IDENTITY id{};
  TW_UINT16 rc = Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, &id);
  while (rc == TWRC_SUCCESS) {
    std::printf("source: \"%.34s\" by \"%.34s\"\n", id.ProductName, id.Manufacturer);
    rc = Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT, &id);
  }
  Check("list sources", rc, nullptr, {TWRC_ENDOFLIST});
}

bool OpenSource(const std::string& name) {
  std::memset(&g_source, 0, sizeof g_source);
  std::strncpy(g_source.ProductName, name.c_str(), sizeof g_source.ProductName - 1);
  if (!Check("MSG_OPENDS", Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &g_source), nullptr)) return false;
  std::printf("opened: \"%.34s\"\n", g_source.ProductName);
  g_sourceOpen = true;
  return true;
}

void CloseSource() {
  if (!g_sourceOpen) return;
  if (Check("MSG_CLOSEDS", Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &g_source), nullptr)) {
    std::printf("closed\n");
    g_sourceOpen = false;
  }
}

std::vector<uint8_t> TakeContainer(TW_CAPABILITY& cap) {
  std::vector<uint8_t> bytes;
  if (!cap.hContainer) return bytes;
  auto* p = static_cast<uint8_t*>(LockMemory(cap.hContainer));
  if (p) bytes.assign(p, p + (g_managerMemory ? ContainerBytes(cap.ConType, p) : GlobalSize(cap.hContainer)));
  UnlockMemory(cap.hContainer);
  FreeMemory(cap.hContainer);
  if (g_managerMemory) ++g_handlesReceived, ++g_handlesFreed;
  cap.hContainer = nullptr;
  return bytes;
}

bool GetCapability(const char* label, TW_UINT16 msg, uint16_t id, std::vector<uint8_t>* out = nullptr) {
  TW_CAPABILITY cap{id, TWON_DONTCARE16, nullptr};
  std::string step = std::string(label) + " " + CapabilityName(id);
  if (!Check(step.c_str(), Call(&g_source, DG_CONTROL, DAT_CAPABILITY, msg, &cap), &g_source)) return false;
  std::vector<uint8_t> bytes = TakeContainer(cap);
  std::printf("%s %s (%u): %s\n", label, CapabilityName(id), id, FormatContainer(cap.ConType, bytes).c_str());
  if (out) *out = bytes;
  return true;
}

void AllCapabilities() {
  std::vector<uint8_t> ids;
  if (!GetCapability("MSG_GET", MSG_GET, CAP_SUPPORTEDCAPS, &ids) || ids.size() < 6) return;
  uint32_t n = byteorder::LoadLe32(ids.data() + 2);
  for (uint32_t i = 0; i < n && 6 + 2 * i + 1 < ids.size(); ++i) {
    uint16_t id = byteorder::LoadLe16(ids.data() + 6 + 2 * i);
    GetCapability("MSG_GET", MSG_GET, id);
    GetCapability("MSG_GETCURRENT", MSG_GETCURRENT, id);
    GetCapability("MSG_GETDEFAULT", MSG_GETDEFAULT, id);
  }
}

// --set CAP=TYPE:VALUE sets a single value.
void SetCapability(const std::string& arg) {
  size_t eq = arg.find('='), colon = arg.find(':', eq == std::string::npos ? 0 : eq);
  int id = eq == std::string::npos ? -1 : ParseCapability(arg.substr(0, eq));
  int type = colon == std::string::npos ? -1 : ParseItemType(arg.substr(eq + 1, colon - eq - 1));
  if (id < 0 || type < 0) {
    std::printf("FAIL bad --set argument \"%s\" (want CAP=TYPE:VALUE)\n", arg.c_str());
    ++g_failures;
    return;
  }
  std::string value = arg.substr(colon + 1);
  size_t size = type >= TWTY_STR32 && type <= TWTY_STR255 ? (type == TWTY_STR32 ? 34 : type == TWTY_STR64 ? 66 : type == TWTY_STR128 ? 130 : 256) : 4;
  TW_HANDLE block = AllocMemory(TW_UINT32(2 + size));
  auto* p = static_cast<uint8_t*>(LockMemory(block));
  byteorder::StoreLe16(p, uint16_t(type));
  if (size > 4) {
    std::strncpy(reinterpret_cast<char*>(p + 2), value.c_str(), size - 1);
  } else {
    uint32_t v = uint32_t(std::strtol(value.c_str(), nullptr, 0));
    if (type == TWTY_FIX32) {
      double d = std::atof(value.c_str());
      int16_t whole = int16_t(d < 0 ? -int(-d) - (d != int(d) ? 1 : 0) : int(d));
      v = uint16_t(whole) | uint32_t(uint16_t((d - whole) * 65536.0)) << 16;
    }
    byteorder::StoreLe32(p + 2, v);
  }
  UnlockMemory(block);
  TW_CAPABILITY cap{uint16_t(id), TWON_ONEVALUE, block};
  std::string step = std::string("MSG_SET ") + CapabilityName(uint16_t(id));
  if (Check(step.c_str(), Call(&g_source, DG_CONTROL, DAT_CAPABILITY, MSG_SET, &cap), &g_source))
    std::printf("MSG_SET %s (%d): ok\n", CapabilityName(uint16_t(id)), id);
  FreeMemory(block);
}

void ResetCapability(const std::string& arg) {
  int id = ParseCapability(arg);
  TW_CAPABILITY cap{uint16_t(id < 0 ? 0 : id), TWON_DONTCARE16, nullptr};
  std::string step = std::string("MSG_RESET ") + CapabilityName(cap.Cap);
  if (Check(step.c_str(), Call(&g_source, DG_CONTROL, DAT_CAPABILITY, MSG_RESET, &cap), &g_source))
    std::printf("MSG_RESET %s (%u): ok\n", CapabilityName(cap.Cap), cap.Cap);
}

// Writes a packed bitmap as a BMP file.
bool SaveDib(const std::string& file, const uint8_t* dib, size_t size) {
  if (size < 40) return false;
  uint32_t sizeImage = size - 40;
  BITMAPFILEHEADER h{};
  h.bfType = 0x4D42;
  h.bfOffBits = 54;
  h.bfSize = 54 + sizeImage;
  FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(&h, sizeof h, 1, f) == 1 && std::fwrite(dib, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

// The bytes of a packed bitmap: its header, colour table and rows (a global
// block may be larger than what it holds).
size_t DibSize(const uint8_t* dib, size_t blockSize) {
  if (blockSize < sizeof(BITMAPINFOHEADER)) return blockSize;
  BITMAPINFOHEADER h;
  std::memcpy(&h, dib, sizeof h);
  size_t size = size_t(h.biSize) + size_t(h.biClrUsed) * 4 + size_t(h.biSizeImage);
  return h.biSize == sizeof h && h.biSizeImage > 0 && size <= blockSize ? size : blockSize;
}

bool TransferOne(const std::string& mech, const std::string& outDir, int index) {
  TW_IMAGEINFO info{};
  if (!Check("DAT_IMAGEINFO", Call(&g_source, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), &g_source)) return false;
  std::printf("image %d: %ldx%ld %d bits\n", index, long(info.ImageWidth), long(info.ImageLength), info.BitsPerPixel);
  // A file transfer may name its format: file:tiff, file:jpeg, file:png (file alone is BMP).
  struct FileFormat { const char* mech; TW_UINT16 format; const char* extension; };
  static const FileFormat kFormats[] = {{"file", TWFF_BMP, ".bmp"}, {"file:bmp", TWFF_BMP, ".bmp"},
                                        {"file:tiff", TWFF_TIFF, ".tif"}, {"file:jpeg", TWFF_JFIF, ".jpg"},
                                        {"file:png", TWFF_PNG, ".png"}};
  const FileFormat* fileFormat = &kFormats[0];
  for (const FileFormat& f : kFormats)
    if (mech == f.mech) fileFormat = &f;
  std::string file = outDir + "\\picture" + std::to_string(index) +
                     (mech == "native" || mech == "memory" ? ".bmp" : fileFormat->extension);
  if (mech == "native") {
    // A TW_HANDLE: pointer-sized, as the source writes it.
    TW_HANDLE handle = nullptr;
    TW_UINT16 rc = Call(&g_source, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &handle);
    if (!Check("DAT_IMAGENATIVEXFER", rc, &g_source, {TWRC_XFERDONE})) return false;
    HGLOBAL h = static_cast<HGLOBAL>(handle);
    auto* dib = static_cast<uint8_t*>(LockMemory(h));
    // A block of the manager's has no size to ask: the bitmap's header tells.
    const size_t size = dib ? DibSize(dib, g_managerMemory ? SIZE_MAX : GlobalSize(h)) : 0;
    bool saved = dib && size != SIZE_MAX && SaveDib(file, dib, size);
    UnlockMemory(h);
    FreeMemory(h);
    if (g_managerMemory) ++g_handlesReceived, ++g_handlesFreed;
    if (!saved) return false;
  } else if (mech == "memory") {
    TW_SETUPMEMXFER setup{};
    if (!Check("DAT_SETUPMEMXFER", Call(&g_source, DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &setup), &g_source))
      return false;
    uint32_t row = setup.MinBufSize, height = uint32_t(info.ImageLength);
    std::vector<uint8_t> strip(size_t(row) * 37), image(size_t(row) * height);
    TW_UINT16 rc;
    do {
      TW_IMAGEMEMXFER xfer{};
      xfer.Memory = {TWMF_APPOWNS | TWMF_POINTER, uint32_t(strip.size()), strip.data()};
      rc = Call(&g_source, DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &xfer);
      if (rc != TWRC_SUCCESS && rc != TWRC_XFERDONE) break;
      // Strips come top-down in R, G, B; the BMP wants bottom-up B, G, R.
      for (uint32_t r = 0; r < xfer.Rows; ++r) {
        uint8_t* dst = image.data() + size_t(height - 1 - (xfer.YOffset + r)) * row;
        const uint8_t* src = strip.data() + size_t(r) * row;
        for (uint32_t x = 0; x < xfer.Columns; ++x) {
          dst[3 * x] = src[3 * x + 2];
          dst[3 * x + 1] = src[3 * x + 1];
          dst[3 * x + 2] = src[3 * x];
        }
      }
    } while (rc == TWRC_SUCCESS);
    if (!Check("DAT_IMAGEMEMXFER", rc, &g_source, {TWRC_XFERDONE})) return false;
    std::vector<uint8_t> dib(40 + image.size());
    BITMAPINFOHEADER bih{};
    bih.biSize = 40, bih.biWidth = info.ImageWidth, bih.biHeight = info.ImageLength, bih.biPlanes = 1;
    bih.biBitCount = 24, bih.biSizeImage = image.size();
    std::memcpy(dib.data(), &bih, 40);
    std::memcpy(dib.data() + 40, image.data(), image.size());
    if (!SaveDib(file, dib.data(), dib.size())) return false;
  } else {
    TW_SETUPFILEXFER setup{};
    std::strncpy(setup.FileName, file.c_str(), sizeof setup.FileName - 1);
    setup.Format = fileFormat->format;
    if (!Check("DAT_SETUPFILEXFER", Call(&g_source, DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &setup), &g_source))
      return false;
    if (!Check("DAT_IMAGEFILEXFER", Call(&g_source, DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, nullptr), &g_source,
               {TWRC_XFERDONE}))
      return false;
  }
  std::printf("saved: %s\n", file.c_str());
  return true;
}

// Enables the source and runs the message loop until every announced picture
// has been transferred and, without the window, until the source asks to be
// closed (it should after the last transfer), or until it asks at any time.
void Acquire(bool showUI, const std::string& mech, const std::string& outDir, int timeoutSeconds) {
  static int round = 0;
  std::printf("acquire %d: %s %s %s\n", ++round, showUI ? "ui" : "noui", mech.c_str(), outDir.c_str());
  // The script given before this step is this acquisition's.
  std::vector<UiAction> script;
  script.swap(g_script);
  if (showUI) g_script = script;
  g_next = 0;
  TW_USERINTERFACE ui{TW_BOOL(showUI), 0, g_window};
  if (!Check("MSG_ENABLEDS", Call(&g_source, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), &g_source)) {
    g_script.clear();
    return;
  }
  std::printf("enabled\n");
  if (showUI && !SourceWindow()) std::printf("ui: no source window\n");
  DWORD deadline = GetTickCount() + DWORD(timeoutSeconds) * 1000;
  g_deadline = deadline;
  g_acquiring = true;
  g_cancelled.clear();
  g_watchDialogs = showUI;
  g_dialogsSeen.clear();
  SetTimer(g_window, 1, 30, nullptr);
  bool done = false, transferred = false;
  int index = 0, closeRequests = 0;
  MSG msg;
  while (!done && int(deadline - GetTickCount()) > 0 && GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TW_EVENT event{&msg, MSG_NULL};
    TW_UINT16 rc = Call(&g_source, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event);
    if (event.TWMessage == MSG_XFERREADY) {
      std::printf("event: MSG_XFERREADY\n");
      // The source's window, if it shows one, waits while the pictures move.
      if (HWND w = showUI ? SourceWindow() : nullptr) std::printf("ui: window %s\n", IsWindowEnabled(w) ? "enabled" : "disabled");
      TW_PENDINGXFERS pending{};
      bool allDone = true;
      do {
        if (!TransferOne(mech, outDir, index++)) {
          ++g_failures;
          allDone = false;
        }
        pending = {};
        if (!Check("MSG_ENDXFER", Call(&g_source, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), &g_source))
          break;
        std::printf("pending: %u\n", pending.Count);
      } while (pending.Count > 0);
      if (HWND w = showUI ? SourceWindow() : nullptr) std::printf("ui: window %s\n", IsWindowEnabled(w) ? "enabled" : "disabled");
      transferred = true;
      // Without the window the source asks to be closed after its last
      // transfer: the request is queued by then and comes with the next
      // messages. After a failed transfer it does not come.
      if (!showUI) deadline = GetTickCount() + (allDone ? 1000 : 300);
    } else if (event.TWMessage == MSG_CLOSEDSREQ) {
      std::printf("event: MSG_CLOSEDSREQ\n");
      // With the window, a little longer: a second request would show.
      if (!showUI || closeRequests++ > 0) done = true;
      else deadline = GetTickCount() + 500;
    }
    if (rc == TWRC_NOTDSEVENT) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    } else if (msg.hwnd == g_window && msg.message == kMarker) {
      // A source manager may hand a notification over with whatever message
      // comes next, ours included: the marker still counts.
      g_seen = unsigned(msg.wParam);
    }
    if (showUI) RunScript(true);
  }
  KillTimer(g_window, 1);
  g_watchDialogs = false;
  g_acquiring = false;
  if (closeRequests == 1) done = true;
  if (!done) {
    if (transferred && !showUI) {
      std::printf("no close request\n");
    } else {
      std::printf("FAIL timed out waiting for the source\n");
      ++g_failures;
    }
  }
  if (g_next < g_script.size()) {
    std::printf("FAIL the window script stopped at its action %u of %u\n", unsigned(g_next + 1), unsigned(g_script.size()));
    ++g_failures;
  }
  g_script.clear();
  if (Check("MSG_DISABLEDS", Call(&g_source, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), &g_source))
    std::printf("disabled\n");
}

// What the process holds (counted by probing: see ProcessResources.h).
void PrintResources() {
  const ProcessResources r = CountProcessResources();
  std::printf("resources: gdi=%u handles=%u private=%llu\n", r.gdiObjects, r.handles, r.privateBytes);
}

// Writes TEXT to FILE, each word on a line of its own (the camera emulator's
// control file, changed between acquisitions).
void WriteLines(const std::string& file, const std::string& text) {
  FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) {
    std::printf("FAIL cannot write %s\n", file.c_str());
    ++g_failures;
    return;
  }
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    if (end > at) std::fprintf(f, "%s\n", text.substr(at, end - at).c_str());
    at = end + 1;
  }
  std::fclose(f);
  std::printf("wrote: %s\n", file.c_str());
}

void Usage() {
  std::printf(
      "usage: twacquire [steps]\n"
      "  --list                    list the sources\n"
      "  --open [NAME]             open a source (default \"%s\")\n"
      "  --identity                print the open source's identity\n"
      "  --caps                    get every supported capability\n"
      "  --get CAP | --getcurrent CAP | --getdefault CAP\n"
      "  --set CAP=TYPE:VALUE      set a single value (TYPE: UINT16, INT16, BOOL, FIX32, STR128, ...)\n"
      "  --reset CAP\n"
      "  --acquire ui|noui native|memory|file[:tiff|:jpeg|:png] DIR [SECONDS]\n"
      "  --ui-click ID             the next --acquire ui clicks control ID of the source's window\n"
      "  --ui-dialog-click CAPTION ID  ... or of its dialog with that caption\n"
      "  --ui-status               ... prints the window's status line\n"
      "  --ui-enabled              ... prints whether the window is enabled\n"
      "  --ui-syscommand [CAPTION] ID  ... sends the window (or dialog) a system command\n"
      "  --ui-ready [CAPTION] FILE ... writes the window's place to FILE and waits until it is gone\n"
      "  --repeat N STEP           run the next step N times\n"
      "  --resources               print the GDI objects, handles and private bytes held\n"
      "  --write FILE TEXT         write TEXT to FILE, one word a line\n"
      "  --sleep MS                wait (a pulled cable plugged back, say)\n"
      "  --close                   close the source\n"
      "  --twain2                  (first) present a TWAIN 2 application and use the manager's memory\n"
      "  --dsm NAME                (first) load the source manager NAME instead of TWAIN_32.DLL\n",
      kDefaultSource);
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  if (argc < 2) {
    Usage();
    return 2;
  }
  // Options about the application itself come first.
  int first = 1;
  while (first < argc) {
    if (std::strcmp(argv[first], "--twain2") == 0) {
      g_twain2 = true;
      ++first;
    } else if (std::strcmp(argv[first], "--dsm") == 0 && first + 1 < argc) {
      g_dsmName = argv[first + 1];
      first += 2;
    } else {
      break;
    }
  }
  if (!OpenManager()) return 1;
  int repeat = 1, repeatFrom = 0;
  for (int i = first; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&](const char* fallback) -> std::string {
      if (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0) return argv[++i];
      return fallback ? fallback : "";
    };
    if (a == "--repeat") {
      repeat = std::atoi(next("1").c_str());
      repeatFrom = i + 1;
      continue;
    }
    if (a.rfind("--ui-", 0) == 0) {
      UiAction action{UiAction::kClick, "", 0};
      if (a == "--ui-status") action.kind = UiAction::kStatus;
      else if (a == "--ui-enabled") action.kind = UiAction::kEnabled;
      else if (a == "--ui-dialog-click") action.dialog = next("");
      else if (a == "--ui-syscommand" || a == "--ui-ready") {
        // An optional dialog caption comes before the last argument.
        action.kind = a == "--ui-ready" ? UiAction::kReady : UiAction::kSysCommand;
        std::string first = next("");
        if (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0) {
          action.dialog = first;
          first = argv[++i];
        }
        if (action.kind == UiAction::kReady) action.file = first;
        else action.control = std::atoi(first.c_str());
      }
      else if (a != "--ui-click") {
        std::printf("FAIL unknown step %s\n", a.c_str());
        ++g_failures;
        break;
      }
      if (action.kind == UiAction::kClick && action.control == 0) action.control = std::atoi(next("0").c_str());
      g_script.push_back(action);
      continue;
    }
    bool needSource = a != "--list" && a != "--open" && a != "--resources" && a != "--write" && a != "--sleep";
    if (needSource && !g_sourceOpen && !OpenSource(kDefaultSource)) break;
    if (a == "--list") ListSources();
    else if (a == "--open") { if (!g_sourceOpen && !OpenSource(next(kDefaultSource))) break; }
    else if (a == "--identity") {
      TW_IDENTITY own{};
      if (Check("DAT_IDENTITY MSG_GET", Call(&g_source, DG_CONTROL, DAT_IDENTITY, MSG_GET, &own), &g_source))
        PrintIdentity("identity", own);
    }
    else if (a == "--caps") AllCapabilities();
    else if (a == "--get") GetCapability("MSG_GET", MSG_GET, uint16_t(ParseCapability(next(""))));
    else if (a == "--getcurrent") GetCapability("MSG_GETCURRENT", MSG_GETCURRENT, uint16_t(ParseCapability(next(""))));
    else if (a == "--getdefault") GetCapability("MSG_GETDEFAULT", MSG_GETDEFAULT, uint16_t(ParseCapability(next(""))));
    else if (a == "--set") SetCapability(next(""));
    else if (a == "--reset") ResetCapability(next(""));
    else if (a == "--close") CloseSource();
    else if (a == "--resources") PrintResources();
    else if (a == "--write") {
      std::string file = next("");
      WriteLines(file, next(""));
    }
    else if (a == "--sleep") Sleep(static_cast<DWORD>(std::atoi(next("0").c_str())));
    else if (a == "--acquire") {
      std::string mode = next("ui"), mech = next("native"), dir = next(".");
      std::string seconds = next("60");
      Acquire(mode == "ui", mech, dir, std::atoi(seconds.c_str()));
    } else {
      std::printf("FAIL unknown step %s\n", a.c_str());
      Usage();
      ++g_failures;
      break;
    }
    // The step after --repeat N runs again until it has run N times.
    if (repeatFrom && --repeat > 0) {
      i = repeatFrom - 1;
    } else {
      repeat = 1;
      repeatFrom = 0;
    }
  }
  CloseSource();
  PrintManagerMemory();
  if (g_dsmOpen) Check("MSG_CLOSEDSM", Call(nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &g_window), nullptr);
  std::printf("%s\n", g_failures ? "twacquire: failures" : "twacquire: ok");
  return g_failures ? 1 : 0;
}
