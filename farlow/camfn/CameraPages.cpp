// The camera connection the camera functions pages edit.
#include "farlow/camfn/CameraPages.h"

#include "farlow/core/AcquireApp.h"

CCameraConnection* CameraFunctionsConnection() {
  CAcquireApp* app = CAcquireApp::Current();
  return app ? app->m_connection : nullptr;
}
