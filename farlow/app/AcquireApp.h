// CAcquireApp: the acquire library's application object. It owns the camera
// connection for the life of the library, the acquire window while it is
// open, and the user interface of windows through which the core asks the
// person; it is the one place where the core and the windows meet.
#pragma once
#include "farlow/core/AcquireHost.h"
#include "farlow/core/CameraConnection.h"
#include "farlow/window/WindowUserInterface.h"
#include "framework/WinApp.h"

class CWnd;

class CAcquireApp : public CWinApp, public CAcquireHost {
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

  CPictureOwner* PictureOwner() override { return m_connection; }
  void AcquireWindowGone(CAcquireWindowBase* window) override;

  // The windows' user interface; m_user points at it unless a test gives its own.
  CWindowUserInterface m_windowUser;

 protected:
  // The acquire window object, whose constructor creates the modeless window.
  virtual CAcquireWindowBase* CreateAcquireWindow(CWnd* parent);
};
