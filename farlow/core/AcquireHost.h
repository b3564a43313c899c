// CAcquireHost: what the core knows of the application object that runs it:
// the camera connection, the acquire window while it is open and the user
// interface. The acquire library's application object derives from it and
// fills it in; the core and the layers above reach these three through it.
#pragma once
class CAcquireWindowBase;
class CCameraConnection;
class CPictureOwner;
class CUserInterface;

class CAcquireHost {
 public:
  CAcquireHost();
  virtual ~CAcquireHost();
  CAcquireHost(const CAcquireHost&) = delete;
  CAcquireHost& operator=(const CAcquireHost&) = delete;

  // The first host made in this module and not yet destroyed, or null.
  static CAcquireHost* Current();

  // The user interface, or the silent one while none is set.
  CUserInterface& User();
  // The connection as the pictures see it (m_connection), or null.
  virtual CPictureOwner* PictureOwner() = 0;
  // The acquire window is going: the host forgets it.
  virtual void AcquireWindowGone(CAcquireWindowBase* window);

  CCameraConnection* m_connection = nullptr;      // owned by the application object
  CAcquireWindowBase* m_acquireWindow = nullptr;  // owned by the application object while open
  CUserInterface* m_user = nullptr;               // not owned
};
