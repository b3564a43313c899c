// Our TWAIN_32.DLL: a source manager that does what applications expect of
// the Windows one. It finds sources (*.ds) under the Windows directory's
// twain_32 folder (twain_64 when built 64-bit, where 64-bit sources live),
// recursively, opens them for an application, routes every
// other triplet to the open source's DS_Entry, and queues the sources'
// notifications until the application's next DAT_EVENT. To a TWAIN 2
// application (DF_APP2) it announces DF_DSM2, hands its entry points
// (DAT_ENTRYPOINT), and hands them to each TWAIN 2 source (DF_DS2) it opens
// for it; its memory functions count what they allocate and free, for tests.
#include <set>
#include <windows.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "SelectSource.h"
#include "twain/Twain.h"

namespace {

struct Source {
  std::string path;
  TW_IDENTITY identity{};
  HMODULE module = nullptr;  // while open
  DSENTRYPROC entry = nullptr;
  TW_UINT32 appId = 0;  // the application that opened it
};

struct Application {
  TW_UINT32 id = 0;
  HWND window = nullptr;
  bool twain2 = false;
};

struct Notification {
  TW_UINT32 sourceId;
  TW_UINT16 message;
};

std::vector<Source> g_sources;
std::vector<Application> g_apps;
std::deque<Notification> g_queue;
size_t g_nextIndex = 0;
TW_UINT32 g_nextAppId = 1;
TW_UINT16 g_condition = TWCC_SUCCESS;
UINT g_wakeMessage = 0;
// A process loads only sources of its own width.
#if defined(_WIN64)
constexpr char kSourceFolder[] = "\\twain_64";
#else
constexpr char kSourceFolder[] = "\\twain_32";
#endif

// The memory functions handed to TWAIN 2 applications and sources: moveable
// global blocks, counted. A free of a handle these did not allocate is counted apart.
struct MemoryCounts {
  LONG allocated = 0, freed = 0, foreign = 0;
};
MemoryCounts g_memory;
std::set<TW_HANDLE> g_live;

TW_HANDLE WINAPI MemAllocate(TW_UINT32 size) {
  HGLOBAL h = GlobalAlloc(GHND, size);
  if (h) {
    ++g_memory.allocated;
    g_live.insert(h);
  }
  return h;
}
void WINAPI MemFree(TW_HANDLE h) {
  if (!h) return;
  if (g_live.erase(h)) ++g_memory.freed;
  else ++g_memory.foreign;
  GlobalFree(h);
}
TW_MEMREF WINAPI MemLock(TW_HANDLE h) { return h ? GlobalLock(h) : nullptr; }
void WINAPI MemUnlock(TW_HANDLE h) {
  if (h) GlobalUnlock(h);
}

extern "C" TW_UINT16 WINAPI DSM_Entry(TW_IDENTITY* origin, TW_IDENTITY* dest, TW_UINT32 dg, TW_UINT16 dat,
                                      TW_UINT16 msg, TW_MEMREF data);

TW_ENTRYPOINT EntryPoints() {
  return {sizeof(TW_ENTRYPOINT), DSM_Entry, MemAllocate, MemFree, MemLock, MemUnlock};
}

bool Readable(const void* p, size_t n) { return p && !IsBadReadPtr(p, n); }
bool Writable(void* p, size_t n) { return p && !IsBadWritePtr(p, n); }

TW_UINT16 Fail(TW_UINT16 cc) {
  g_condition = cc;
  return TWRC_FAILURE;
}

Application* FindApp(TW_UINT32 id) {
  for (auto& a : g_apps)
    if (a.id == id) return &a;
  return nullptr;
}

Source* FindOpenSource(TW_UINT32 id) {
  for (auto& s : g_sources)
    if (s.module && s.identity.Id == id) return &s;
  return nullptr;
}

// Reads a source's identity by loading it for the moment, asking as the
// application that is listing the sources.
bool ProbeSource(const std::string& path, TW_IDENTITY* app, TW_IDENTITY& identity) {
  HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module) return false;
  auto entry = reinterpret_cast<DSENTRYPROC>(reinterpret_cast<void*>(GetProcAddress(module, "DS_Entry")));
  TW_IDENTITY asker = *app;
  bool ok = entry && entry(&asker, DG_CONTROL, DAT_IDENTITY, MSG_GET, &identity) == TWRC_SUCCESS;
  FreeLibrary(module);
  return ok;
}

void Scan(const std::string& folder, int depth, TW_IDENTITY* app) {
  if (depth > 8) return;
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    std::string name = found.cFileName;
    if (name == "." || name == "..") continue;
    std::string path = folder + "\\" + name;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      Scan(path, depth + 1, app);
    } else if (name.size() > 3 && _stricmp(name.c_str() + name.size() - 3, ".ds") == 0) {
      Source s;
      s.path = path;
      if (ProbeSource(path, app, s.identity)) g_sources.push_back(s);
    }
  } while (FindNextFileA(h, &found));
  FindClose(h);
}

// Finds the sources again, keeping those that are open.
void FindSources(TW_IDENTITY* app) {
  std::vector<Source> open;
  for (auto& s : g_sources)
    if (s.module) open.push_back(s);
  g_sources = open;
  // Tests name a folder of their own sources, searched instead of the installed ones.
  char only[MAX_PATH];
  DWORD m = GetEnvironmentVariableA("TAMBER_DSM_SOURCES", only, MAX_PATH);
  if (m > 0 && m < MAX_PATH) {
    Scan(only, 0, app);
    return;
  }
  char windows[MAX_PATH];
  UINT n = GetWindowsDirectoryA(windows, MAX_PATH);
  if (n > 0 && n < MAX_PATH) Scan(std::string(windows) + kSourceFolder, 0, app);
}

Source* SourceByName(const char* productName) {
  for (auto& s : g_sources)
    if (std::strncmp(s.identity.ProductName, productName, sizeof s.identity.ProductName) == 0) return &s;
  return nullptr;
}

// The stored default source where it is among those found, else the first found.
Source* DefaultSource() {
  const std::string stored = dsm::StoredDefaultSource();
  for (auto& s : g_sources)
    if (!stored.empty() && _stricmp(s.path.c_str(), stored.c_str()) == 0) return &s;
  return g_sources.empty() ? nullptr : &g_sources.front();
}

// The Select Source dialog: the choice becomes the default for every application.
TW_UINT16 UserSelect(HWND owner, TW_IDENTITY* id) {
  Source* current = DefaultSource();
  if (!current) return Fail(TWCC_NODS);
  std::vector<std::string> names;
  for (const auto& s : g_sources) names.emplace_back(s.identity.ProductName, strnlen(s.identity.ProductName, sizeof s.identity.ProductName));
  size_t index = static_cast<size_t>(current - g_sources.data());
  switch (dsm::SelectSource(owner, names, &index)) {
    case dsm::SelectResult::kCancelled:
      return TWRC_CANCEL;
    case dsm::SelectResult::kFailed:
      return Fail(TWCC_OPERATIONERROR);
    case dsm::SelectResult::kChosen:
      break;
  }
  if (!dsm::StoreDefaultSource(g_sources[index].path)) return Fail(TWCC_OPERATIONERROR);
  *id = g_sources[index].identity;
  return TWRC_SUCCESS;
}

TW_UINT16 Parent(TW_IDENTITY* origin, TW_UINT16 msg, TW_MEMREF data) {
  if (!Readable(origin, sizeof *origin)) return Fail(TWCC_BADVALUE);
  if (msg == MSG_OPENDSM) {
    if (origin->Id != 0 && FindApp(origin->Id)) return Fail(TWCC_SEQERROR);
    Application app;
    app.id = g_nextAppId++;
    if (Readable(data, sizeof(HWND))) app.window = *static_cast<HWND*>(data);
    if (!Writable(origin, sizeof *origin)) return Fail(TWCC_BADVALUE);
    origin->Id = app.id;
    // A TWAIN 2 application learns that this manager is one too.
    app.twain2 = (origin->SupportedGroups & DF_APP2) != 0;
    if (app.twain2) origin->SupportedGroups |= DF_DSM2;
    g_apps.push_back(app);
    if (!g_wakeMessage) g_wakeMessage = RegisterWindowMessageA("TamberSourceManagerNotify");
    FindSources(origin);
    g_condition = TWCC_SUCCESS;
    return TWRC_SUCCESS;
  }
  if (msg == MSG_CLOSEDSM) {
    for (auto it = g_apps.begin(); it != g_apps.end(); ++it) {
      if (it->id != origin->Id) continue;
      for (auto& s : g_sources)
        if (s.module && s.appId == origin->Id) return Fail(TWCC_SEQERROR);
      g_apps.erase(it);
      return TWRC_SUCCESS;
    }
    return Fail(TWCC_SEQERROR);
  }
  return Fail(TWCC_BADPROTOCOL);
}

TW_UINT16 IdentityOp(TW_IDENTITY* origin, TW_UINT16 msg, TW_MEMREF data) {
  if (!Readable(origin, sizeof *origin) || !FindApp(origin->Id)) return Fail(TWCC_SEQERROR);
  auto* id = static_cast<TW_IDENTITY*>(data);
  if (!Writable(id, sizeof *id)) return Fail(TWCC_BADVALUE);
  switch (msg) {
    case MSG_GETFIRST:
      g_nextIndex = 0;
      [[fallthrough]];
    case MSG_GETNEXT:
      if (g_nextIndex >= g_sources.size()) return TWRC_ENDOFLIST;
      *id = g_sources[g_nextIndex++].identity;
      return TWRC_SUCCESS;
    case MSG_GETDEFAULT:
      if (g_sources.empty()) return Fail(TWCC_NODS);
      *id = DefaultSource()->identity;
      return TWRC_SUCCESS;
    case MSG_USERSELECT:
      return UserSelect(FindApp(origin->Id)->window, id);
    case MSG_OPENDS: {
      Source* s = id->ProductName[0] ? SourceByName(id->ProductName) : nullptr;
      if (!s && !id->ProductName[0] && !g_sources.empty()) s = DefaultSource();
      if (!s) return Fail(TWCC_NODS);
      if (s->module) return Fail(TWCC_MAXCONNECTIONS);
      s->module = LoadLibraryExA(s->path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
      s->entry = s->module ? reinterpret_cast<DSENTRYPROC>(
                                 reinterpret_cast<void*>(GetProcAddress(s->module, "DS_Entry")))
                           : nullptr;
      if (!s->entry) {
        if (s->module) FreeLibrary(s->module);
        s->module = nullptr;
        return Fail(TWCC_OPERATIONERROR);
      }
      static TW_UINT32 nextSourceId = 1000;
      s->identity.Id = nextSourceId++;
      *id = s->identity;
      // A TWAIN 2 source opened for a TWAIN 2 application gets the entry points first.
      const Application* app = FindApp(origin->Id);
      if (app && app->twain2 && (s->identity.SupportedGroups & DF_DS2)) {
        TW_ENTRYPOINT points = EntryPoints();
        s->entry(origin, DG_CONTROL, DAT_ENTRYPOINT, MSG_SET, &points);
      }
      TW_UINT16 rc = s->entry(origin, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, id);
      if (rc != TWRC_SUCCESS) {
        TW_STATUS status{};
        s->entry(origin, DG_CONTROL, DAT_STATUS, MSG_GET, &status);
        FreeLibrary(s->module);
        s->module = nullptr;
        s->entry = nullptr;
        return Fail(status.ConditionCode ? status.ConditionCode : TWCC_OPERATIONERROR);
      }
      s->appId = origin->Id;
      return rc;
    }
    case MSG_CLOSEDS: {
      Source* s = FindOpenSource(id->Id);
      if (!s) return Fail(TWCC_NODS);
      TW_UINT16 rc = s->entry(origin, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, id);
      if (rc == TWRC_SUCCESS) {
        FreeLibrary(s->module);
        s->module = nullptr;
        s->entry = nullptr;
        s->appId = 0;
        for (auto it = g_queue.begin(); it != g_queue.end();)
          it = it->sourceId == id->Id ? g_queue.erase(it) : it + 1;
      }
      return rc;
    }
  }
  return Fail(TWCC_BADPROTOCOL);
}

// A source's notification: queued for the application's next DAT_EVENT.
TW_UINT16 SourceNotification(TW_IDENTITY* origin, TW_IDENTITY* dest, TW_UINT16 msg) {
  if (!Readable(origin, sizeof *origin)) return Fail(TWCC_BADVALUE);
  Source* s = FindOpenSource(origin->Id);
  if (!s || (msg != MSG_XFERREADY && msg != MSG_CLOSEDSREQ && msg != MSG_CLOSEDSOK))
    return Fail(TWCC_BADPROTOCOL);
  g_queue.push_back({origin->Id, msg});
  if (Application* app = FindApp(s->appId))
    if (app->window) PostMessageA(app->window, g_wakeMessage, 0, 0);
  return TWRC_SUCCESS;
}

TW_UINT16 Route(TW_IDENTITY* origin, TW_IDENTITY* dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                TW_MEMREF data) {
  if (dg == DG_CONTROL && dat == DAT_NULL) return SourceNotification(origin, dest, msg);
  if (dg == DG_CONTROL && dat == DAT_PARENT) return Parent(origin, msg, data);
  if (!dest) {
    if (dg == DG_CONTROL && dat == DAT_IDENTITY) return IdentityOp(origin, msg, data);
    if (dg == DG_CONTROL && dat == DAT_ENTRYPOINT && msg == MSG_GET) {
      // The application's own copy of the entry points; it names its size.
      auto* points = static_cast<TW_ENTRYPOINT*>(data);
      if (!Readable(origin, sizeof *origin) || !FindApp(origin->Id)) return Fail(TWCC_SEQERROR);
      if (!Writable(points, sizeof *points)) return Fail(TWCC_BADVALUE);
      *points = EntryPoints();
      return TWRC_SUCCESS;
    }
    if (dg == DG_CONTROL && dat == DAT_STATUS && msg == MSG_GET) {
      auto* status = static_cast<TW_STATUS*>(data);
      if (!Writable(status, sizeof *status)) return TWRC_FAILURE;
      status->ConditionCode = g_condition;
      status->Reserved = 0;
      g_condition = TWCC_SUCCESS;
      return TWRC_SUCCESS;
    }
    return Fail(TWCC_BADPROTOCOL);
  }
  if (!Readable(dest, sizeof *dest)) return Fail(TWCC_BADVALUE);
  Source* s = FindOpenSource(dest->Id);
  if (!s) return Fail(TWCC_BADDEST);
  TW_UINT16 rc = s->entry(origin, dg, dat, msg, data);
  if (dg == DG_CONTROL && dat == DAT_EVENT && msg == MSG_PROCESSEVENT) {
    auto* event = static_cast<TW_EVENT*>(data);
    for (auto it = g_queue.begin(); it != g_queue.end(); ++it) {
      if (it->sourceId != dest->Id || !Writable(event, sizeof *event)) continue;
      event->TWMessage = it->message;
      g_queue.erase(it);
      return TWRC_DSEVENT;
    }
  }
  return rc;
}

}  // namespace

// For tests: how many blocks the memory functions allocated and freed, and
// how many frees were of blocks they never allocated.
extern "C" __declspec(dllexport) void __cdecl TamberDsm_MemoryCounts(LONG* allocated, LONG* freed, LONG* foreign) {
  if (allocated) *allocated = g_memory.allocated;
  if (freed) *freed = g_memory.freed;
  if (foreign) *foreign = g_memory.foreign;
}

extern "C" TW_UINT16 WINAPI DSM_Entry(TW_IDENTITY* origin, TW_IDENTITY* dest, TW_UINT32 dg,
                                      TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
  try {
    return Route(origin, dest, dg, dat, msg, data);
  } catch (...) {
    return TWRC_FAILURE;
  }
}
