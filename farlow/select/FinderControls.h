// The controls of the Get Disk Pictures dialog: the folder tree over the
// shell namespace (CFinderTreeCtrl), the list of a folder's sub-folders and
// picture files (CFinderListCtrl) and the list of chosen files
// (CPTLListCtrl). All three show the shell's system image list, which they
// borrow and never destroy.
#pragma once
#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

#include <string>

#include "farlow/select/FinderRules.h"
#include "farlow/select/SelectionList.h"
#include "framework/CommonControls.h"

// The system image list of small icons, as the shell gives it for "C:\".
HIMAGELIST SystemSmallImageList();

class CFinderListCtrl : public CSelectionList {
 public:
  CFinderListCtrl();
  // Shows the entries of `folder` (whose full identifier list is
  // `folderFull`, none for the desktop) that pass the filter.
  void Fill(IShellFolder* folder, LPCITEMIDLIST folderFull);
  std::string m_filter = "*.ZPT";
};

// The selected list: one item per chosen file.
class CPTLListCtrl : public CSelectionList {
 public:
  CPTLListCtrl();
};

class CFinderTreeCtrl : public CTreeCtrl {
 public:
  CFinderTreeCtrl() = default;

  BOOL InitImageList() const;
  // Inserts the desktop item, path item 0.
  BOOL FillRoot();
  // Fills the level below `item` from `folder` (full list `folderFull`).
  void Fill(IShellFolder* folder, LPCITEMIDLIST folderFull, HTREEITEM item);
  // Selects and expands the recorded path items in turn, from the desktop.
  void OpenOnPath();
  // Empties the tree and opens it again on a new target.
  void Rebuild(const std::string& target);
  // Destroys every item's CPidl, walking from the root.
  void DestroyItemData();
  // The recorded path items up to the first empty one.
  int RecordedCount() const;
  const finder::ShellNames& Names() const { return m_names; }
  bool IsDesktopItem(HTREEITEM item) const { return item && item == GetRootItem(); }

  BOOL OnReflectedNotify(NMHDR* header, LRESULT* result) override;
  void OnDestroy() override;

  CFinderListCtrl* m_fileList = nullptr;
  HTREEITEM m_pathItems[finder::kMaxPathItems] = {};
  std::string m_target = "C:\\";
  std::string m_currentFolder = "C:\\";
  bool m_rebuilding = false;
  bool m_awayFromDesktop = false;

 private:
  void OnExpanding(const NMTREEVIEWA& change);
  void OnSelectionChanged(const NMTREEVIEWA& change);
  void LearnNames(class CPidl& first);
  finder::ShellNames m_names;
};
