// Resource loading for the GDI wrappers.
#include "framework/Gdi.h"

#include "framework/Module.h"

BOOL CBitmap::LoadBitmap(const char* name) { return Own(::LoadBitmapA(AfxGetResourceHandle(), name)); }

SIZE CBitmap::GetSize() const {
  BITMAP info{};
  if (!GetSafeHandle() || !::GetObjectA(GetSafeHandle(), sizeof info, &info)) return SIZE{0, 0};
  return SIZE{info.bmWidth, info.bmHeight};
}
