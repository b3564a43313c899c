// The folder tree, the file list and the selected list of the Get Disk
// Pictures dialog.
#include "farlow/select/FinderControls.h"

#include <new>
#include <vector>

#include "farlow/select/Pidl.h"
#include "hestrum/ResourceIds.h"

HIMAGELIST SystemSmallImageList() {
  SHFILEINFOA info{};
  return reinterpret_cast<HIMAGELIST>(
      shellids::FileInfo("C:\\", 0, &info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
}

// ---- Lists -----------------------------------------------------------------------

CFinderListCtrl::CFinderListCtrl() : CSelectionList(IDC_SEL_SELECTED) {}
CPTLListCtrl::CPTLListCtrl() : CSelectionList(IDC_SEL_SOURCE) {}

void CFinderListCtrl::Fill(IShellFolder* folder, LPCITEMIDLIST folderFull) {
  m_filter = finder::Upper(m_filter);
  DeleteAllItems();
  if (!folder) return;
  IEnumIDList* items = nullptr;
  if (FAILED(folder->EnumObjects(m_hWnd, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN, &items)) ||
      !items)
    return;
  LPITEMIDLIST item = nullptr;
  ULONG fetched = 0;
  while (items->Next(1, &item, &fetched) == S_OK && item) {
    bool shown = m_filter == "*.*";
    if (!shown) {
      ULONG attributes = SFGAO_FILESYSTEM | SFGAO_FOLDER | SFGAO_FILESYSANCESTOR;
      LPCITEMIDLIST one = item;
      if (FAILED(folder->GetAttributesOf(1, &one, &attributes))) attributes = 0;
      if ((attributes & (SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR)) && (attributes & SFGAO_FOLDER))
        shown = true;
      else
        shown = finder::MatchesFilter(m_filter, shellids::DisplayNameOf(folder, item, SHGDN_FORPARSING));
    }
    if (shown) {
      LPITEMIDLIST full = shellids::Concatenate(folderFull, item);
      InsertItem(GetItemCount(), shellids::DisplayNameOf(folder, item, SHGDN_INFOLDER), shellids::SmallIconOf(full));
      shellids::FreeList(full);
    }
    shellids::FreeList(item);
    item = nullptr;
  }
  items->Release();
}

// ---- Tree ------------------------------------------------------------------------

BOOL CFinderTreeCtrl::InitImageList() const {
  HIMAGELIST system = SystemSmallImageList();
  if (!system) return FALSE;
  SetImageList(system, TVSIL_NORMAL);
  return TRUE;
}

BOOL CFinderTreeCtrl::FillRoot() {
  LPITEMIDLIST desktop = nullptr;
  const shellids::ShellApi& shell = shellids::Shell();
  if (!shell.complete || FAILED(shell.GetSpecialFolderLocation(m_hWnd, CSIDL_DESKTOP, &desktop)) || !desktop)
    return FALSE;
  SHFILEINFOA info{};
  shellids::FileInfo(reinterpret_cast<LPCSTR>(desktop), 0, &info, SHGFI_PIDL | SHGFI_DISPLAYNAME);
  const std::string name(info.szDisplayName, strnlen(info.szDisplayName, sizeof info.szDisplayName));
  shellids::FileInfo(reinterpret_cast<LPCSTR>(desktop), 0, &info,
                     SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_OPENICON);
  const int openIcon = info.iIcon;
  shellids::FileInfo(reinterpret_cast<LPCSTR>(desktop), 0, &info, SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
  shellids::FreeList(desktop);
  HTREEITEM root = InsertItem(name, openIcon, info.iIcon, TVI_ROOT, TVI_LAST, 0, true);
  if (!root) return FALSE;
  m_pathItems[0] = root;
  return TRUE;
}

int CFinderTreeCtrl::RecordedCount() const {
  int n = 0;
  while (n < finder::kMaxPathItems && m_pathItems[n]) ++n;
  return n;
}

void CFinderTreeCtrl::LearnNames(CPidl& first) {
  // The first level filled is the desktop's: its folder names any special
  // folder by its identifier list from the desktop.
  auto nameOf = [&](int csidl, DWORD flags) {
    LPITEMIDLIST list = nullptr;
    const shellids::ShellApi& shell = shellids::Shell();
    if (!shell.GetSpecialFolderLocation || FAILED(shell.GetSpecialFolderLocation(m_hWnd, csidl, &list)) || !list)
      return std::string();
    std::string name = first.DisplayNameOf(list, flags);
    shellids::FreeList(list);
    return name;
  };
  m_names.desktopDirectory = nameOf(CSIDL_DESKTOPDIRECTORY, SHGDN_FORPARSING);
  m_names.network = nameOf(CSIDL_NETWORK, SHGDN_NORMAL);
  m_names.recycleBin = nameOf(CSIDL_BITBUCKET, SHGDN_NORMAL);
  m_names.firstDesktopEntry = first.DisplayName(SHGDN_NORMAL);
}

void CFinderTreeCtrl::Fill(IShellFolder* folder, LPCITEMIDLIST folderFull, HTREEITEM parentItem) {
  if (!folder) return;
  struct Kept {
    CPidl* pidl;
    std::string parsing;
  };
  std::vector<Kept> kept;
  IEnumIDList* items = nullptr;
  if (FAILED(folder->EnumObjects(m_hWnd, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, &items)) || !items) return;
  LPITEMIDLIST item = nullptr;
  ULONG fetched = 0;
  while (items->Next(1, &item, &fetched) == S_OK && item) {
    ULONG attributes = SFGAO_HASSUBFOLDER | SFGAO_FILESYSTEM | SFGAO_FOLDER | SFGAO_FILESYSANCESTOR;
    LPCITEMIDLIST one = item;
    if (FAILED(folder->GetAttributesOf(1, &one, &attributes))) attributes = 0;
    if ((attributes & (SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR)) && (attributes & (SFGAO_FOLDER | SFGAO_HASSUBFOLDER))) {
      auto* pidl = new (std::nothrow) CPidl;
      if (pidl && pidl->Create(item, folder)) {
        pidl->BuildFullList(folderFull);
        pidl->m_attributes = attributes;
        kept.push_back({pidl, pidl->DisplayName(SHGDN_FORPARSING)});
      } else {
        delete pidl;
      }
    }
    shellids::FreeList(item);
    item = nullptr;
  }
  items->Release();

  m_target = finder::DriveRootTarget(m_target);
  // Below the desktop the entries go in the order of their parsing names;
  // the desktop's own keep the shell's order.
  if (RecordedCount() >= 2) {
    for (size_t i = 1; i < kept.size(); ++i) {
      Kept moving = kept[i];
      const std::string key = finder::Upper(moving.parsing);
      size_t at = 0;
      while (at < i && finder::Upper(kept[at].parsing) <= key) ++at;
      for (size_t j = i; j > at; --j) kept[j] = kept[j - 1];
      kept[at] = moving;
    }
  }
  HTREEITEM after = TVI_FIRST;
  for (const Kept& k : kept) {
    const std::string display = k.pidl->DisplayName(SHGDN_NORMAL);
    HTREEITEM inserted = InsertItem(display, k.pidl->SmallIcon(), k.pidl->OpenSmallIcon(), parentItem, after,
                                    reinterpret_cast<LPARAM>(k.pidl), (k.pidl->m_attributes & SFGAO_HASSUBFOLDER) != 0);
    if (!inserted) {
      delete k.pidl;
      continue;
    }
    after = inserted;
    if (m_names.desktopDirectory.empty()) LearnNames(*k.pidl);
    const int step = RecordedCount();
    if (step < finder::kMaxPathItems &&
        finder::IsNextStep(m_target, m_names, {display, k.parsing, step}, m_awayFromDesktop))
      m_pathItems[step] = inserted;
  }
}

void CFinderTreeCtrl::OpenOnPath() {
  for (int i = 0; i < finder::kMaxPathItems && m_pathItems[i]; ++i) {
    SelectItem(m_pathItems[i]);
    Expand(m_pathItems[i], TVE_EXPAND);
  }
}

void CFinderTreeCtrl::DestroyItemData() {
  // Depth first, siblings in order; each item's data is its CPidl.
  std::vector<HTREEITEM> pending;
  for (HTREEITEM i = GetRootItem(); i; i = GetNextSiblingItem(i)) pending.push_back(i);
  while (!pending.empty()) {
    HTREEITEM item = pending.back();
    pending.pop_back();
    for (HTREEITEM child = GetChildItem(item); child; child = GetNextSiblingItem(child)) pending.push_back(child);
    auto* pidl = reinterpret_cast<CPidl*>(GetItemData(item));
    if (!pidl) continue;
    delete pidl;
    TVITEMA record{};
    record.mask = TVIF_HANDLE | TVIF_PARAM;
    record.hItem = item;
    record.lParam = 0;
    SendMessage(TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&record));
  }
}

void CFinderTreeCtrl::Rebuild(const std::string& target) {
  SelectItem(GetRootItem());
  for (HTREEITEM& item : m_pathItems) item = nullptr;
  m_target = target;
  DestroyItemData();
  m_rebuilding = true;
  DeleteAllItems();
  m_rebuilding = false;
  if (FillRoot()) OpenOnPath();
}

void CFinderTreeCtrl::OnDestroy() {
  DestroyItemData();
  Default();
}

namespace {

bool DesktopFolder(IShellFolder** desktop) {
  const shellids::ShellApi& shell = shellids::Shell();
  *desktop = nullptr;
  return shell.GetDesktopFolder && SUCCEEDED(shell.GetDesktopFolder(desktop)) && *desktop;
}

// Binds the folder of a tree item's shell item; null when it cannot be bound.
IShellFolder* BindFolder(const CPidl& pidl) {
  IShellFolder* folder = nullptr;
  if (!pidl.Parent() || !pidl.Own() ||
      FAILED(pidl.Parent()->BindToObject(pidl.Own(), nullptr, IID_IShellFolder, reinterpret_cast<void**>(&folder))))
    return nullptr;
  return folder;
}

}  // namespace

void CFinderTreeCtrl::OnExpanding(const NMTREEVIEWA& change) {
  HTREEITEM item = change.itemNew.hItem;
  if (!item || (change.itemNew.state & TVIS_EXPANDEDONCE) || (GetItemState(item, TVIS_EXPANDEDONCE) & TVIS_EXPANDEDONCE))
    return;
  if (auto* pidl = reinterpret_cast<CPidl*>(GetItemData(item))) {
    if (IShellFolder* folder = BindFolder(*pidl)) {
      Fill(folder, pidl->Full(), item);
      folder->Release();
    }
  } else if (IsDesktopItem(item)) {
    IShellFolder* desktop = nullptr;
    if (DesktopFolder(&desktop)) {
      Fill(desktop, nullptr, item);
      desktop->Release();
    }
  }
}

void CFinderTreeCtrl::OnSelectionChanged(const NMTREEVIEWA& change) {
  if (m_rebuilding) return;
  HTREEITEM item = change.itemNew.hItem;
  if (!item) return;
  m_awayFromDesktop = !IsDesktopItem(item);
  if (auto* pidl = reinterpret_cast<CPidl*>(GetItemData(item))) {
    IShellFolder* folder = BindFolder(*pidl);
    if (!folder) return;
    const std::string parsing = pidl->DisplayName(SHGDN_FORPARSING);
    m_currentFolder = parsing == m_names.firstDesktopEntry ? m_names.desktopDirectory : parsing;
    if (m_fileList) m_fileList->Fill(folder, pidl->Full());
    folder->Release();
  } else if (IsDesktopItem(item)) {
    m_currentFolder = m_names.desktopDirectory;
    IShellFolder* desktop = nullptr;
    if (DesktopFolder(&desktop)) {
      if (m_fileList) m_fileList->Fill(desktop, nullptr);
      desktop->Release();
    }
  }
}

BOOL CFinderTreeCtrl::OnReflectedNotify(NMHDR* header, LRESULT* result) {
  // The tree's notifications come in the parent's character set; the fields
  // read here lie at the same places in both forms.
  switch (header->code) {
    case TVN_ITEMEXPANDINGA:
    case TVN_ITEMEXPANDINGW:
      OnExpanding(*reinterpret_cast<NMTREEVIEWA*>(header));
      *result = 0;  // let it expand
      return TRUE;
    case TVN_SELCHANGEDA:
    case TVN_SELCHANGEDW:
      OnSelectionChanged(*reinterpret_cast<NMTREEVIEWA*>(header));
      *result = 0;
      return TRUE;
    default: return FALSE;
  }
}
