// CPidl: one shell item of the folder tree. It holds the item's own
// identifier list (relative to its parent folder), its full list from the
// desktop, and a reference to the parent folder; both lists come from the
// shell allocator and go back to it.
#pragma once
#include <windows.h>

#include <shellapi.h>
#include <commdlg.h>
#include <shlobj.h>

#include <string>

#include "framework/Object.h"

namespace shellids {

// The shell, COM and common dialog functions of the folder tree, loaded the
// first time the dialog needs them, so that loading the acquire library
// loads none of those libraries. They stay loaded for the process (the
// shell keeps its system image list and caches there).
struct ShellApi {
  decltype(&::SHGetMalloc) GetMalloc = nullptr;
  decltype(&::SHGetDesktopFolder) GetDesktopFolder = nullptr;
  decltype(&::SHGetSpecialFolderLocation) GetSpecialFolderLocation = nullptr;
  decltype(&::SHGetFileInfoA) GetFileInfo = nullptr;
  decltype(&::CoInitialize) CoInitialize = nullptr;
  decltype(&::CoUninitialize) CoUninitialize = nullptr;
  decltype(&::GetFileTitleA) GetFileTitle = nullptr;
  bool complete = false;  // every function was found
};
const ShellApi& Shell();
// SHGetFileInfoA through the loaded shell; 0 without it.
DWORD_PTR FileInfo(LPCSTR path, DWORD attributes, SHFILEINFOA* info, UINT flags);

// Memory of the shell allocator (null on failure).
void* Allocate(UINT bytes);
// Bytes of an identifier list, its 2-byte terminator included; 0 for none.
UINT ListSize(LPCITEMIDLIST list);
// The shell allocator's copy of a list (null for none or on failure).
LPITEMIDLIST CopyList(LPCITEMIDLIST list);
void FreeList(LPITEMIDLIST list);
// A new list: `head` without its terminator (none for an empty head),
// followed by `tail`. Null when the allocator fails.
LPITEMIDLIST Concatenate(LPCITEMIDLIST head, LPCITEMIDLIST tail);
// The system small icon (or open small icon) of a full list; -1 on failure.
int SmallIconOf(LPCITEMIDLIST full, bool open = false);
// The text of a display name in any of its three return forms; a wide
// string is converted to the ANSI code page and freed.
std::string TakeStrRet(STRRET& ret, LPCITEMIDLIST item);
// The display name of `item` (relative to `folder`), or "" on failure.
std::string DisplayNameOf(IShellFolder* folder, LPCITEMIDLIST item, DWORD flags);

}  // namespace shellids

class CPidl : public CObject {
 public:
  CPidl() = default;
  ~CPidl() override;
  CPidl(const CPidl&) = delete;
  CPidl& operator=(const CPidl&) = delete;

  // Takes a copy of the enumerated identifier's first element and a
  // reference to its parent folder. FALSE when the copy cannot be made.
  BOOL Create(LPCITEMIDLIST enumerated, IShellFolder* parent);
  // The full list: the parent's full list (none for the desktop's own
  // entries) followed by the item's own list. Left empty when the allocator fails.
  void BuildFullList(LPCITEMIDLIST parentFull);

  std::string DisplayName(DWORD flags) const { return shellids::DisplayNameOf(m_parent, m_own, flags); }
  std::string DisplayNameOf(LPCITEMIDLIST item, DWORD flags) const {
    return shellids::DisplayNameOf(m_parent, item, flags);
  }
  int SmallIcon() const;
  int OpenSmallIcon() const;

  LPCITEMIDLIST Own() const { return m_own; }
  LPCITEMIDLIST Full() const { return m_full; }
  IShellFolder* Parent() const { return m_parent; }
  ULONG m_attributes = 0;  // as the parent folder reported them

 private:
  LPITEMIDLIST m_full = nullptr;
  LPITEMIDLIST m_own = nullptr;
  IShellFolder* m_parent = nullptr;
};
