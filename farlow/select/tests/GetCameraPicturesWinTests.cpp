// The Get Camera Pictures dialog from Hestrum's template, against the camera
// emulator (run by with-camera, which gives the COM port), operated by
// messages from a timer inside its modal loop: tree selections, list
// selections and their notifications, button clicks, focus messages. The
// emulator starts fresh: camera memory holds TMB00001 and TMB00002 outside
// any album and TMB00003 and TMB00004 in HOLIDAY; the card holds TMB00005 in
// HOLIDAY and TMB00006 in PARTY. The erase test runs last: it changes them.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "CameraTestSupport.h"
#include "WinTestSupport.h"
#include "acquire/AcquireRecords.h"
#include "farlow/app/AcquireApp.h"
#include "farlow/core/CameraConnection.h"
#include "farlow/core/DriverApi.h"
#include "farlow/core/Settings.h"
#include "farlow/select/GetCameraPicturesDlg.h"
#include "farlow/window/AcquireDlg.h"
#include "hestrum/ResourceIds.h"
#include "testing/ProcessResources.h"

// The module's application object in this test program; it records help requests.
class TestApp : public CAcquireApp {
 public:
  void WinHelp(DWORD_PTR data, UINT command, HWND) override { help.push_back({data, command}); }
  std::vector<std::pair<DWORD_PTR, UINT>> help;
};
TestApp g_app;

namespace {

// Runs a script on the first visible dialog of this thread (inside its modal
// loop, from a thread timer); the script ends the dialog itself.
class ModalScript {
 public:
  explicit ModalScript(std::function<void(HWND)> script) : m_script(std::move(script)) {
    s_current = this;
    m_timer = SetTimer(nullptr, 0, 10, &Tick);
  }
  ~ModalScript() {
    KillTimer(nullptr, m_timer);
    s_current = nullptr;
  }
  bool ran = false;

 private:
  static BOOL CALLBACK Find(HWND hwnd, LPARAM out) {
    char cls[32] = {};
    GetClassNameA(hwnd, cls, sizeof cls);
    if (IsWindowVisible(hwnd) && std::strcmp(cls, "#32770") == 0 &&
        dynamic_cast<CGetCameraPicturesDlg*>(CWnd::FromHandlePermanent(hwnd))) {
      *reinterpret_cast<HWND*>(out) = hwnd;
      return FALSE;
    }
    return TRUE;
  }
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    ModalScript* self = s_current;
    if (!self || self->ran) return;
    HWND dialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), &Find, reinterpret_cast<LPARAM>(&dialog));
    if (!dialog) return;
    self->ran = true;
    self->m_script(dialog);
    // A script that forgot to close the dialog must not hang the test.
    if (IsWindow(dialog)) PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  }
  static ModalScript* s_current;
  std::function<void(HWND)> m_script;
  UINT_PTR m_timer = 0;
};
ModalScript* ModalScript::s_current = nullptr;

CGetCameraPicturesDlg& DialogOf(HWND dialog) {
  return *dynamic_cast<CGetCameraPicturesDlg*>(CWnd::FromHandlePermanent(dialog));
}
HWND Item(HWND dialog, int id) { return GetDlgItem(dialog, id); }
bool Enabled(HWND dialog, int id) { return IsWindowEnabled(Item(dialog, id)) != FALSE; }
void Click(HWND dialog, int id) { SendMessageA(Item(dialog, id), BM_CLICK, 0, 0); }
void Close(HWND dialog, int id) { SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(Item(dialog, id))); }

// The tree as "text[+]" with children in braces, "+" when it shows an expand button.
std::string TreeText(HWND tree, HTREEITEM item) {
  std::string out;
  for (; item; item = TreeView_GetNextSibling(tree, item)) {
    char text[64] = {};
    TVITEMA t{};
    t.mask = TVIF_TEXT | TVIF_CHILDREN | TVIF_HANDLE;
    t.hItem = item;
    t.pszText = text;
    t.cchTextMax = sizeof text;
    SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&t));
    out += std::string(text) + (t.cChildren ? "+" : "");
    if (HTREEITEM child = TreeView_GetChild(tree, item)) out += "{" + TreeText(tree, child) + "}";
    if (TreeView_GetNextSibling(tree, item)) out += " ";
  }
  return out;
}
std::string Tree(HWND dialog) {
  HWND tree = Item(dialog, IDC_SEL_TREE);
  return TreeText(tree, TreeView_GetRoot(tree));
}
std::string SelectedTreeItem(HWND dialog) {
  return DialogOf(dialog).m_tree.GetItemText(DialogOf(dialog).m_tree.GetSelectedItem());
}
// Selects the item reached by these texts from the root, as a click would.
void SelectTree(HWND dialog, std::vector<std::string> path) {
  CTreeCtrl& tree = DialogOf(dialog).m_tree;
  HTREEITEM item = tree.GetRootItem();
  for (size_t i = 0; item;) {
    if (tree.GetItemText(item) == path[i]) {
      if (++i == path.size()) break;
      tree.Expand(item);
      item = tree.GetChildItem(item);
    } else {
      item = tree.GetNextSiblingItem(item);
    }
  }
  ASSERT_NE(item, nullptr) << path.back();
  tree.SelectItem(item);
}
// The list as "text/image text/image ...".
std::string List(HWND dialog, int id) {
  HWND list = Item(dialog, id);
  std::string out;
  const int n = ListView_GetItemCount(list);
  for (int i = 0; i < n; ++i) {
    char text[128] = {};
    LVITEMA item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    item.iItem = i;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    out += std::string(text) + "/" + std::to_string(item.iImage) + (i + 1 < n ? " " : "");
  }
  return out;
}
// Selects these entries of a list (the last one focused) and sends the
// notification a click or double click on it sends.
void Notify(HWND dialog, int id, UINT code) {
  NMITEMACTIVATE n{};
  n.hdr.hwndFrom = Item(dialog, id);
  n.hdr.idFrom = static_cast<UINT_PTR>(id);
  n.hdr.code = code;
  SendMessageA(dialog, WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&n));
}
void Pick(HWND dialog, int id, std::vector<int> indices, UINT code = NM_CLICK) {
  HWND list = Item(dialog, id);
  ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
  for (int i : indices) ListView_SetItemState(list, i, LVIS_SELECTED | (i == indices.back() ? LVIS_FOCUSED : 0),
                                              LVIS_SELECTED | LVIS_FOCUSED);
  if (code) Notify(dialog, id, code);
}
void Key(HWND dialog, WORD key) {
  NMLVKEYDOWN n{};
  n.hdr.hwndFrom = Item(dialog, IDC_SEL_SOURCE);
  n.hdr.idFrom = IDC_SEL_SOURCE;
  n.hdr.code = LVN_KEYDOWN;
  n.wVKey = key;
  SendMessageA(dialog, WM_NOTIFY, IDC_SEL_SOURCE, reinterpret_cast<LPARAM>(&n));
}

std::string Chosen(const std::vector<CameraPictureEntry>& chosen) {
  std::string out;
  for (const CameraPictureEntry& e : chosen)
    out += std::to_string(e.memoryType) + ":" + std::to_string(e.album) + ":" + e.albumName + ":" +
           std::to_string(e.picture) + ":" + e.pictureName + " ";
  return out;
}

// A driver table whose picture-information call can be made to fail: the
// n-th call from now on fails (0: none), and every call is counted.
int g_infoCalls = 0;
int g_failInfoCall = 0;
NrkStatus NRKAPI CountedPictInfo(NrkCameraBlock* c, int32_t m, int32_t a, int32_t p, int32_t t, ThumbnailInfo* i,
                                 ExtendedInfo* e) {
  if (++g_infoCalls == g_failInfoCall) return NRK_ERR_LINE_CUT;
  return NorrikDriverApi().GetCameraPictInfo(c, m, a, p, t, i, e);
}
std::string g_deleted;
NrkStatus NRKAPI RecordedDelete(NrkCameraBlock* c, int32_t m, int32_t a, int32_t p) {
  g_deleted += std::to_string(m) + "/" + std::to_string(a) + "/" + std::to_string(p) + " ";
  return NorrikDriverApi().DeletePicture(c, m, a, p);
}
NrkStatus NRKAPI FailingNames(NrkCameraBlock*, int32_t, int32_t, char*) { return NRK_ERR_NO_ANSWER; }

class CameraDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    SetFaults("");
    ASSERT_TRUE(g_app.BindResourceLibrary());
    delete g_app.m_connection;
    connection = new CCameraConnection(ini.Name());
    g_app.m_connection = connection;
    connection->m_current.ComPort = static_cast<int16_t>(ComPort());
    connection->m_current.BaudRate = 1152;
    connection->m_current.TransferSize = 0;
    ASSERT_EQ(connection->EnsureOpen(TRUE, FALSE), 0);
    ASSERT_EQ(connection->GetStatus(), 0);
    g_infoCalls = g_failInfoCall = 0;
    g_app.help.clear();
    g_announced.clear();
  }
  void TearDown() override {
    Nrk() = NorrikDriverApi();
    if (hwnd && IsWindow(hwnd)) TwSrcUIClose(hwnd);
    connection->Close();
  }
  // Runs the dialog through the connection's hook with a script.
  INT_PTR Run(CameraDialogChoices& choices, std::vector<CameraPictureEntry>& chosen, std::function<void(HWND)> script,
              bool erase = false) {
    ModalScript driver(std::move(script));
    const INT_PTR answer = connection->RunCameraPicturesDialog(nullptr, erase, choices, chosen);
    EXPECT_TRUE(driver.ran || answer == -1);
    return answer;
  }

  TestIniFile ini;
  CCameraConnection* connection = nullptr;
  HWND hwnd = nullptr;
};

TEST_F(CameraDialog, ShowsTheCameraAsTreeAndLists) {
  CameraDialogChoices choices{0, 0, false};
  std::vector<CameraPictureEntry> chosen;
  const INT_PTR answer = Run(choices, chosen, [](HWND d) {
    char caption[64] = {};
    GetWindowTextA(d, caption, sizeof caption);
    EXPECT_STREQ(caption, "Get Camera Pictures");
    EXPECT_EQ(Tree(d), "Tamber Camera+{Camera Memory+{HOLIDAY} Memory Card+}");
    EXPECT_EQ(SelectedTreeItem(d), "Camera Memory");
    EXPECT_EQ(List(d, IDC_SEL_SOURCE), "HOLIDAY/6 TMB00001.ZPT/8 TMB00002.ZPT/8");
    for (int id : {IDC_SEL_ADD, IDC_SEL_REMOVE, IDC_SEL_REMOVE_ALL}) EXPECT_FALSE(Enabled(d, id)) << id;
    EXPECT_TRUE(Enabled(d, IDOK));
    // Image lists: the tree's and the source list's ten images, the selected list's eleven.
    CGetCameraPicturesDlg& dlg = DialogOf(d);
    EXPECT_EQ(ImageList_GetImageCount(TreeView_GetImageList(dlg.m_tree.m_hWnd, TVSIL_NORMAL)), 10);
    EXPECT_EQ(ImageList_GetImageCount(ListView_GetImageList(dlg.m_source.m_hWnd, LVSIL_SMALL)), 10);
    EXPECT_EQ(ImageList_GetImageCount(ListView_GetImageList(dlg.m_selected.m_hWnd, LVSIL_SMALL)), 11);

    SelectTree(d, {"Tamber Camera", "Camera Memory", "HOLIDAY"});
    EXPECT_EQ(List(d, IDC_SEL_SOURCE), "TMB00003.ZPT/8 TMB00004.ZPT/8");
    SelectTree(d, {"Tamber Camera", "Memory Card"});
    EXPECT_EQ(List(d, IDC_SEL_SOURCE), "HOLIDAY/6 PARTY/6");  // no pictures outside the albums
    SelectTree(d, {"Tamber Camera", "Memory Card", "PARTY"});
    EXPECT_EQ(List(d, IDC_SEL_SOURCE), "TMB00006.ZPT/8");
    EXPECT_EQ(Tree(d), "Tamber Camera+{Camera Memory+{HOLIDAY} Memory Card+{HOLIDAY PARTY}}");
    SelectTree(d, {"Tamber Camera"});
    EXPECT_EQ(List(d, IDC_SEL_SOURCE), "Camera Memory/2 Memory Card/4");
    Click(d, IDC_SEL_HELP);
    Close(d, IDCANCEL);
  });
  EXPECT_EQ(answer, IDCANCEL);
  EXPECT_TRUE(chosen.empty());
  ASSERT_EQ(g_app.help.size(), 1u);
  EXPECT_EQ(g_app.help[0].first, 0x20096u);
}

// Add by memory, album and picture entries: the entries in the order added,
// each picture once; Remove of several keeps list and entries parallel.
TEST_F(CameraDialog, AddsByMemoryAlbumAndPictureInOrderWithoutDuplicates) {
  CameraDialogChoices choices{0, 0, false};
  std::vector<CameraPictureEntry> chosen;
  std::string shown;
  const INT_PTR answer = Run(choices, chosen, [&](HWND d) {
    Pick(d, IDC_SEL_SOURCE, {2});  // TMB00002, outside any album
    EXPECT_TRUE(Enabled(d, IDC_SEL_ADD));
    Click(d, IDC_SEL_ADD);
    EXPECT_FALSE(Enabled(d, IDC_SEL_ADD));
    EXPECT_TRUE(Enabled(d, IDC_SEL_REMOVE_ALL));
    Pick(d, IDC_SEL_SOURCE, {0});  // the HOLIDAY album
    Click(d, IDC_SEL_ADD);
    Pick(d, IDC_SEL_SOURCE, {2});  // TMB00002 again
    Click(d, IDC_SEL_ADD);
    SelectTree(d, {"Tamber Camera"});
    Pick(d, IDC_SEL_SOURCE, {0, 1});  // both memories: only what is missing
    Click(d, IDC_SEL_ADD);
    SelectTree(d, {"Tamber Camera", "Memory Card", "HOLIDAY"});
    Pick(d, IDC_SEL_SOURCE, {0}, NM_DBLCLK);  // a double-clicked picture is added (already there)
    shown = List(d, IDC_SEL_SELECTED);
    Close(d, IDOK);
  });
  ASSERT_EQ(answer, IDOK);
  EXPECT_EQ(shown,
            "Camera Memory\\TMB00002.ZPT/9 Camera Memory\\HOLIDAY\\TMB00003.ZPT/9 "
            "Camera Memory\\HOLIDAY\\TMB00004.ZPT/9 Camera Memory\\TMB00001.ZPT/9 "
            "Memory Card\\HOLIDAY\\TMB00005.ZPT/9 Memory Card\\PARTY\\TMB00006.ZPT/9");
  // Outside any album: album 0 and an empty album name.
  EXPECT_EQ(Chosen(chosen),
            "0:0::2:TMB00002.ZPT 0:1:HOLIDAY:1:TMB00003.ZPT 0:1:HOLIDAY:2:TMB00004.ZPT 0:0::1:TMB00001.ZPT "
            "1:1:HOLIDAY:1:TMB00005.ZPT 1:2:PARTY:1:TMB00006.ZPT ");
  for (const CameraPictureEntry& e : chosen) EXPECT_EQ(e.model, 104);
  EXPECT_EQ(choices.memoryType, 1);
  EXPECT_EQ(choices.album, 1);

  // Removing entries 2 and 4 (of six) at once, then Remove All.
  chosen.clear();
  Run(choices, chosen, [&](HWND d) {
    SelectTree(d, {"Tamber Camera"});
    Pick(d, IDC_SEL_SOURCE, {0});
    Click(d, IDC_SEL_ADD);
    Pick(d, IDC_SEL_SELECTED, {1, 3});
    EXPECT_TRUE(Enabled(d, IDC_SEL_REMOVE));
    Click(d, IDC_SEL_REMOVE);
    EXPECT_FALSE(Enabled(d, IDC_SEL_REMOVE));
    shown = List(d, IDC_SEL_SELECTED);
    Close(d, IDOK);
  });
  EXPECT_EQ(shown, "Camera Memory\\TMB00001.ZPT/9 Camera Memory\\HOLIDAY\\TMB00003.ZPT/9");
  EXPECT_EQ(Chosen(chosen), "0:0::1:TMB00001.ZPT 0:1:HOLIDAY:1:TMB00003.ZPT ");
  chosen.clear();
  Run(choices, chosen, [&](HWND d) {
    SelectTree(d, {"Tamber Camera"});
    Pick(d, IDC_SEL_SOURCE, {1});
    Click(d, IDC_SEL_ADD);
    Click(d, IDC_SEL_REMOVE_ALL);
    EXPECT_FALSE(Enabled(d, IDC_SEL_REMOVE_ALL));
    EXPECT_EQ(List(d, IDC_SEL_SELECTED), "");
    Close(d, IDOK);
  });
  EXPECT_TRUE(chosen.empty());
}

// Where the dialog opens, and what it hands back as the place to open next.
TEST_F(CameraDialog, OpensWhereItWasLeft) {
  struct Case {
    int memory, album;
    const char* selected;
    const char* list;
  } cases[] = {
      {0, 0, "Camera Memory", "HOLIDAY/6 TMB00001.ZPT/8 TMB00002.ZPT/8"},
      {0, 1, "HOLIDAY", "TMB00003.ZPT/8 TMB00004.ZPT/8"},
      {1, 2, "PARTY", "TMB00006.ZPT/8"},
      {1, 1, "HOLIDAY", "TMB00005.ZPT/8"},
      {0, 5, "Camera Memory", "HOLIDAY/6 TMB00001.ZPT/8 TMB00002.ZPT/8"},  // an album that is gone
      {1, 0, "Memory Card", "HOLIDAY/6 PARTY/6"},
      {1, -1, "Memory Card", "HOLIDAY/6 PARTY/6"},
  };
  for (const Case& k : cases) {
    CameraDialogChoices choices{k.memory, k.album, false};
    std::vector<CameraPictureEntry> chosen;
    std::string selected, list;
    Run(choices, chosen, [&](HWND d) {
      selected = SelectedTreeItem(d);
      list = List(d, IDC_SEL_SOURCE);
      Close(d, IDOK);
    });
    EXPECT_EQ(selected, k.selected) << k.memory << "/" << k.album;
    EXPECT_EQ(list, k.list) << k.memory << "/" << k.album;
    EXPECT_EQ(choices.memoryType, k.memory) << k.memory << "/" << k.album;
    EXPECT_EQ(choices.album, k.album) << k.memory << "/" << k.album;
  }

  // A memory selected after an album of the other memory keeps the album
  // number; a double-clicked album entry becomes the current album; Cancel
  // hands nothing back.
  CameraDialogChoices choices{0, 0, true};
  std::vector<CameraPictureEntry> chosen;
  Run(choices, chosen, [](HWND d) {
    SelectTree(d, {"Tamber Camera", "Memory Card", "PARTY"});
    SelectTree(d, {"Tamber Camera", "Camera Memory"});
    Close(d, IDOK);
  });
  EXPECT_EQ(choices.memoryType, 0);
  EXPECT_EQ(choices.album, 2);
  EXPECT_TRUE(choices.showThumbnail);
  std::string selected;
  Run(choices, chosen, [&](HWND d) {
    SelectTree(d, {"Tamber Camera", "Memory Card"});
    Pick(d, IDC_SEL_SOURCE, {1}, NM_DBLCLK);
    selected = SelectedTreeItem(d);
    EXPECT_EQ(List(d, IDC_SEL_SOURCE), "TMB00006.ZPT/8");
    SendMessageA(Item(d, IDC_SEL_SHOW_THUMB), BM_SETCHECK, BST_UNCHECKED, 0);
    Close(d, IDOK);
  });
  EXPECT_EQ(selected, "PARTY");
  EXPECT_EQ(choices.memoryType, 1);
  EXPECT_EQ(choices.album, 2);
  EXPECT_FALSE(choices.showThumbnail);
  // A double-clicked memory opens it from the list: its pictures then count as outside any album.
  Run(choices, chosen, [&](HWND d) {
    SelectTree(d, {"Tamber Camera"});
    Pick(d, IDC_SEL_SOURCE, {0}, NM_DBLCLK);
    EXPECT_EQ(SelectedTreeItem(d), "Camera Memory");
    Pick(d, IDC_SEL_SOURCE, {1});
    Click(d, IDC_SEL_ADD);
    Close(d, IDOK);
  });
  EXPECT_EQ(Chosen(chosen), "0:0::1:TMB00001.ZPT ");
  EXPECT_EQ(choices.album, -1);
  CameraDialogChoices before = choices;
  chosen.clear();
  EXPECT_EQ(Run(choices, chosen, [](HWND d) {
              SelectTree(d, {"Tamber Camera", "Memory Card", "HOLIDAY"});
              Pick(d, IDC_SEL_SOURCE, {0});
              Click(d, IDC_SEL_ADD);
              Close(d, IDCANCEL);
            }),
            IDCANCEL);
  EXPECT_TRUE(chosen.empty());
  EXPECT_EQ(choices.memoryType, before.memoryType);
  EXPECT_EQ(choices.album, before.album);
}

// Only the button of the list that has the focus stays usable; the Show
// Thumbnail box takes the focus without changing that; arrow keys enable Add.
TEST_F(CameraDialog, ButtonsFollowTheFocus) {
  CameraDialogChoices choices{0, 0, false};
  std::vector<CameraPictureEntry> chosen;
  Run(choices, chosen, [](HWND d) {
    HWND source = Item(d, IDC_SEL_SOURCE), selected = Item(d, IDC_SEL_SELECTED);
    // A list reports losing the focus only when it had it.
    SendMessageA(source, WM_SETFOCUS, 0, 0);
    Pick(d, IDC_SEL_SOURCE, {1});
    EXPECT_TRUE(Enabled(d, IDC_SEL_ADD));
    SendMessageA(source, WM_KILLFOCUS, reinterpret_cast<WPARAM>(Item(d, IDC_SEL_SHOW_THUMB)), 0);
    EXPECT_TRUE(Enabled(d, IDC_SEL_ADD)) << "losing the focus to Show Thumbnail";
    SendMessageA(source, WM_KILLFOCUS, reinterpret_cast<WPARAM>(Item(d, IDC_SEL_ADD)), 0);
    EXPECT_TRUE(Enabled(d, IDC_SEL_ADD)) << "losing the focus to Add";
    SendMessageA(source, WM_SETFOCUS, 0, 0);
    SendMessageA(source, WM_KILLFOCUS, reinterpret_cast<WPARAM>(Item(d, IDOK)), 0);
    EXPECT_FALSE(Enabled(d, IDC_SEL_ADD)) << "losing the focus to OK";
    Key(d, VK_DOWN);
    EXPECT_TRUE(Enabled(d, IDC_SEL_ADD)) << "an arrow key with a focused entry";
    Click(d, IDC_SEL_ADD);
    SendMessageA(selected, WM_SETFOCUS, 0, 0);
    Pick(d, IDC_SEL_SELECTED, {0});
    EXPECT_TRUE(Enabled(d, IDC_SEL_REMOVE));
    // The source list gaining the focus tells the selected list it lost it.
    SendMessageA(source, WM_SETFOCUS, reinterpret_cast<WPARAM>(selected), 0);
    EXPECT_FALSE(Enabled(d, IDC_SEL_REMOVE));
    SendMessageA(selected, WM_SETFOCUS, 0, 0);
    Pick(d, IDC_SEL_SELECTED, {0});
    SendMessageA(selected, WM_KILLFOCUS, reinterpret_cast<WPARAM>(Item(d, IDC_SEL_REMOVE)), 0);
    EXPECT_TRUE(Enabled(d, IDC_SEL_REMOVE));
    // A click with no focused entry disables.
    Pick(d, IDC_SEL_SOURCE, {});
    ListView_SetItemState(source, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    Notify(d, IDC_SEL_SOURCE, NM_CLICK);
    EXPECT_FALSE(Enabled(d, IDC_SEL_ADD));
    Key(d, VK_UP);
    EXPECT_FALSE(Enabled(d, IDC_SEL_ADD)) << "an arrow key without a focused entry";
    Close(d, IDOK);
  });
}

// The thumbnail view: a picture shown from the camera, a memory or album
// entry shows the no-picture state, toggling clears; with the box off clicks
// fetch nothing; a failing first call keeps the view, a failing second call
// leaves an empty view.
TEST_F(CameraDialog, Thumbnails) {
  Nrk().GetCameraPictInfo = &CountedPictInfo;
  CameraDialogChoices choices{0, 0, false};
  std::vector<CameraPictureEntry> chosen;
  Run(choices, chosen, [](HWND d) {
    CThumbnailStatic& view = DialogOf(d).m_thumbnail;
    EXPECT_EQ(view.GetState(), CThumbnailStatic::kCleared);
    Pick(d, IDC_SEL_SOURCE, {1});
    EXPECT_EQ(g_infoCalls, 0) << "Show Thumbnail off";
    Click(d, IDC_SEL_SHOW_THUMB);  // on: the focused entry's thumbnail
    EXPECT_EQ(g_infoCalls, 2);
    EXPECT_EQ(view.GetState(), CThumbnailStatic::kShown);
    EXPECT_EQ(view.Header().biWidth, 80);
    EXPECT_EQ(view.Header().biHeight, 60);
    UpdateWindow(d);
    Pick(d, IDC_SEL_SOURCE, {0});  // an album entry
    EXPECT_EQ(view.GetState(), CThumbnailStatic::kNoPicture);
    Pick(d, IDC_SEL_SOURCE, {2});
    EXPECT_EQ(view.GetState(), CThumbnailStatic::kShown);
    // The picture entry numbered from the first picture entry: TMB00002.
    Click(d, IDC_SEL_ADD);
    Pick(d, IDC_SEL_SELECTED, {0});
    EXPECT_EQ(view.GetState(), CThumbnailStatic::kShown);
    EXPECT_EQ(g_infoCalls, 6);
    g_failInfoCall = g_infoCalls + 1;  // the first call of the next thumbnail fails
    Pick(d, IDC_SEL_SOURCE, {1});
    EXPECT_EQ(view.GetState(), CThumbnailStatic::kShown) << "a failing first call keeps the view";
    EXPECT_NE(view.Buffer(), nullptr);
    g_failInfoCall = g_infoCalls + 2;  // the second call fails
    Pick(d, IDC_SEL_SOURCE, {1});
    EXPECT_EQ(view.GetState(), CThumbnailStatic::kCleared) << "a failing second call";
    EXPECT_EQ(view.Buffer(), nullptr);
    UpdateWindow(d);
    g_failInfoCall = 0;
    Pick(d, IDC_SEL_SOURCE, {1});
    EXPECT_EQ(view.GetState(), CThumbnailStatic::kShown);
    Click(d, IDC_SEL_REMOVE_ALL);
    EXPECT_EQ(view.GetState(), CThumbnailStatic::kCleared);
    Click(d, IDC_SEL_SHOW_THUMB);  // off: cleared, nothing fetched
    const int calls = g_infoCalls;
    Pick(d, IDC_SEL_SOURCE, {2});
    EXPECT_EQ(g_infoCalls, calls);
    EXPECT_EQ(view.GetState(), CThumbnailStatic::kCleared);
    Close(d, IDOK);
  });
  EXPECT_FALSE(choices.showThumbnail);
}

// Contents that cannot be read: the dialog does not open, Get Pictures reports it.
TEST_F(CameraDialog, ContentsThatCannotBeReadOpenNothing) {
  Nrk().AlbumGetPictureName = &FailingNames;
  CameraDialogChoices choices{0, 0, false};
  std::vector<CameraPictureEntry> chosen;
  bool shown = false;
  EXPECT_EQ(Run(choices, chosen, [&](HWND) { shown = true; }), -1);
  EXPECT_FALSE(shown);
  StandInAcquireWindow window(IDD_COMM_ERROR);
  ASSERT_TRUE(window.Create());
  EXPECT_EQ(connection->GetPictures(&window, kGetFromCamera), NRK_ERR_LINE_CUT);
  window.DestroyWindow();
}

// A missing memory card: its item shows without children, its list is empty
// and adding it adds nothing; the camera memory is unaffected.
TEST_F(CameraDialog, AMissingCardShowsAnEmptyMemoryCard) {
  SetFaults("no_card=1");
  ASSERT_EQ(connection->GetStatus(), 0);
  CameraDialogChoices choices{1, 2, false};
  std::vector<CameraPictureEntry> chosen;
  std::string tree, selected, card, added;
  Run(choices, chosen, [&](HWND d) {
    tree = Tree(d);
    selected = SelectedTreeItem(d);
    card = List(d, IDC_SEL_SOURCE);
    SelectTree(d, {"Tamber Camera"});
    Pick(d, IDC_SEL_SOURCE, {1});
    Click(d, IDC_SEL_ADD);
    added = List(d, IDC_SEL_SELECTED);
    Close(d, IDOK);
  });
  SetFaults("");
  EXPECT_EQ(tree, "Tamber Camera+{Camera Memory+ Memory Card}");
  EXPECT_EQ(selected, "Memory Card");
  EXPECT_EQ(card, "");
  EXPECT_EQ(added, "");
  EXPECT_TRUE(chosen.empty());
}

// The real acquire window: Get Pictures from Camera opens the dialog, OK
// loads the chosen pictures as thumbnails, they transfer, and the dialog's
// place is written to the settings file.
TEST_F(CameraDialog, ChosenPicturesLoadIntoTheAcquireWindowAndTransfer) {
  hwnd = TwSrcUIOpen(nullptr, -1, &DataSourceCallback);
  ASSERT_NE(hwnd, nullptr);
  auto* w = dynamic_cast<CAcquireDlg*>(g_app.m_acquireWindow);
  ASSERT_NE(w, nullptr);
  ModalScript driver([](HWND d) {
    SelectTree(d, {"Tamber Camera", "Memory Card", "PARTY"});
    Pick(d, IDC_SEL_SOURCE, {0});
    Click(d, IDC_SEL_ADD);
    SelectTree(d, {"Tamber Camera", "Camera Memory"});
    Pick(d, IDC_SEL_SOURCE, {1, 2});
    Click(d, IDC_SEL_ADD);
    Close(d, IDOK);
  });
  SendMessageA(GetDlgItem(hwnd, IDC_ACQ_CAMERA), BM_CLICK, 0, 0);
  EXPECT_TRUE(driver.ran);
  ASSERT_EQ(w->m_displayMode, 1);
  ASSERT_EQ(connection->m_pictures.size(), 3u);
  EXPECT_EQ(connection->m_identities,
            (std::vector<std::string>{"0m=1,a=2,p=1,n=PARTY", "0m=0,a=0,p=1,n=", "0m=0,a=0,p=2,n="}));
  EXPECT_STREQ(connection->m_pictures[0]->m_info.pictureName, "TMB00006.ZPT");
  EXPECT_STREQ(connection->m_pictures[2]->m_info.pictureName, "TMB00002.ZPT");
  EXPECT_EQ(ini.Read("Preferences", "PreMemType"), "0");
  EXPECT_EQ(ini.Read("Preferences", "PreAlbum"), "2");
  // Select all three and transfer them.
  UpdateWindow(hwnd);
  for (size_t i = 0; i < 3; ++i) {
    const RECT& cell = connection->m_pictures[i]->m_cell;
    const LPARAM at = MAKELPARAM((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON | (i ? MK_CONTROL : 0), at);
    SendMessageA(hwnd, WM_LBUTTONUP, i ? MK_CONTROL : 0, at);
  }
  SendMessageA(GetDlgItem(hwnd, IDC_ACQ_TRANSFER_MANY), BM_CLICK, 0, 0);
  ASSERT_EQ(g_announced, (std::vector<std::vector<int16_t>>{{1, 2, 3}}));
  for (int16_t id : g_announced[0]) {
    TransferPictureInfo info{};
    ASSERT_EQ(UIZPTGetPictureInfo(id, &info), 0) << id;
    EXPECT_EQ(info.width, 1280);
    HGLOBAL image = nullptr;
    ASSERT_EQ(UIZPTGetImage(&image, id, 0), 0) << id;
    EXPECT_GT(GlobalSize(image), 1280u * 960u * 3u);
    GlobalFree(image);
  }
}

// Two hundred openings and closings leave GDI objects (image lists hold
// bitmaps and device contexts), handles and memory flat.
TEST_F(CameraDialog, OpeningAndClosingLeaksNothing) {
  auto cycle = [&](int i) {
    CameraDialogChoices choices{i % 2, i % 3, i % 2 == 0};
    std::vector<CameraPictureEntry> chosen;
    Run(choices, chosen, [i](HWND d) {
      if (i % 2 == 0) {
        Pick(d, IDC_SEL_SOURCE, {0});
        Click(d, IDC_SEL_ADD);
      }
      UpdateWindow(d);
      Close(d, i % 4 == 0 ? IDCANCEL : IDOK);
    });
  };
  for (int i = 0; i < 5; ++i) cycle(i);
  const ProcessResources before = CountProcessResources();
  for (int i = 0; i < 200; ++i) cycle(i);
  const ProcessResources after = CountProcessResources();
  EXPECT_LE(after.gdiObjects, before.gdiObjects + 2) << "GDI objects";
  EXPECT_LE(after.handles, before.handles + 4) << "handles";
  EXPECT_LE(after.privateBytes, before.privateBytes + 2u * 1024 * 1024) << "private bytes";
}

// The erase form: its caption and help, and exactly the chosen pictures
// erased, highest first, each once. Last: it changes the camera.
TEST_F(CameraDialog, EraseFormRemovesExactlyTheChosenPictures) {
  const NrkStatus48 before = *connection->m_status48;
  ASSERT_EQ(before.picturesInMemory, 4);
  ASSERT_EQ(before.picturesOnCard, 2);
  std::string caption;
  ModalScript driver([&](HWND d) {
    char text[64] = {};
    GetWindowTextA(d, text, sizeof text);
    caption = text;
    Click(d, IDC_SEL_HELP);
    Pick(d, IDC_SEL_SOURCE, {1, 2});  // TMB00001 and TMB00002
    Click(d, IDC_SEL_ADD);
    SelectTree(d, {"Tamber Camera", "Camera Memory", "HOLIDAY"});
    Pick(d, IDC_SEL_SOURCE, {1});  // TMB00004
    Click(d, IDC_SEL_ADD);
    SelectTree(d, {"Tamber Camera", "Memory Card", "PARTY"});
    Pick(d, IDC_SEL_SOURCE, {0});  // TMB00006
    Click(d, IDC_SEL_ADD);
    SelectTree(d, {"Tamber Camera", "Camera Memory"});
    Pick(d, IDC_SEL_SOURCE, {1});  // TMB00001 again
    Click(d, IDC_SEL_ADD);
    Close(d, IDOK);
  });
  Nrk().DeletePicture = &RecordedDelete;
  hwnd = TwSrcUIOpen(nullptr, -1, &DataSourceCallback);
  ASSERT_NE(hwnd, nullptr);
  EXPECT_EQ(connection->ErasePictures(g_app.m_acquireWindow, FALSE), 0);
  // The highest key first (album x 1000 + picture, the card above), so that
  // no deletion renumbers a picture still to go.
  EXPECT_EQ(g_deleted, "1/2/1 0/1/2 0/0/2 0/0/1 ");
  EXPECT_EQ(caption, "Erase Pictures");
  ASSERT_EQ(g_app.help.size(), 1u);
  EXPECT_EQ(g_app.help[0].first, 0x2009Cu);
  EXPECT_EQ(ini.Read("EraseCamera", "PreMemType"), "0");
  EXPECT_EQ(ini.Read("EraseCamera", "PreAlbum"), "2");  // kept from PARTY
  ASSERT_EQ(connection->GetStatus(), 0);
  EXPECT_EQ(connection->m_status48->picturesInMemory, 1);
  EXPECT_EQ(connection->m_status48->picturesOnCard, 1);
  // What is left, as the dialog now shows it.
  CameraDialogChoices choices{0, 0, false};
  std::vector<CameraPictureEntry> chosen;
  std::string tree, memory, card;
  Run(choices, chosen, [&](HWND d) {
    memory = List(d, IDC_SEL_SOURCE);
    SelectTree(d, {"Tamber Camera", "Camera Memory", "HOLIDAY"});
    memory += " | " + List(d, IDC_SEL_SOURCE);
    SelectTree(d, {"Tamber Camera", "Memory Card"});
    card = List(d, IDC_SEL_SOURCE);
    SelectTree(d, {"Tamber Camera", "Memory Card", "HOLIDAY"});
    card += " | " + List(d, IDC_SEL_SOURCE);
    tree = Tree(d);
    Close(d, IDCANCEL);
  });
  EXPECT_EQ(memory, "HOLIDAY/6 | TMB00003.ZPT/8");  // no pictures outside the albums any more
  // PARTY is empty now: it still lists, and the card keeps its expand button for HOLIDAY.
  EXPECT_EQ(card, "HOLIDAY/6 PARTY/6 | TMB00005.ZPT/8");
  EXPECT_EQ(tree, "Tamber Camera+{Camera Memory+{HOLIDAY} Memory Card+{HOLIDAY PARTY}}");
}

}  // namespace
