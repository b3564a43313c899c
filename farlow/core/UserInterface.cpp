// The host of the core and the silent user interface.
#include "farlow/core/AcquireHost.h"
#include "farlow/core/UserInterface.h"

namespace {

CAcquireHost* g_current = nullptr;

class CNoUserInterface : public CUserInterface {
 public:
  int OpenProgress(CWnd*, const std::string&, const std::string&) override { return 0; }
  void RetitleProgress(const std::string&, const std::string&) override {}
  int StepProgress(int, bool) override { return 0; }
  void CloseProgress(CWnd*, BOOL, int) override {}
  std::unique_ptr<CUserNotice> ShowNotice(UINT) override { return nullptr; }
  bool ConfirmDiscard(CWnd*) override { return false; }
  int16_t ReportError(CWnd*, int16_t code) override { return code; }
  void InfoBox(CWnd*, const std::string&, const std::string&) override {}
  INT_PTR ChooseCameraPictures(CWnd*, bool, const NrkCameraBlock&, const NrkStatus60&, CameraDialogChoices&,
                               std::vector<CameraPictureEntry>&) override {
    return -1;
  }
  INT_PTR ChooseDiskPictures(CWnd*, const NrkCameraBlock*, const std::string&, DiskDialogChoices&,
                             std::vector<std::string>&) override {
    return -1;
  }
  int ConfirmErase(CWnd*, size_t) override { return IDCANCEL; }
};

}  // namespace

CUserInterface& NoUserInterface() {
  static CNoUserInterface none;
  return none;
}

CAcquireHost::CAcquireHost() {
  if (!g_current) g_current = this;
}

CAcquireHost::~CAcquireHost() {
  if (g_current == this) g_current = nullptr;
}

CAcquireHost* CAcquireHost::Current() { return g_current; }

CUserInterface& CAcquireHost::User() { return m_user ? *m_user : NoUserInterface(); }

void CAcquireHost::AcquireWindowGone(CAcquireWindowBase* window) {
  if (m_acquireWindow == window) m_acquireWindow = nullptr;
}
