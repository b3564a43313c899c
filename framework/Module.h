// Per-module state of the framework: the module's instance handle, the
// resource handle every template, string and bitmap is loaded from, and the
// module's application object. Each module that links the framework has its
// own copy of this state.
#pragma once
#include <windows.h>

#include <string>

class CWinApp;

HINSTANCE AfxGetInstanceHandle();
// The resource handle defaults to the instance handle until a library sets
// another one (the acquire library points it at its resource library).
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE resources);
CWinApp* AfxGetApp();

// Loads a string of the resource handle; a missing string gives "".
std::string AfxLoadString(UINT id);

namespace fw {
// Called by CWinApp's constructor and destructor.
void RegisterApp(CWinApp* app);
void UnregisterApp(CWinApp* app);
void SetInstanceHandle(HINSTANCE instance);
}  // namespace fw
