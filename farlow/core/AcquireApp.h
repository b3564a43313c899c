// CAcquireApp: the acquire library's application object. It owns the camera
// connection for the life of the library, and the acquire and progress
// windows while they exist.
#pragma once
#include "farlow/core/CameraConnection.h"
#include "framework/WinApp.h"

class CAcquireWindowBase;
class CProgressDlg;

class CAcquireApp : public CWinApp {
 public:
  CAcquireApp();
  ~CAcquireApp() override;

  // Library load: the serial ports are probed and the settings read into the
  // current and the saved settings. Library unload: the windows go, the
  // current settings are written, the connection is deleted.
  BOOL InitInstance() override;
  int ExitInstance() override;

  // Creates and shows the acquire window with the window the handle names as
  // parent; null when the resource library or the window cannot be had.
  virtual HWND OpenAcquireWindow(HWND parent);

  // Makes the resource library's module the framework's resource handle, so
  // that every template, string and bitmap comes from it. FALSE when the
  // resource library gives no handle.
  bool BindResourceLibrary();

  // The application object of this module, or null.
  static CAcquireApp* Current();

  CCameraConnection* m_connection = nullptr;     // owned
  CAcquireWindowBase* m_acquireWindow = nullptr;  // owned while open
  CProgressDlg* m_progressWindow = nullptr;       // owned while it exists

 protected:
  // The acquire window object, whose constructor creates the modeless window.
  virtual CAcquireWindowBase* CreateAcquireWindow(CWnd* parent);
};
