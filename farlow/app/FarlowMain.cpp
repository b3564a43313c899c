// The acquire library's entry point and its one application object.
#include "farlow/app/AcquireApp.h"

// Constructed when the library loads, before the entry point runs.
CAcquireApp theApp;

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  return AfxDllMain(instance, reason, reserved);
}
