// Test helpers: files in the Windows directory and the dialog watcher.
#include "WinTestSupport.h"

#include <cstdio>

#include "farlow/app/AcquireApp.h"

std::string WindowsDirectory() {
  char dir[MAX_PATH] = {};
  UINT n = GetWindowsDirectoryA(dir, MAX_PATH);
  return std::string(dir, n < MAX_PATH ? n : 0);
}

std::string ReadWholeFile(const std::string& path, bool* exists) {
  std::string bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (exists) *exists = f != nullptr;
  if (!f) return bytes;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
  std::fclose(f);
  return bytes;
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

namespace {
// Wine and Windows cache profile files; this writes the cache out and drops it.
void FlushProfileCache(const std::string& name) { WritePrivateProfileStringA(nullptr, nullptr, nullptr, name.c_str()); }
}  // namespace

TestIniFile::TestIniFile() {
  static int counter = 0;
  m_name = "FarlowTest-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter) + ".INI";
  Remove();
}

TestIniFile::~TestIniFile() { Remove(); }

void TestIniFile::SetContent(const std::string& bytes) const {
  FlushProfileCache(m_name);
  WriteWholeFile(Path(), bytes);
  FlushProfileCache(m_name);
}

void TestIniFile::Remove() const {
  FlushProfileCache(m_name);
  DeleteFileA(Path().c_str());
}

std::string TestIniFile::Read(const char* section, const char* key, const char* def) const {
  char buffer[2048] = {};
  GetPrivateProfileStringA(section, key, def, buffer, sizeof buffer, m_name.c_str());
  return buffer;
}

RealFarlowIniGuard::RealFarlowIniGuard() {
  m_mutex = CreateMutexA(nullptr, FALSE, "TamberFarlowIniLock");
  if (m_mutex) WaitForSingleObject(m_mutex, 60000);
  FlushProfileCache("Farlow.INI");
  m_saved = ReadWholeFile(Path(), &m_existed);
}

RealFarlowIniGuard::~RealFarlowIniGuard() {
  FlushProfileCache("Farlow.INI");
  if (m_existed)
    WriteWholeFile(Path(), m_saved);
  else
    DeleteFileA(Path().c_str());
  FlushProfileCache("Farlow.INI");
  if (m_mutex) {
    ReleaseMutex(m_mutex);
    CloseHandle(m_mutex);
  }
}

std::string SeenWindow::Control(int id) const {
  for (const auto& [cid, text] : controls)
    if (cid == id) return text;
  return "<none>";
}

bool SeenWindow::Has(int id) const {
  for (const auto& c : controls)
    if (c.first == id) return true;
  return false;
}

namespace {
DialogWatcher* g_watcher = nullptr;

std::string TextOf(HWND hwnd) {
  char text[4096] = {};
  GetWindowTextA(hwnd, text, sizeof text);
  return text;
}

bool IsDialogClass(HWND hwnd) {
  char name[64] = {};
  GetClassNameA(hwnd, name, sizeof name);
  return std::string(name) == "#32770";
}

BOOL CALLBACK CollectTopLevel(HWND hwnd, LPARAM out) {
  reinterpret_cast<std::vector<HWND>*>(out)->push_back(hwnd);
  return TRUE;
}

std::vector<HWND> ThreadWindows() {
  std::vector<HWND> windows;
  EnumThreadWindows(GetCurrentThreadId(), CollectTopLevel, reinterpret_cast<LPARAM>(&windows));
  return windows;
}

BOOL CALLBACK CollectChild(HWND hwnd, LPARAM out) {
  auto* seen = reinterpret_cast<SeenWindow*>(out);
  const std::string text = TextOf(hwnd);
  seen->controls.emplace_back(GetDlgCtrlID(hwnd), text);
  char name[64] = {};
  GetClassNameA(hwnd, name, sizeof name);
  if (std::string(name) == "Static") {
    if ((GetWindowLongA(hwnd, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
      seen->icon = reinterpret_cast<HICON>(SendMessageA(hwnd, STM_GETICON, 0, 0));
    else if (!text.empty())
      seen->staticTexts.push_back(text);
  }
  return TRUE;
}
}  // namespace

DialogWatcher::DialogWatcher(int dismiss, std::vector<int> clicks, HWND probe, std::string only)
    : m_dismiss(dismiss), m_clicks(std::move(clicks)), m_probe(probe), m_only(std::move(only)) {
  for (HWND hwnd : ThreadWindows()) m_known.insert(hwnd);
  g_watcher = this;
  m_timer = SetTimer(nullptr, 0, 20, &DialogWatcher::Tick);
}

DialogWatcher::~DialogWatcher() {
  KillTimer(nullptr, m_timer);
  g_watcher = nullptr;
}

void CALLBACK DialogWatcher::Tick(HWND, UINT, UINT_PTR, DWORD) {
  if (g_watcher) g_watcher->Look();
}

void DialogWatcher::Look() {
  for (HWND hwnd : ThreadWindows()) {
    if (m_known.count(hwnd) || !IsWindowVisible(hwnd) || !IsDialogClass(hwnd)) continue;
    if (!m_only.empty() && TextOf(hwnd) != m_only) continue;
    m_known.insert(hwnd);
    SeenWindow seen{TextOf(hwnd), GetWindow(hwnd, GW_OWNER), {}, {}, m_probe ? IsWindowEnabled(m_probe) != FALSE : true,
                    nullptr};
    EnumChildWindows(hwnd, CollectChild, reinterpret_cast<LPARAM>(&seen));
    this->seen.push_back(seen);
    for (int id : m_clicks)
      if (HWND button = GetDlgItem(hwnd, id)) SendMessageA(button, BM_CLICK, 0, 0);
    PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(m_dismiss, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(hwnd, m_dismiss)));
  }
}

StandInAcquireWindow::StandInAcquireWindow(UINT templateId) : CAcquireWindowBase(templateId) {}

namespace {
void SetDisplayMode(CAcquireWindowBase& window, int mode) {
  window.m_displayMode = mode;
  if (CAcquireApp* app = CAcquireApp::Current(); app && app->m_connection) app->m_connection->m_displayMode = mode;
}
}  // namespace

void StandInAcquireWindow::ClearDisplay() {
  ++cleared;
  displayed = FALSE;
  m_picture.Clear();
  m_picture.Reset();
  SetDisplayMode(*this, 0);
}

void StandInAcquireWindow::ShowThumbnails() {
  ++thumbnailsShown;
  displayed = TRUE;
  SetDisplayMode(*this, 1);
}

void StandInAcquireWindow::ShowSinglePicture(CFullPicture* picture) {
  ++singleShown;
  displayed = TRUE;
  SetDisplayMode(*this, 0);
  if (picture) m_picture.CopyFrom(this, *picture);
}

std::vector<std::vector<int16_t>> g_announced;
int g_closeCodes = 0;

void WINAPI DataSourceCallback(uint16_t code, TransferReadyRecord* record, uint32_t) {
  if (code == kAcquireWindowClosed) {
    ++g_closeCodes;
    return;
  }
  std::vector<int16_t> ids;
  for (int i = 0; record && i < record->count; ++i) ids.push_back(record->ids[i]);
  g_announced.push_back(ids);
}
