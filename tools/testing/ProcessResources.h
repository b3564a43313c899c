// What a Windows process holds, counted by probing, for leak checks of tests
// and tools: Wine answers 0 to GetGuiResources, GetProcessHandleCount and
// the private-usage counter. A GDI handle's low word indexes the process's
// GDI table (a zero high word matches any generation); kernel handles are
// multiples of 4 and handed out lowest first. Private bytes are the committed
// private pages of the address space.
#pragma once
#include <windows.h>

struct ProcessResources {
  unsigned gdiObjects = 0;
  unsigned handles = 0;
  unsigned long long privateBytes = 0;
};

inline ProcessResources CountProcessResources() {
  ProcessResources r;
  for (UINT_PTR i = 1; i < 0x10000; ++i)
    if (GetObjectType(reinterpret_cast<HGDIOBJ>(i))) ++r.gdiObjects;
  for (UINT_PTR i = 4; i < 0x10000; i += 4) {
    DWORD flags;
    if (GetHandleInformation(reinterpret_cast<HANDLE>(i), &flags)) ++r.handles;
  }
  MEMORY_BASIC_INFORMATION m;
  for (const char* p = nullptr; VirtualQuery(p, &m, sizeof m) == sizeof m;) {
    if (m.State == MEM_COMMIT && m.Type == MEM_PRIVATE) r.privateBytes += m.RegionSize;
    const char* next = static_cast<const char*>(m.BaseAddress) + m.RegionSize;
    if (next <= p) break;
    p = next;
  }
  return r;
}
