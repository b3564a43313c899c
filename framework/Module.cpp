// The framework's per-module state.
#include "framework/Module.h"

#include <vector>

namespace {
HINSTANCE g_instance = nullptr;
HINSTANCE g_resources = nullptr;
CWinApp* g_app = nullptr;
}  // namespace

HINSTANCE AfxGetInstanceHandle() { return g_instance ? g_instance : GetModuleHandleA(nullptr); }

HINSTANCE AfxGetResourceHandle() { return g_resources ? g_resources : AfxGetInstanceHandle(); }

void AfxSetResourceHandle(HINSTANCE resources) { g_resources = resources; }

CWinApp* AfxGetApp() { return g_app; }

std::string AfxLoadString(UINT id) {
  // LoadStringA truncates to the buffer; grow until the text fits.
  std::vector<char> buffer(512);
  for (;;) {
    int n = LoadStringA(AfxGetResourceHandle(), id, buffer.data(), static_cast<int>(buffer.size()));
    if (n <= 0) return {};
    if (static_cast<size_t>(n) < buffer.size() - 1 || buffer.size() >= 65536)
      return std::string(buffer.data(), static_cast<size_t>(n));
    buffer.resize(buffer.size() * 2);
  }
}

namespace fw {
void RegisterApp(CWinApp* app) {
  if (!g_app) g_app = app;
}
void UnregisterApp(CWinApp* app) {
  if (g_app == app) g_app = nullptr;
}
void SetInstanceHandle(HINSTANCE instance) { g_instance = instance; }
}  // namespace fw
