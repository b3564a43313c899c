// The one export of Hestrum.dll, the resource library.
#pragma once
#include <windows.h>

extern "C" __declspec(dllimport) HINSTANCE WINAPI GetGlimmetResourceHandle();
