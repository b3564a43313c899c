// The Get Disk Pictures dialog against real folders of the wine prefix: under
// drive C and under the desktop directory, with ZPT files written by the
// camera driver's own writer. The dialog runs modeless for most tests (so
// that a test can look at it between messages) and modal where OK and
// Cancel matter, and the real acquire window fetches and transfers what it
// hands back.
#include <windows.h>

#include <gtest/gtest.h>
#include <objbase.h>
#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "WinTestSupport.h"
#include "testing/ProcessResources.h"
#include "acquire/AcquireRecords.h"
#include "farlow/app/AcquireApp.h"
#include "farlow/core/CameraConnection.h"
#include "farlow/core/DriverApi.h"
#include "farlow/select/GetDiskPicturesDlg.h"
#include "farlow/select/Pidl.h"
#include "farlow/window/AcquireDlg.h"
#include "hestrum/ResourceIds.h"
#include "norrik/imaging/Imaging.h"
#include "norrik/zpt/Zpt.h"

// The module's application object in this test program.
CAcquireApp g_app;

namespace {

namespace zpt = norrik::zpt;

std::string ZptBytes(int type) {
  norrik::imaging::Image scene;
  EXPECT_EQ(norrik::imaging::MakeScene(3, 640, 480, scene), norrik::imaging::Status::Ok);
  zpt::WriteRequest request;
  request.cameraType = type;
  request.image = &scene;
  request.attributes.quality = 1;
  request.attributes.taken = zpt::DateTime{2001, 5, 4, 10, 0, 0};
  request.attributes.name = "DISKPIC";
  std::vector<uint8_t> bytes;
  EXPECT_EQ(zpt::Write(request, bytes), zpt::Status::Ok);
  return std::string(bytes.begin(), bytes.end());
}

std::string DesktopDirectory() {
  char path[MAX_PATH] = {};
  EXPECT_TRUE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_DESKTOPDIRECTORY, FALSE));
  return path;
}

void RemoveTree(const std::string& dir) {
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &found);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = found.cFileName;
      if (name == "." || name == "..") continue;
      const std::string path = dir + "\\" + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveTree(path);
      else
        DeleteFileA(path.c_str());
    } while (FindNextFileA(h, &found));
    FindClose(h);
  }
  RemoveDirectoryA(dir.c_str());
}

// Counts the blocks of the COM task allocator, which the shell allocator is,
// that are allocated and not yet freed.
class AllocationSpy : public IMallocSpy {
 public:
  long outstanding = 0;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IMallocSpy) {
      *out = this;
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  SIZE_T STDMETHODCALLTYPE PreAlloc(SIZE_T request) override { return request; }
  void* STDMETHODCALLTYPE PostAlloc(void* actual) override {
    if (actual) ++outstanding;
    return actual;
  }
  void* STDMETHODCALLTYPE PreFree(void* request, BOOL spyed) override {
    if (request && spyed) --outstanding;
    return request;
  }
  void STDMETHODCALLTYPE PostFree(BOOL) override {}
  SIZE_T STDMETHODCALLTYPE PreRealloc(void* request, SIZE_T size, void** newRequest, BOOL) override {
    *newRequest = request;
    return size;
  }
  void* STDMETHODCALLTYPE PostRealloc(void* actual, BOOL) override { return actual; }
  void* STDMETHODCALLTYPE PreGetSize(void* request, BOOL) override { return request; }
  SIZE_T STDMETHODCALLTYPE PostGetSize(SIZE_T actual, BOOL) override { return actual; }
  void* STDMETHODCALLTYPE PreDidAlloc(void* request, BOOL) override { return request; }
  int STDMETHODCALLTYPE PostDidAlloc(void*, BOOL, int actual) override { return actual; }
  void STDMETHODCALLTYPE PreHeapMinimize() override {}
  void STDMETHODCALLTYPE PostHeapMinimize() override {}
};

// Runs `action` on the first visible window of this thread with this
// caption once a modal loop runs it, and returns what `run` returned.
std::function<void(HWND)> g_action;
const char* g_caption = nullptr;
UINT_PTR g_timer = 0;

BOOL CALLBACK FindCaption(HWND w, LPARAM out) {
  char text[128] = {};
  GetWindowTextA(w, text, sizeof text);
  if (IsWindowVisible(w) && std::strcmp(text, g_caption) == 0) {
    *reinterpret_cast<HWND*>(out) = w;
    return FALSE;
  }
  return TRUE;
}

void CALLBACK LookForWindow(HWND, UINT, UINT_PTR, DWORD) {
  HWND found = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), &FindCaption, reinterpret_cast<LPARAM>(&found));
  if (!found || !g_action) return;
  KillTimer(nullptr, g_timer);
  auto act = std::move(g_action);
  g_action = nullptr;
  act(found);
}

INT_PTR WhileOpen(const char* caption, std::function<void(HWND)> action, const std::function<INT_PTR()>& run) {
  g_action = std::move(action);
  g_caption = caption;
  g_timer = SetTimer(nullptr, 0, 30, &LookForWindow);
  const INT_PTR result = run();
  KillTimer(nullptr, g_timer);
  g_action = nullptr;
  return result;
}

void Pump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

std::vector<std::string> ListTexts(HWND list) {
  std::vector<std::string> out;
  const int n = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    char text[MAX_PATH] = {};
    LVITEMA item{};
    item.iSubItem = 0;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(list, LVM_GETITEMTEXTA, i, reinterpret_cast<LPARAM>(&item));
    out.push_back(text);
  }
  return out;
}

int FindText(HWND list, const std::string& text) {
  const auto texts = ListTexts(list);
  auto it = std::find(texts.begin(), texts.end(), text);
  return it == texts.end() ? -1 : static_cast<int>(it - texts.begin());
}

// Selects (and focuses) exactly these items of a list.
void SelectItems(HWND list, const std::vector<int>& items) {
  LVITEMA state{};
  state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  state.state = 0;
  SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
  for (int i : items) {
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageA(list, LVM_SETITEMSTATE, i, reinterpret_cast<LPARAM>(&state));
  }
}

// A notification of a control as the control sends it to the dialog.
void Notify(HWND dialog, int id, UINT code) {
  NMHDR header{GetDlgItem(dialog, id), static_cast<UINT_PTR>(id), code};
  SendMessageA(dialog, WM_NOTIFY, id, reinterpret_cast<LPARAM>(&header));
}

void ClickButton(HWND dialog, int id) { SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

// Selects the entries of the source list by text and clicks one of them.
void PickSource(HWND dialog, const std::vector<std::string>& texts) {
  HWND source = GetDlgItem(dialog, IDC_SEL_SOURCE);
  std::vector<int> items;
  for (const std::string& t : texts) {
    const int i = FindText(source, t);
    EXPECT_NE(i, -1) << t;
    if (i != -1) items.push_back(i);
  }
  SelectItems(source, items);
  Notify(dialog, IDC_SEL_SOURCE, NM_CLICK);
}

int g_nativeInfoCalls = 0;
int g_failThumbnailCall = 0;
NrkStatus NRKAPI CountingNativeInfo(NrkCameraBlock* camera, NrkBuffer* native, int32_t thumbnail, ThumbnailInfo* info,
                                    ExtendedInfo* ext) {
  ++g_nativeInfoCalls;
  if (thumbnail && g_failThumbnailCall) return NRK_ERR_NO_MEMORY;
  return NorrikDriverApi().GetNativePictInfo(camera, native, thumbnail, info, ext);
}

// The shell's hide-extensions setting is one for the whole prefix, and the
// tests run as parallel processes: every test holds one count of this
// semaphore, and the test that changes the setting holds them all.
constexpr LONG kSettingReaders = 16;
HANDLE ShellSettingsLock() {
  static HANDLE lock = CreateSemaphoreA(nullptr, kSettingReaders, kSettingReaders, "TamberDiskDialogShellSettings");
  return lock;
}

class DiskDialog : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(g_app.BindResourceLibrary());
    CoInitialize(nullptr);
    const std::string id = std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount() % 100000);
    s_root = "C:\\tamber-disk-" + id;
    s_pics = s_root + "\\Pics";
    s_desk = DesktopDirectory() + "\\tamber-desk-" + id;
    RemoveTree(s_root);
    RemoveTree(s_desk);
    CreateDirectoryA(s_root.c_str(), nullptr);
    CreateDirectoryA(s_pics.c_str(), nullptr);
    CreateDirectoryA((s_pics + "\\Sub").c_str(), nullptr);
    CreateDirectoryA(s_desk.c_str(), nullptr);
    CreateDirectoryA((s_desk + "\\Inner").c_str(), nullptr);
    s_zpt104 = ZptBytes(104);
    s_zpt101 = ZptBytes(101);
    WriteWholeFile(s_pics + "\\Alpha.ZPT", s_zpt104);
    WriteWholeFile(s_pics + "\\Beta.zpt", s_zpt101);
    WriteWholeFile(s_pics + "\\Small.ZPT", std::string(10240, 'z'));
    WriteWholeFile(s_pics + "\\Edge.ZPT", std::string(10241, 'z'));  // big enough, but no picture
    WriteWholeFile(s_pics + "\\Notes.txt", std::string(20000, 't'));
    WriteWholeFile(s_pics + "\\NoExtension", std::string(20000, 'n'));
    WriteWholeFile(s_pics + "\\Sub\\Gamma.ZPT", s_zpt104);
    WriteWholeFile(s_desk + "\\Inner\\Delta.ZPT", s_zpt104);
  }
  static void TearDownTestSuite() {
    RemoveTree(s_root);
    RemoveTree(s_desk);
    CoUninitialize();
  }
  void SetUp() override {
    WaitForSingleObject(ShellSettingsLock(), INFINITE);
    delete g_app.m_connection;
    connection = new CCameraConnection(ini.Name());
    g_app.m_connection = connection;
    ASSERT_EQ(connection->EnsureOpen(TRUE, TRUE), 0);
    g_nativeInfoCalls = 0;
    g_failThumbnailCall = 0;
  }
  void TearDown() override {
    Close();
    connection->Close();
    Nrk() = NorrikDriverApi();
    ReleaseSemaphore(ShellSettingsLock(), 1, nullptr);
  }
  CGetDiskPicturesDlg& Open(const std::string& target, const std::string& filter = "*.ZPT", bool thumbnails = false) {
    Close();
    dialog = new CGetDiskPicturesDlg(nullptr, connection->m_camera.get());
    dialog->m_source.m_filter = filter;
    dialog->m_tree.m_target = target;
    dialog->m_tree.m_currentFolder = target;
    dialog->m_showThumbnail = thumbnails;
    EXPECT_TRUE(dialog->Create());
    Pump();
    return *dialog;
  }
  void Close() {
    if (!dialog) return;
    dialog->DestroyWindow();
    delete dialog;
    dialog = nullptr;
  }
  HWND Hwnd() const { return dialog->m_hWnd; }
  HWND Source() const { return GetDlgItem(Hwnd(), IDC_SEL_SOURCE); }
  HWND SelectedList() const { return GetDlgItem(Hwnd(), IDC_SEL_SELECTED); }
  bool Enabled(int id) const { return IsWindowEnabled(GetDlgItem(Hwnd(), id)) != FALSE; }
  // The texts of the selected tree item and its ancestors, the item first.
  std::vector<std::string> TreeChain() const {
    std::vector<std::string> chain;
    for (HTREEITEM i = dialog->m_tree.GetSelectedItem(); i; i = dialog->m_tree.GetParentItem(i))
      chain.push_back(dialog->m_tree.GetItemText(i));
    return chain;
  }
  std::set<std::string> SourceSet() const {
    const auto texts = ListTexts(Source());
    return {texts.begin(), texts.end()};
  }

  static std::string s_root, s_pics, s_desk, s_zpt104, s_zpt101;
  TestIniFile ini;
  CCameraConnection* connection = nullptr;
  CGetDiskPicturesDlg* dialog = nullptr;
};
std::string DiskDialog::s_root, DiskDialog::s_pics, DiskDialog::s_desk, DiskDialog::s_zpt104, DiskDialog::s_zpt101;

// The tree opens on the remembered folder through the shell's own items,
// level by level from the desktop.
TEST_F(DiskDialog, OpensOnTheRememberedFolder) {
  const std::string desk = DesktopDirectory();
  const std::string deskName = s_desk.substr(s_desk.rfind('\\') + 1);
  const std::string rootName = s_root.substr(3);
  struct Case {
    std::string target, current;
    std::vector<std::string> chainTail;  // the selected item and its parents, as far as given
  } cases[] = {
      {s_pics + "\\Sub", s_pics + "\\Sub", {"Sub", "Pics", rootName}},
      {s_pics, s_pics, {"Pics", rootName}},
      {"C:", "C:\\", {}},
      {"C:\\", "C:\\", {}},
      // Reached through the desktop's own entries: the folder's parent is the desktop item.
      {s_desk + "\\Inner", s_desk + "\\Inner", {"Inner", deskName, "Desktop"}},
      {s_desk, s_desk, {deskName, "Desktop"}},
      // A folder that is gone: its deepest existing ancestor.
      {s_pics + "\\Gone\\Deeper", s_pics, {"Pics", rootName}},
      {s_root + "\\" + std::string(300, 'x') + "\\y", s_root, {rootName}},
  };
  for (const Case& c : cases) {
    CGetDiskPicturesDlg& d = Open(c.target);
    EXPECT_EQ(d.m_tree.m_currentFolder, c.current) << c.target;
    const auto chain = TreeChain();
    ASSERT_GE(chain.size(), c.chainTail.size()) << c.target;
    for (size_t i = 0; i < c.chainTail.size(); ++i) EXPECT_EQ(chain[i], c.chainTail[i]) << c.target;
    EXPECT_EQ(chain.back(), "Desktop");
    if (c.current == "C:\\") EXPECT_EQ(chain.size(), 3u) << "desktop, My Computer, the drive";
    // The file list shows the folder the tree ended on.
    if (c.current == s_pics) EXPECT_EQ(SourceSet(), (std::set<std::string>{"Alpha.ZPT", "Beta.zpt", "Edge.ZPT", "Small.ZPT", "Sub"}));
  }
  EXPECT_EQ(Open("C:\\").m_tree.Names().desktopDirectory, desk);
}

// The filter decides by the parsing name's extension; folders always show.
TEST_F(DiskDialog, FileListShowsFoldersAndFilesOfTheFilter) {
  Open(s_pics, "*.*");
  EXPECT_EQ(SourceSet(), (std::set<std::string>{"Alpha.ZPT", "Beta.zpt", "Edge.ZPT", "Small.ZPT", "Sub", "Notes.txt",
                                                "NoExtension"}));
  Open(s_pics, "*.zpt");  // the filter is compared in upper case
  EXPECT_EQ(SourceSet(), (std::set<std::string>{"Alpha.ZPT", "Beta.zpt", "Edge.ZPT", "Small.ZPT", "Sub"}));
  // The system image list is the one of all three controls, and every entry has an icon.
  HIMAGELIST system = SystemSmallImageList();
  EXPECT_EQ(reinterpret_cast<HIMAGELIST>(SendMessageA(Source(), LVM_GETIMAGELIST, LVSIL_SMALL, 0)), system);
  EXPECT_EQ(reinterpret_cast<HIMAGELIST>(SendMessageA(SelectedList(), LVM_GETIMAGELIST, LVSIL_SMALL, 0)), system);
  EXPECT_EQ(dialog->m_tree.SetImageList(system, TVSIL_NORMAL), system);
  for (int i = 0; i < static_cast<int>(ListTexts(Source()).size()); ++i) EXPECT_GE(dialog->m_source.GetItemImage(i), 0);
}

// With the shell told to hide extensions: whatever the file list then
// shows, each file entry resolves to its file and adds its full path.
TEST_F(DiskDialog, HiddenExtensionsSettingAndResolving) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced", 0,
                            nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  for (LONG i = 1; i < kSettingReaders; ++i) WaitForSingleObject(ShellSettingsLock(), INFINITE);
  DWORD hide = 1;
  RegSetValueExA(key, "HideFileExt", 0, REG_DWORD, reinterpret_cast<BYTE*>(&hide), sizeof hide);
  Open(s_pics);
  const auto shown = SourceSet();
  hide = 0;
  RegSetValueExA(key, "HideFileExt", 0, REG_DWORD, reinterpret_cast<BYTE*>(&hide), sizeof hide);
  RegCloseKey(key);
  ReleaseSemaphore(ShellSettingsLock(), kSettingReaders - 1, nullptr);
  const bool hidden = shown.count("Alpha") == 1;
  printf("with HideFileExt=1 the shell shows %s\n", hidden ? "names without extensions" : "names with extensions");
  EXPECT_TRUE(hidden ? shown == std::set<std::string>({"Alpha", "Beta", "Edge", "Small", "Sub"})
                     : shown == std::set<std::string>({"Alpha.ZPT", "Beta.zpt", "Edge.ZPT", "Small.ZPT", "Sub"}));
  // Names as a shell that hides extensions shows them resolve with the filter's extension.
  std::string path;
  EXPECT_EQ(dialog->ResolveEntry(path, "Alpha"), 1);
  EXPECT_EQ(path, s_pics + "\\Alpha.ZPT");
  EXPECT_EQ(dialog->ResolveEntry(path, "Beta"), 1);  // found through the file system's case-blind names
  EXPECT_EQ(finder::Upper(path), finder::Upper(s_pics + "\\Beta.ZPT"));
  // Added without extension, the entry's text stays as shown and the
  // flag handed back says extensions were not shown.
  HWND source = Source();
  const int before = static_cast<int>(SendMessageA(source, LVM_GETITEMCOUNT, 0, 0));
  LVITEMA item{};
  item.mask = LVIF_TEXT;
  item.iItem = before;
  item.pszText = const_cast<char*>("Alpha");
  const int at = static_cast<int>(SendMessageA(source, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
  SelectItems(source, {at});
  ClickButton(Hwnd(), IDC_SEL_ADD);
  EXPECT_EQ(dialog->m_paths, std::vector<std::string>{s_pics + "\\Alpha.ZPT"});
  EXPECT_EQ(ListTexts(SelectedList()), std::vector<std::string>{"Alpha"});
  EXPECT_FALSE(dialog->m_showExtensions);
  // The folder search finds "Alpha.ZPT" and "Beta.zpt": the first is the
  // path chosen above, the second is new.
  EXPECT_FALSE(dialog->AddFolderFile(1, s_pics, "Pics", "ALPHA.zpt"));
  EXPECT_TRUE(dialog->AddFolderFile(1, s_pics, "Pics", "Beta.zpt"));
  EXPECT_EQ(dialog->m_paths, (std::vector<std::string>{s_pics + "\\Alpha.ZPT", s_pics + "\\Beta.zpt"}));
}

// Files of 10240 bytes or less are no pictures; 10241 bytes are enough.
TEST_F(DiskDialog, FileSizeDecidesWhatIsAPicture) {
  Open(s_pics);
  struct Case { const char* name; int isFile; } cases[] = {
      {"Small.ZPT", 0}, {"Edge.ZPT", 1}, {"Alpha.ZPT", 1}, {"Missing.ZPT", 0}, {"Sub", 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(dialog->IsPictureFile(s_pics + "\\" + c.name), c.isFile) << c.name;
    std::string path;
    EXPECT_EQ(dialog->ResolveEntry(path, c.name), c.isFile) << c.name;
    EXPECT_EQ(path, s_pics + "\\" + c.name) << c.name;
  }
  PickSource(Hwnd(), {"Small.ZPT"});
  ClickButton(Hwnd(), IDC_SEL_ADD);
  EXPECT_TRUE(dialog->m_paths.empty());
  PickSource(Hwnd(), {"Edge.ZPT"});
  ClickButton(Hwnd(), IDC_SEL_ADD);
  EXPECT_EQ(dialog->m_paths, std::vector<std::string>{s_pics + "\\Edge.ZPT"});
  // An unreadable file (held open by someone who shares nothing) is no picture either.
  HANDLE locked = CreateFileA((s_pics + "\\Alpha.ZPT").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(locked, INVALID_HANDLE_VALUE);
  EXPECT_EQ(dialog->IsPictureFile(s_pics + "\\Alpha.ZPT"), 0);
  EXPECT_EQ(dialog->ShowFileThumbnail(s_pics + "\\Alpha.ZPT", TRUE), 0);
  PickSource(Hwnd(), {"Alpha.ZPT"});
  ClickButton(Hwnd(), IDC_SEL_ADD);
  EXPECT_EQ(dialog->m_paths.size(), 1u);
  CloseHandle(locked);
}

// A file added directly and again through its folder is one entry; the
// paths, labels and list items stay parallel and in the order of adding.
TEST_F(DiskDialog, AddsEachFileOnceDirectlyOrThroughItsFolder) {
  Open(s_pics);
  PickSource(Hwnd(), {"Alpha.ZPT", "Sub"});
  EXPECT_TRUE(Enabled(IDC_SEL_ADD));
  ClickButton(Hwnd(), IDC_SEL_ADD);
  EXPECT_FALSE(Enabled(IDC_SEL_ADD));
  EXPECT_TRUE(Enabled(IDC_SEL_REMOVE_ALL));
  EXPECT_EQ(dialog->m_paths, (std::vector<std::string>{s_pics + "\\Alpha.ZPT", s_pics + "\\Sub\\Gamma.ZPT"}));
  EXPECT_EQ(dialog->m_folderLabels, (std::vector<std::string>{"", "Sub"}));
  EXPECT_EQ(ListTexts(SelectedList()), (std::vector<std::string>{"Alpha.ZPT", "Sub\\Gamma.ZPT"}));
  EXPECT_TRUE(dialog->m_showExtensions);
  // The same entry again, and then its folder: only the files not yet
  // chosen come.
  PickSource(Hwnd(), {"Alpha.ZPT"});
  ClickButton(Hwnd(), IDC_SEL_ADD);
  EXPECT_EQ(dialog->m_paths.size(), 2u);
  dialog->m_tree.Rebuild(s_root);
  EXPECT_EQ(dialog->m_tree.m_currentFolder, s_root);
  PickSource(Hwnd(), {"Pics"});
  ClickButton(Hwnd(), IDC_SEL_ADD);
  ASSERT_EQ(dialog->m_paths.size(), 5u);  // Beta, Edge and Small; not Alpha again, nothing from Sub
  const std::set<std::string> added(dialog->m_paths.begin() + 2, dialog->m_paths.end());
  EXPECT_EQ(added, (std::set<std::string>{s_pics + "\\Beta.zpt", s_pics + "\\Edge.ZPT", s_pics + "\\Small.ZPT"}));
  const auto texts = ListTexts(SelectedList());
  ASSERT_EQ(texts.size(), 5u);
  for (size_t i = 2; i < 5; ++i) {
    EXPECT_EQ(dialog->m_folderLabels[i], "Pics");
    EXPECT_EQ(texts[i], "Pics\\" + dialog->m_paths[i].substr(s_pics.size() + 1));
  }
  // Remove two at once from the middle: list and arrays keep the same order.
  const std::vector<std::string> paths = dialog->m_paths;
  SelectItems(SelectedList(), {1, 3});
  Notify(Hwnd(), IDC_SEL_SELECTED, NM_CLICK);
  EXPECT_TRUE(Enabled(IDC_SEL_REMOVE));
  ClickButton(Hwnd(), IDC_SEL_REMOVE);
  EXPECT_EQ(dialog->m_paths, (std::vector<std::string>{paths[0], paths[2], paths[4]}));
  EXPECT_EQ(dialog->m_folderLabels, (std::vector<std::string>{"", "Pics", "Pics"}));
  EXPECT_EQ(ListTexts(SelectedList()), (std::vector<std::string>{texts[0], texts[2], texts[4]}));
  EXPECT_FALSE(Enabled(IDC_SEL_REMOVE));
  ClickButton(Hwnd(), IDC_SEL_REMOVE_ALL);
  EXPECT_TRUE(dialog->m_paths.empty());
  EXPECT_TRUE(dialog->m_folderLabels.empty());
  EXPECT_TRUE(ListTexts(SelectedList()).empty());
  EXPECT_FALSE(Enabled(IDC_SEL_REMOVE_ALL));
}

// A double click on a folder moves tree and list into it, on a file adds
// it; a folder that vanished meanwhile opens its parent and adds nothing.
TEST_F(DiskDialog, DoubleClickMovesIntoFoldersAndAddsFiles) {
  const std::string gone = s_pics + "\\Vanishing";
  CreateDirectoryA(gone.c_str(), nullptr);
  Open(s_pics);
  PickSource(Hwnd(), {"Sub"});
  Notify(Hwnd(), IDC_SEL_SOURCE, NM_DBLCLK);
  EXPECT_EQ(dialog->m_tree.m_currentFolder, s_pics + "\\Sub");
  EXPECT_EQ(TreeChain()[0], "Sub");
  EXPECT_EQ(SourceSet(), std::set<std::string>{"Gamma.ZPT"});
  PickSource(Hwnd(), {"Gamma.ZPT"});
  Notify(Hwnd(), IDC_SEL_SOURCE, NM_DBLCLK);
  EXPECT_EQ(dialog->m_paths, std::vector<std::string>{s_pics + "\\Sub\\Gamma.ZPT"});
  // Back up by the tree, then the folder disappears under the list.
  dialog->m_tree.Rebuild(s_pics);
  PickSource(Hwnd(), {"Vanishing"});
  ASSERT_TRUE(RemoveDirectoryA(gone.c_str()));
  ClickButton(Hwnd(), IDC_SEL_ADD);
  EXPECT_EQ(dialog->m_paths.size(), 1u);
  PickSource(Hwnd(), {"Vanishing"});
  Notify(Hwnd(), IDC_SEL_SOURCE, NM_DBLCLK);
  EXPECT_EQ(dialog->m_tree.m_currentFolder, s_pics);
  EXPECT_EQ(SourceSet().count("Vanishing"), 0u);
}

// Only the button of the list that has the focus is usable; the Show
// Thumbnail box takes the focus without the lists losing their buttons.
TEST_F(DiskDialog, FocusKeysAndClicksDecideTheButtons) {
  Open(s_pics);
  HWND source = Source(), selected = SelectedList();
  SetFocus(source);
  PickSource(Hwnd(), {"Alpha.ZPT"});
  EXPECT_TRUE(Enabled(IDC_SEL_ADD));
  SetFocus(GetDlgItem(Hwnd(), IDC_SEL_SHOW_THUMB));
  EXPECT_TRUE(Enabled(IDC_SEL_ADD));
  SetFocus(source);
  SetFocus(GetDlgItem(Hwnd(), IDC_SEL_ADD));
  EXPECT_TRUE(Enabled(IDC_SEL_ADD));
  ClickButton(Hwnd(), IDC_SEL_ADD);
  ASSERT_EQ(dialog->m_paths.size(), 1u);
  SetFocus(selected);  // tells the source list it lost the focus
  EXPECT_FALSE(Enabled(IDC_SEL_ADD));
  SelectItems(selected, {0});
  Notify(Hwnd(), IDC_SEL_SELECTED, NM_CLICK);
  EXPECT_TRUE(Enabled(IDC_SEL_REMOVE));
  SetFocus(source);
  EXPECT_FALSE(Enabled(IDC_SEL_REMOVE));
  // Up and down keys with a focused entry enable Add; a click with none disables it.
  NMLVKEYDOWN key{{source, IDC_SEL_SOURCE, static_cast<UINT>(LVN_KEYDOWN)}, VK_DOWN, 0};
  SendMessageA(Hwnd(), WM_NOTIFY, IDC_SEL_SOURCE, reinterpret_cast<LPARAM>(&key));
  EXPECT_TRUE(Enabled(IDC_SEL_ADD));
  SelectItems(source, {});
  Notify(Hwnd(), IDC_SEL_SOURCE, NM_CLICK);
  EXPECT_FALSE(Enabled(IDC_SEL_ADD));
  EXPECT_TRUE(Enabled(IDOK));
}

// Thumbnails of the files clicked, decoded from the file by the driver;
// nothing fetched while Show Thumbnail is off.
TEST_F(DiskDialog, ThumbnailsOfClickedFiles) {
  Nrk().GetNativePictInfo = &CountingNativeInfo;
  CGetDiskPicturesDlg& d = Open(s_pics);
  PickSource(Hwnd(), {"Alpha.ZPT"});
  EXPECT_EQ(g_nativeInfoCalls, 0);
  EXPECT_EQ(d.m_thumbnail.GetState(), CThumbnailStatic::kCleared);
  ClickButton(Hwnd(), IDC_SEL_SHOW_THUMB);  // on: shows the focused entry of the source list
  EXPECT_TRUE(d.m_showThumbnail);
  EXPECT_EQ(d.m_thumbnail.GetState(), CThumbnailStatic::kShown);
  EXPECT_EQ(d.m_thumbnail.Header().biWidth, 80);
  EXPECT_EQ(d.m_thumbnail.Header().biHeight, 60);
  PickSource(Hwnd(), {"Beta.zpt"});  // an older camera's file: 96 x 64
  EXPECT_EQ(d.m_thumbnail.Header().biWidth, 96);
  EXPECT_EQ(d.m_thumbnail.Header().biHeight, 64);
  // A file the driver cannot read leaves the view as it was.
  PickSource(Hwnd(), {"Edge.ZPT"});
  EXPECT_EQ(d.m_thumbnail.GetState(), CThumbnailStatic::kShown);
  EXPECT_EQ(d.m_thumbnail.Header().biWidth, 96);
  // A folder shows nothing new.
  const int calls = g_nativeInfoCalls;
  PickSource(Hwnd(), {"Sub"});
  EXPECT_EQ(g_nativeInfoCalls, calls);
  // A failure after the old picture was dropped leaves an empty view.
  g_failThumbnailCall = 1;
  EXPECT_EQ(d.ShowFileThumbnail("Alpha.ZPT", FALSE), 0);
  EXPECT_EQ(d.m_thumbnail.GetState(), CThumbnailStatic::kCleared);
  EXPECT_EQ(d.m_thumbnail.Buffer(), nullptr);
  g_failThumbnailCall = 0;
  EXPECT_EQ(d.ShowFileThumbnail("Alpha.ZPT", FALSE), 1);  // a name in the current folder
  // From the selected list, by the chosen path at the clicked index.
  PickSource(Hwnd(), {"Beta.zpt"});
  ClickButton(Hwnd(), IDC_SEL_ADD);
  PickSource(Hwnd(), {"Alpha.ZPT"});
  SelectItems(SelectedList(), {0});
  Notify(Hwnd(), IDC_SEL_SELECTED, NM_CLICK);
  EXPECT_EQ(d.m_thumbnail.Header().biWidth, 96);
  ClickButton(Hwnd(), IDC_SEL_REMOVE);
  EXPECT_EQ(d.m_thumbnail.GetState(), CThumbnailStatic::kCleared);
  // Off: clicks change the buttons only.
  ClickButton(Hwnd(), IDC_SEL_SHOW_THUMB);
  EXPECT_FALSE(d.m_showThumbnail);
  const int before = g_nativeInfoCalls;
  PickSource(Hwnd(), {"Alpha.ZPT"});
  EXPECT_EQ(g_nativeInfoCalls, before);
  EXPECT_EQ(d.m_thumbnail.GetState(), CThumbnailStatic::kCleared);
  // Empty and foreign files show nothing and do not crash.
  WriteWholeFile(s_pics + "\\Empty.ZPT", "");
  EXPECT_EQ(d.ShowFileThumbnail(s_pics + "\\Empty.ZPT", TRUE), 0);
  DeleteFileA((s_pics + "\\Empty.ZPT").c_str());
  EXPECT_EQ(d.ShowFileThumbnail(s_pics + "\\Notes.txt", TRUE), 0);
  EXPECT_EQ(d.ShowFileThumbnail(s_pics + "\\" + std::string(400, 'q') + ".ZPT", TRUE), 0);
}

// Modal, as Get Pictures runs it: OK hands back paths, folder and flags;
// Cancel hands back nothing.
TEST_F(DiskDialog, OkHandsBackTheChoiceAndCancelNothing) {
  DiskDialogChoices choices{s_pics, true, false};
  std::vector<std::string> paths;
  const INT_PTR ok = WhileOpen("Get Disk Pictures", [](HWND d) {
    PickSource(d, {"Beta.zpt", "Alpha.ZPT"});
    ClickButton(d, IDC_SEL_ADD);
    ClickButton(d, IDOK);
  }, [&] { return connection->RunDiskPicturesDialog(nullptr, "*.ZPT", choices, paths); });
  EXPECT_EQ(ok, IDOK);
  EXPECT_EQ(paths, (std::vector<std::string>{s_pics + "\\Alpha.ZPT", s_pics + "\\Beta.zpt"}));  // list order
  EXPECT_EQ(choices.previousPath, s_pics);
  EXPECT_TRUE(choices.showThumbnail);
  EXPECT_TRUE(choices.showFileExt);
  // Cancel after moving elsewhere: the caller's choices and paths stay.
  paths.clear();
  choices.showThumbnail = false;
  const INT_PTR cancel = WhileOpen("Get Disk Pictures", [](HWND d) {
    PickSource(d, {"Sub"});
    Notify(d, IDC_SEL_SOURCE, NM_DBLCLK);
    PickSource(d, {"Gamma.ZPT"});
    ClickButton(d, IDC_SEL_ADD);
    ClickButton(d, IDCANCEL);
  }, [&] { return connection->RunDiskPicturesDialog(nullptr, "*.ZPT", choices, paths); });
  EXPECT_EQ(cancel, IDCANCEL);
  EXPECT_TRUE(paths.empty());
  EXPECT_EQ(choices.previousPath, s_pics);
  EXPECT_FALSE(choices.showThumbnail);
}

// The real acquire window: Get Pictures from Computer runs the dialog on
// the remembered folder, the chosen files load as thumbnails and transfer;
// a chosen file that is no picture is reported, not a crash.
TEST_F(DiskDialog, ChosenFilesLoadIntoTheAcquireWindowAndTransfer) {
  WritePrivateProfileStringA("Preferences", "PreviousPath", s_pics.c_str(), ini.Name().c_str());
  HWND acquire = TwSrcUIOpen(nullptr, -1, &DataSourceCallback);
  ASSERT_NE(acquire, nullptr);
  auto* w = dynamic_cast<CAcquireDlg*>(g_app.m_acquireWindow);
  ASSERT_NE(w, nullptr);
  g_announced.clear();
  std::string openedOn;
  WhileOpen("Get Disk Pictures", [&](HWND d) {
      openedOn = dynamic_cast<CGetDiskPicturesDlg*>(CWnd::FromHandlePermanent(d))->m_tree.m_currentFolder;
    PickSource(d, {"Sub"});
    Notify(d, IDC_SEL_SOURCE, NM_DBLCLK);
    PickSource(d, {"Gamma.ZPT"});
    ClickButton(d, IDC_SEL_ADD);
    ClickButton(d, IDOK);
  }, [&] { return SendMessageA(GetDlgItem(acquire, IDC_ACQ_DISK), BM_CLICK, 0, 0); });
  EXPECT_EQ(openedOn, s_pics);
  // One picture: straight to the single-picture view; the folder is remembered.
  EXPECT_EQ(w->m_displayMode, 0);
  EXPECT_TRUE(w->m_picture.Loaded());
  EXPECT_EQ(ini.Read("Preferences", "PreviousPath"), s_pics + "\\Sub");
  // Two pictures through the folder of the first: thumbnails, then one transfer of both.
  WhileOpen("Get Disk Pictures", [&](HWND d) {
    openedOn = dynamic_cast<CGetDiskPicturesDlg*>(CWnd::FromHandlePermanent(d))->m_tree.m_currentFolder;
    PickSource(d, {"Gamma.ZPT"});
    ClickButton(d, IDC_SEL_ADD);
    dynamic_cast<CGetDiskPicturesDlg*>(CWnd::FromHandlePermanent(d))->m_tree.Rebuild(s_pics);
    PickSource(d, {"Alpha.ZPT"});
    ClickButton(d, IDC_SEL_ADD);
    ClickButton(d, IDOK);
  }, [&] {
    DialogWatcher discard(IDOK, {}, nullptr, "Warning");  // "Displayed pictures will be discarded."
    return SendMessageA(GetDlgItem(acquire, IDC_ACQ_DISK), BM_CLICK, 0, 0);
  });
  EXPECT_EQ(openedOn, s_pics + "\\Sub");
  ASSERT_EQ(w->m_displayMode, 1);
  ASSERT_EQ(connection->m_pictures.size(), 2u);
  EXPECT_EQ(std::string(connection->m_pictures[0]->m_info.pictureName), "GAMMA.ZPT");
  EXPECT_EQ(std::string(connection->m_pictures[1]->m_info.pictureName), "ALPHA.ZPT");
  UpdateWindow(acquire);  // the paint places the cells
  for (size_t i = 0; i < 2; ++i) {
    const RECT& cell = connection->m_pictures[i]->m_cell;
    const LPARAM at = MAKELPARAM((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    const WPARAM keys = i ? MK_CONTROL : 0;
    SendMessageA(acquire, WM_LBUTTONDOWN, MK_LBUTTON | keys, at);
    SendMessageA(acquire, WM_LBUTTONUP, keys, at);
  }
  SendMessageA(GetDlgItem(acquire, IDC_ACQ_TRANSFER_MANY), BM_CLICK, 0, 0);
  ASSERT_EQ(g_announced.size(), 1u);
  ASSERT_EQ(g_announced[0].size(), 2u);
  for (int16_t id : g_announced[0]) {
    TransferPictureInfo info{};
    ASSERT_EQ(UIZPTGetPictureInfo(id, &info), 0);
    EXPECT_EQ(info.width, 1280);
    HGLOBAL image = nullptr;
    ASSERT_EQ(UIZPTGetImage(&image, id, 0), 0);
    ASSERT_NE(image, nullptr);
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(image));
    EXPECT_EQ(header->biWidth, 1280);
    EXPECT_EQ(header->biBitCount, 24);
    GlobalUnlock(image);
    GlobalFree(image);
  }
  // A file that passes the dialog's size test but is no picture.
  w->ClearDisplay();
  std::vector<SeenWindow> seen;
  WhileOpen("Get Disk Pictures", [&](HWND d) {
    dynamic_cast<CGetDiskPicturesDlg*>(CWnd::FromHandlePermanent(d))->m_tree.Rebuild(s_pics);
    PickSource(d, {"Edge.ZPT"});
    ClickButton(d, IDC_SEL_ADD);
    ClickButton(d, IDOK);
  }, [&] {
    DialogWatcher report(IDOK, {}, nullptr, "Unreadable File Type");
    const LRESULT r = SendMessageA(GetDlgItem(acquire, IDC_ACQ_DISK), BM_CLICK, 0, 0);
    seen = report.seen;
    return r;
  });
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].staticTexts.back(), "File selected is unreadable.");
  EXPECT_TRUE(IsWindow(acquire));
  TwSrcUIClose(acquire);
}

// Opening and closing the dialog many times leaves the process's GDI
// objects, handles and shell allocations where they were, and the shell's
// system image list, borrowed by all three controls, still draws.
TEST_F(DiskDialog, RepeatedOpeningLeaksNothingAndKeepsTheSystemImageList) {
  static AllocationSpy spy;  // registered for the rest of the process
  const bool spying = SUCCEEDED(CoRegisterMallocSpy(&spy));
  auto cycle = [&] {
    CGetDiskPicturesDlg& d = Open(s_pics, "*.ZPT", true);
    PickSource(d.m_hWnd, {"Alpha.ZPT", "Sub"});
    ClickButton(d.m_hWnd, IDC_SEL_ADD);
    Close();
  };
  for (int i = 0; i < 3; ++i) cycle();  // the shell's caches fill
  const HIMAGELIST system = SystemSmallImageList();
  const ProcessResources before = CountProcessResources();
  const long allocationsBefore = spy.outstanding;
  const int cycles = 200;
  for (int i = 0; i < cycles; ++i) cycle();
  const ProcessResources after = CountProcessResources();
  printf("%d cycles: GDI objects %u -> %u, handles %u -> %u, private bytes %llu -> %llu, shell blocks %ld -> %ld%s\n",
         cycles, before.gdiObjects, after.gdiObjects, before.handles, after.handles, before.privateBytes,
         after.privateBytes, allocationsBefore, spy.outstanding, spying ? "" : " (no spy)");
  EXPECT_EQ(after.gdiObjects, before.gdiObjects);
  EXPECT_LE(after.handles, before.handles + 2);
  ASSERT_TRUE(spying);
  EXPECT_EQ(spy.outstanding, allocationsBefore);  // each cycle makes and frees some hundred lists
  EXPECT_LT(after.privateBytes, before.privateBytes + 2u * 1024 * 1024);
  // The system image list is the same list and still gives and draws icons.
  EXPECT_EQ(SystemSmallImageList(), system);
  ASSERT_GT(ImageList_GetImageCount(system), 0);
  SHFILEINFOA info{};
  SHGetFileInfoA("C:\\", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
  HICON icon = ImageList_GetIcon(system, info.iIcon, ILD_NORMAL);
  EXPECT_NE(icon, nullptr);
  if (icon) DestroyIcon(icon);
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(GetDC(nullptr), 16, 16);
  HGDIOBJ old = SelectObject(dc, bitmap);
  EXPECT_TRUE(ImageList_Draw(system, info.iIcon, dc, 0, 0, ILD_NORMAL));
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

}  // namespace
