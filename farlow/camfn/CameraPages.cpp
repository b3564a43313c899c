// The camera connection the camera functions pages edit.
#include "farlow/camfn/CameraPages.h"

#include "farlow/core/AcquireHost.h"

CCameraConnection* CameraFunctionsConnection() {
  CAcquireHost* app = CAcquireHost::Current();
  return app ? app->m_connection : nullptr;
}
