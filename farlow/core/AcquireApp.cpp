// CAcquireApp: start and stop of the acquire library.
#include "farlow/core/AcquireApp.h"

#include <new>

#include "farlow/core/AcquireWindowBase.h"
#include "farlow/window/AcquireDlg.h"
#include "farlow/window/ProgressDlg.h"
#include "framework/Module.h"

#if defined(FARLOW_LINKS_HESTRUM)
extern "C" HINSTANCE WINAPI GetGlimmetResourceHandle();
#endif

namespace {
// Holds the first CAcquireApp constructed; later objects leave it alone, and only the destructor
// of the one it points to clears it.
CAcquireApp* g_current = nullptr;

// Destroys a window object's window, if it has one, then the object.
template <class Window>
void DestroyAndDelete(Window*& window) {
  if (!window) return;
  if (window->m_hWnd) window->DestroyWindow();
  delete window;
  window = nullptr;
}
}  // namespace

CAcquireApp::CAcquireApp() {
  if (!g_current) g_current = this;
  // Constructed while the library loads: a failure leaves no connection and
  // InitInstance then fails the load.
  m_connection = new (std::nothrow) CCameraConnection();
}

CAcquireApp::~CAcquireApp() {
  // Already null if ExitInstance has run, which makes this delete a no-op; otherwise the
  // connection is freed here without saving settings.
  delete m_connection;
  if (g_current == this) g_current = nullptr;
}

CAcquireApp* CAcquireApp::Current() { return g_current; }

BOOL CAcquireApp::InitInstance() {
  if (!m_connection) return FALSE;
  m_connection->ProbePorts();
  // Filling both copies from the same stored settings makes them start out equal; ExitInstance
  // writes back only m_current.
  m_connection->LoadSettings(m_connection->m_current);
  m_connection->LoadSettings(m_connection->m_saved);
  return CWinApp::InitInstance();
}

int CAcquireApp::ExitInstance() {
  DestroyAndDelete(m_progressWindow);
  DestroyAndDelete(m_acquireWindow);
  if (m_connection) {
    // Must come before the delete, since the settings live in the connection.
    m_connection->SaveSettings(m_connection->m_current);
    delete m_connection;
    m_connection = nullptr;
  }
  return CWinApp::ExitInstance();
}

bool CAcquireApp::BindResourceLibrary() {
#if defined(FARLOW_LINKS_HESTRUM)
  HINSTANCE resources = GetGlimmetResourceHandle();
  if (!resources) return false;
  // MFC loads dialogs and strings from this module from now on, so OpenAcquireWindow binds it
  // before creating the window.
  AfxSetResourceHandle(resources);
  return true;
#else
  return false;
#endif
}

CAcquireWindowBase* CAcquireApp::CreateAcquireWindow(CWnd* parent) {
  return new (std::nothrow) CAcquireDlg(parent);
}

HWND CAcquireApp::OpenAcquireWindow(HWND parent) {
  if (!BindResourceLibrary()) return nullptr;
  // FromHandlePermanent gives null for a handle that has no permanent CWnd in this thread; the
  // window is then created with a null parent.
  if (!m_acquireWindow) m_acquireWindow = CreateAcquireWindow(CWnd::FromHandlePermanent(parent));
  // An object without a window counts as failure and is dropped, so the next call starts afresh.
  if (!m_acquireWindow || !m_acquireWindow->m_hWnd) {
    delete m_acquireWindow;
    m_acquireWindow = nullptr;
    return nullptr;
  }
  m_acquireWindow->ShowWindow(SW_SHOW);
  m_acquireWindow->UpdateWindow();
  m_pMainWnd = m_acquireWindow;
  return m_acquireWindow->m_hWnd;
}
