// The core's user interface over the library's dialogs and message boxes.
#include "farlow/window/WindowUserInterface.h"

#include <new>

#include "farlow/core/AcquireHost.h"
#include "farlow/core/CameraConnection.h"
#include "farlow/select/GetCameraPicturesDlg.h"
#include "farlow/select/GetDiskPicturesDlg.h"
#include "farlow/window/ErrorReport.h"
#include "farlow/window/Notices.h"
#include "farlow/window/ProgressDlg.h"
#include "framework/Module.h"
#include "hestrum/ResourceIds.h"

namespace {

// A busy notice dialog, closed when the object goes.
class CNoticeWindow : public CUserNotice {
 public:
  explicit CNoticeWindow(CNoticeDlg* dialog) : m_dialog(dialog) {}
  ~CNoticeWindow() override { m_dialog->Close(); }

 private:
  CNoticeDlg* m_dialog;  // deletes itself on Close
};

}  // namespace

CWindowUserInterface::~CWindowUserInterface() { DestroyProgress(); }

void CWindowUserInterface::DestroyProgress() {
  if (!m_progressWindow) return;
  if (m_progressWindow->m_hWnd) m_progressWindow->DestroyWindow();
  delete m_progressWindow;
  m_progressWindow = nullptr;
}

int CWindowUserInterface::OpenProgress(CWnd* owner, const std::string& caption, const std::string& message) {
  if (!m_progressWindow) {
    auto* dlg = new (std::nothrow) CProgressDlg;
    if (dlg) {
      dlg->m_captionText = caption;
      if (dlg->CreateModeless(owner)) {
        m_progressWindow = dlg;
      } else {
        delete dlg;
      }
    }
  }
  CProgressDlg* dlg = m_progressWindow;
  if (!dlg) return 0;
  dlg->ShowWindow(SW_SHOW);
  dlg->SetPos(0);
  if (!message.empty()) dlg->SetMessageText(message);
  return 1;
}

void CWindowUserInterface::RetitleProgress(const std::string& caption, const std::string& message) {
  if (!m_progressWindow) return;
  m_progressWindow->SetCaptionText(caption);
  if (!message.empty()) m_progressWindow->SetMessageText(message);
}

int CWindowUserInterface::StepProgress(int percent, bool showThumbnail) {
  CProgressDlg* dlg = m_progressWindow;
  if (!dlg) return 0;
  if (showThumbnail) dlg->ShowThumbnail();
  dlg->SetPos(percent);
  return dlg->IsCanceled() ? -1 : 1;
}

void CWindowUserInterface::CloseProgress(CWnd* owner, BOOL finished, int percent) {
  CProgressDlg* dlg = m_progressWindow;
  if (!dlg) return;
  if (finished) {
    dlg->SetPos(percent);
    CAcquireHost* host = CAcquireHost::Current();
    if (host && host->m_connection) host->m_connection->Wait(300);
  }
  m_progressWindow = nullptr;
  dlg->DestroyWindow();
  delete dlg;
  if (owner && owner->m_hWnd) owner->UpdateWindow();
}

std::unique_ptr<CUserNotice> CWindowUserInterface::ShowNotice(UINT templateId) {
  CNoticeDlg* dialog = CNoticeDlg::Show(templateId);
  if (!dialog) return nullptr;
  std::unique_ptr<CUserNotice> notice(new (std::nothrow) CNoticeWindow(dialog));
  if (!notice) dialog->Close();
  return notice;
}

bool CWindowUserInterface::ConfirmDiscard(CWnd* owner) {
  CDiscardWarningDlg warning(owner);
  return warning.DoModal() == IDOK;
}

int16_t CWindowUserInterface::ReportError(CWnd* owner, int16_t code) { return ::ReportError(owner, code); }

void CWindowUserInterface::InfoBox(CWnd* owner, const std::string& caption, const std::string& text) {
  ::InfoBox(owner, caption, text);
}

INT_PTR CWindowUserInterface::ChooseCameraPictures(CWnd* owner, bool erase, const NrkCameraBlock& camera,
                                                   const NrkStatus60& status, CameraDialogChoices& choices,
                                                   std::vector<CameraPictureEntry>& chosen) {
  CGetCameraPicturesDlg dialog(owner, camera, status);
  dialog.m_erase = erase ? 1 : 0;
  dialog.m_memoryType = choices.memoryType;
  dialog.m_album = choices.album;
  dialog.m_showThumbnail = choices.showThumbnail;
  const INT_PTR answer = dialog.DoModal();
  if (answer == IDOK) {
    chosen = std::move(dialog.m_chosen);
    choices = {dialog.m_memoryType, dialog.m_album, dialog.m_showThumbnail != FALSE};
  }
  return answer;
}

INT_PTR CWindowUserInterface::ChooseDiskPictures(CWnd* owner, const NrkCameraBlock* camera, const std::string& filter,
                                                 DiskDialogChoices& choices, std::vector<std::string>& paths) {
  CGetDiskPicturesDlg dialog(owner, camera);
  dialog.m_source.m_filter = filter;
  dialog.m_tree.m_target = choices.previousPath;
  dialog.m_tree.m_currentFolder = choices.previousPath;
  dialog.m_showThumbnail = choices.showThumbnail;
  dialog.m_showExtensions = choices.showFileExt;
  const INT_PTR answer = dialog.DoModal();
  if (answer == IDOK) {
    paths = dialog.m_paths;
    choices.previousPath = dialog.m_tree.m_currentFolder;
    choices.showThumbnail = dialog.m_showThumbnail;
    choices.showFileExt = dialog.m_showExtensions;
  }
  return answer;
}

int CWindowUserInterface::ConfirmErase(CWnd* owner, size_t count) {
  return AskBox(owner, AfxLoadString(IDS_CAPTION_CONFIRMATION),
                AfxLoadString(count == 1 ? IDS_ASK_ERASE_ONE : IDS_ASK_ERASE_MANY),
                MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2);
}
