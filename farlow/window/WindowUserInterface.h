// CWindowUserInterface: the core's user interface made of this library's
// windows: the progress dialog, the busy notices, the message boxes and the
// Communication Error dialog, and the two picture selection dialogs.
#pragma once
#include "farlow/core/UserInterface.h"

class CProgressDlg;

class CWindowUserInterface : public CUserInterface {
 public:
  CWindowUserInterface() = default;
  ~CWindowUserInterface() override;
  CWindowUserInterface(const CWindowUserInterface&) = delete;
  CWindowUserInterface& operator=(const CWindowUserInterface&) = delete;

  int OpenProgress(CWnd* owner, const std::string& caption, const std::string& message) override;
  void RetitleProgress(const std::string& caption, const std::string& message) override;
  int StepProgress(int percent, bool showThumbnail) override;
  void CloseProgress(CWnd* owner, BOOL finished, int percent) override;
  std::unique_ptr<CUserNotice> ShowNotice(UINT templateId) override;
  bool ConfirmDiscard(CWnd* owner) override;
  int16_t ReportError(CWnd* owner, int16_t code) override;
  void InfoBox(CWnd* owner, const std::string& caption, const std::string& text) override;
  INT_PTR ChooseCameraPictures(CWnd* owner, bool erase, const NrkCameraBlock& camera, const NrkStatus60& status,
                               CameraDialogChoices& choices, std::vector<CameraPictureEntry>& chosen) override;
  INT_PTR ChooseDiskPictures(CWnd* owner, const NrkCameraBlock* camera, const std::string& filter,
                             DiskDialogChoices& choices, std::vector<std::string>& paths) override;
  int ConfirmErase(CWnd* owner, size_t count) override;

  // Destroys the progress window, if one is up, without waiting.
  void DestroyProgress();

  CProgressDlg* m_progressWindow = nullptr;  // owned while it exists
};
