// Hestrum.dll holds the acquire library's resources; its only code is the
// entry point, which keeps the module handle, and the two exports.
#include <windows.h>

namespace {
HINSTANCE g_module = nullptr;
}

// The loader calls this on every notification; the handle it passes is the
// one the resource functions need.
extern "C" BOOL WINAPI HestrumEntry(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    (void)reason;
    (void)reserved;
    if (instance == nullptr)
        return FALSE;
    g_module = instance;
    return TRUE;
}

// Exported at ordinal 1: Farlow makes this handle its resource handle.
extern "C" HINSTANCE WINAPI GetGlimmetResourceHandle()
{
    return g_module;
}

// Exported as WEP at ordinal 2: the exit procedure that 16-bit libraries
// carry. The linker orders the export names by these internal names, and the
// loader looks names up by binary search, so the internal name must sort
// before GetGlimmetResourceHandle just as "WEP" sorts before its decorated
// "_GetGlimmetResourceHandle@0". (The 64-bit export list, without
// decorations, declares the name WEP itself, and the linker sorts by it.)
extern "C" int WINAPI ExitProcedure(int exitType)
{
    (void)exitType;
    return 1;
}
