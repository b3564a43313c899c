// CAcquireApp: start and stop of the acquire library.
#include "farlow/app/AcquireApp.h"

#include <new>

#include "farlow/core/AcquireWindowBase.h"
#include "farlow/core/CameraConnection.h"
#include "farlow/window/AcquireDlg.h"
#include "framework/Module.h"

#if defined(FARLOW_LINKS_HESTRUM)
extern "C" HINSTANCE WINAPI GetGlimmetResourceHandle();
#endif

CAcquireApp::CAcquireApp() {
  m_user = &m_windowUser;
  // Constructed while the library loads: a failure leaves no connection and
  // InitInstance then fails the load.
  m_connection = new (std::nothrow) CCameraConnection();
}

CAcquireApp::~CAcquireApp() { delete m_connection; }

CAcquireApp* CAcquireApp::Current() { return dynamic_cast<CAcquireApp*>(CAcquireHost::Current()); }

BOOL CAcquireApp::InitInstance() {
  if (!m_connection) return FALSE;
  m_connection->ProbePorts();
  m_connection->LoadSettings(m_connection->m_current);
  m_connection->LoadSettings(m_connection->m_saved);
  return CWinApp::InitInstance();
}

int CAcquireApp::ExitInstance() {
  m_windowUser.DestroyProgress();
  if (m_acquireWindow) {
    if (m_acquireWindow->m_hWnd) m_acquireWindow->DestroyWindow();
    delete m_acquireWindow;
    m_acquireWindow = nullptr;
  }
  if (m_connection) {
    m_connection->SaveSettings(m_connection->m_current);
    delete m_connection;
    m_connection = nullptr;
  }
  return CWinApp::ExitInstance();
}

void CAcquireApp::AcquireWindowGone(CAcquireWindowBase* window) {
  CAcquireHost::AcquireWindowGone(window);
  if (m_pMainWnd == window) m_pMainWnd = nullptr;
}

bool CAcquireApp::BindResourceLibrary() {
#if defined(FARLOW_LINKS_HESTRUM)
  HINSTANCE resources = GetGlimmetResourceHandle();
  if (!resources) return false;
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
  if (!m_acquireWindow) m_acquireWindow = CreateAcquireWindow(CWnd::FromHandlePermanent(parent));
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
