// Shell item identifier lists of the folder tree.
#include "farlow/select/Pidl.h"

#include <cstring>
#include <type_traits>

namespace shellids {

// Resolves shell, COM and common dialog functions at run time and builds item identifier lists on
// top of them. Shell() fills one function table on its first call, and the allocator and icon
// helpers go through it. ListSize walks a list to its terminator, and CopyList and Concatenate
// size their new blocks with it. CPidl::Create has to succeed before BuildFullList yields a list,
// because the full list ends with the item's own; the icon calls then read that full list.
const ShellApi& Shell() {
  static const ShellApi api = [] {
    ShellApi a;
    HMODULE shell = ::LoadLibraryA("shell32.dll");
    HMODULE com = ::LoadLibraryA("ole32.dll");
    HMODULE dialogs = ::LoadLibraryA("comdlg32.dll");
    // The type of the target pointer supplies the cast, so an entry takes the signature declared
    // in ShellApi. A library that did not load leaves its entries null.
    auto find = [](HMODULE module, const char* name, auto& fn) {
      fn = module ? reinterpret_cast<std::remove_reference_t<decltype(fn)>>(
                        reinterpret_cast<void*>(::GetProcAddress(module, name)))
                  : nullptr;
      return fn != nullptr;
    };
    // The plain & runs each lookup even after one has failed; with && the functions after the
    // first missing one would stay null.
    a.complete = find(shell, "SHGetMalloc", a.GetMalloc) & find(shell, "SHGetDesktopFolder", a.GetDesktopFolder) &
                 find(shell, "SHGetSpecialFolderLocation", a.GetSpecialFolderLocation) &
                 find(shell, "SHGetFileInfoA", a.GetFileInfo) & find(com, "CoInitialize", a.CoInitialize) &
                 find(com, "CoUninitialize", a.CoUninitialize) & find(dialogs, "GetFileTitleA", a.GetFileTitle);
    return a;
  }();
  return api;
}

DWORD_PTR FileInfo(LPCSTR path, DWORD attributes, SHFILEINFOA* info, UINT flags) {
  const ShellApi& api = Shell();
  return api.GetFileInfo ? api.GetFileInfo(path, attributes, info, sizeof *info, flags) : 0;
}

namespace {

IMalloc* ShellAllocator() {
  IMalloc* allocator = nullptr;
  const ShellApi& api = Shell();
  return api.GetMalloc && SUCCEEDED(api.GetMalloc(&allocator)) ? allocator : nullptr;
}

}  // namespace

void* Allocate(UINT bytes) {
  IMalloc* allocator = ShellAllocator();
  if (!allocator) return nullptr;
  void* p = allocator->Alloc(bytes);
  allocator->Release();
  return p;
}

UINT ListSize(LPCITEMIDLIST list) {
  if (!list) return 0;
  // Starts with the two terminator bytes. Each cb counts its own two bytes, so items of 20 and 14
  // bytes give 2 + 20 + 14 = 36.
  UINT size = 2;
  for (auto* p = reinterpret_cast<const BYTE*>(list);;) {
    USHORT cb;
    // Copied out bytewise because an item of odd length puts the next cb at an odd address.
    std::memcpy(&cb, p, sizeof cb);
    if (cb == 0) break;
    size += cb;
    p += cb;
  }
  return size;
}

LPITEMIDLIST CopyList(LPCITEMIDLIST list) {
  const UINT size = ListSize(list);
  if (!size) return nullptr;
  auto* copy = static_cast<LPITEMIDLIST>(Allocate(size));
  if (copy) std::memcpy(copy, list, size);
  return copy;
}

void FreeList(LPITEMIDLIST list) {
  if (!list) return;
  IMalloc* allocator = ShellAllocator();
  if (!allocator) return;
  allocator->Free(list);
  allocator->Release();
}

LPITEMIDLIST Concatenate(LPCITEMIDLIST head, LPCITEMIDLIST tail) {
  const UINT headSize = ListSize(head);
  // Drops the terminator of the head, or the tail would never be reached: a head of 22 bytes and a
  // tail of 16 make 20 + 16 = 36. A null head and a bare terminator both give 0.
  const UINT headBytes = headSize ? headSize - 2 : 0;
  const UINT tailSize = ListSize(tail);
  if (!tailSize) return nullptr;
  auto* list = static_cast<BYTE*>(Allocate(headBytes + tailSize));
  if (!list) return nullptr;
  if (headBytes) std::memcpy(list, head, headBytes);
  std::memcpy(list + headBytes, tail, tailSize);
  return reinterpret_cast<LPITEMIDLIST>(list);
}

int SmallIconOf(LPCITEMIDLIST full, bool open) {
  if (!full) return -1;
  SHFILEINFOA info{};
  // With SHGFI_PIDL the path argument carries the list pointer itself, not text.
  if (!FileInfo(reinterpret_cast<LPCSTR>(full), 0, &info,
                SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_SMALLICON | (open ? SHGFI_OPENICON : 0)))
    return -1;
  return info.iIcon;
}

std::string TakeStrRet(STRRET& ret, LPCITEMIDLIST item) {
  std::string text;
  switch (ret.uType) {
    case STRRET_WSTR:
      if (ret.pOleStr) {
        char buffer[MAX_PATH * 2] = {};
        // A string that does not fit the buffer makes the conversion return 0, so the text stays
        // empty, but the string is still freed below.
        if (WideCharToMultiByte(CP_ACP, 0, ret.pOleStr, -1, buffer, sizeof buffer, nullptr, nullptr) > 0) text = buffer;
        FreeList(reinterpret_cast<LPITEMIDLIST>(ret.pOleStr));  // the shell allocator's, as every STRRET string
        ret.pOleStr = nullptr;
      }
      break;
    case STRRET_OFFSET: {
      // The name lies inside the item's first element: read no further.
      if (!item) break;
      USHORT cb;
      std::memcpy(&cb, item, sizeof cb);
      // An offset at or past the element's size gives no text. With cb 20 and offset 4, at most 16
      // bytes are read.
      if (ret.uOffset >= cb) break;
      const char* start = reinterpret_cast<const char*>(item) + ret.uOffset;
      text.assign(start, strnlen(start, cb - ret.uOffset));
      break;
    }
    case STRRET_CSTR:
      text.assign(ret.cStr, strnlen(ret.cStr, sizeof ret.cStr));
      break;
    default: break;
  }
  return text;
}

std::string DisplayNameOf(IShellFolder* folder, LPCITEMIDLIST item, DWORD flags) {
  if (!folder || !item) return {};
  STRRET ret{};
  ret.uType = STRRET_CSTR;
  if (FAILED(folder->GetDisplayNameOf(item, flags, &ret))) return {};
  return TakeStrRet(ret, item);
}

}  // namespace shellids

CPidl::~CPidl() {
  if (m_parent) m_parent->Release();
  shellids::FreeList(m_full);
  shellids::FreeList(m_own);
}

BOOL CPidl::Create(LPCITEMIDLIST enumerated, IShellFolder* parent) {
  if (!enumerated || !parent) return FALSE;
  USHORT cb;
  std::memcpy(&cb, enumerated, sizeof cb);
  // Room for the first element and a new two-byte terminator; elements after the first are not
  // taken.
  auto* own = static_cast<BYTE*>(shellids::Allocate(cb + 2u));
  if (!own) return FALSE;
  std::memcpy(own, enumerated, cb);
  own[cb] = own[cb + 1] = 0;
  // The old list and parent are let go only once the allocation has succeeded, so a failed Create
  // leaves the object as it was.
  shellids::FreeList(m_own);
  m_own = reinterpret_cast<LPITEMIDLIST>(own);
  // Taken before the old reference is released, so passing the same parent again cannot destroy it
  // in between.
  parent->AddRef();
  if (m_parent) m_parent->Release();
  m_parent = parent;
  return TRUE;
}

void CPidl::BuildFullList(LPCITEMIDLIST parentFull) {
  shellids::FreeList(m_full);
  m_full = shellids::Concatenate(parentFull, m_own);
}

int CPidl::SmallIcon() const { return shellids::SmallIconOf(m_full); }
int CPidl::OpenSmallIcon() const { return shellids::SmallIconOf(m_full, true); }
