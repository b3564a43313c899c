// Pointer tests through VirtualQuery: no access is attempted, so a bad
// pointer never faults and guard pages are not disturbed.
#include "Memory.h"

#include <windows.h>

#include <cstdint>

namespace glimmet {

// Walks the range one memory region at a time and fails at the first that is uncommitted or lacks
// the wanted protection; both public tests share this walk.
static bool Accessible(const void* p, size_t size, bool write) {
  if (!p) return false;
  if (size == 0) return true;
  uintptr_t at = uintptr_t(p);
  uintptr_t end = at + size;
  // A wrapped end would skip the loop and pass: in 32 bits, 0xFFFFFFF0 + 0x20 gives 0x10.
  if (end < at) return false;
  const DWORD readable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                         PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
  const DWORD writable = PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE |
                         PAGE_EXECUTE_WRITECOPY;
  while (at < end) {
    MEMORY_BASIC_INFORMATION info;
    if (VirtualQuery(reinterpret_cast<const void*>(at), &info, sizeof info) != sizeof info)
      return false;
    // PAGE_GUARD is a modifier combined with an access bit, so the mask test below would miss it.
    if (info.State != MEM_COMMIT || (info.Protect & (PAGE_GUARD | PAGE_NOACCESS))) return false;
    if (!(info.Protect & (write ? writable : readable))) return false;
    uintptr_t regionEnd = uintptr_t(info.BaseAddress) + info.RegionSize;
    if (regionEnd <= at) return false;
    // From 0x10F00 for 0x200 bytes, a region ending at 0x11000 leaves 0x100 for a second query.
    at = regionEnd;
  }
  return true;
}

bool IsReadable(const void* p, size_t size) { return Accessible(p, size, false); }
bool IsWritable(void* p, size_t size) { return Accessible(p, size, true); }

}  // namespace glimmet
