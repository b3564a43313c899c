// The busy notices and the discard warning.
#include "farlow/window/Notices.h"

#include <new>

#include "hestrum/ResourceIds.h"

CNoticeDlg::CNoticeDlg(UINT templateId, CWnd* parent) : CDialog(templateId, parent) { Create(templateId, parent); }

BOOL CNoticeDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  CenterWindow();
  ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  ::UpdateWindow(m_hWnd);
  return TRUE;
}

void CNoticeDlg::Close() {
  if (m_hWnd) DestroyWindow();
  delete this;
}

CNoticeDlg* CNoticeDlg::Show(UINT templateId, CWnd* parent) {
  CNoticeDlg* notice = nullptr;
  switch (templateId) {
    case IDD_CONNECTING: notice = new (std::nothrow) CConnectingDlg(parent); break;
    case IDD_TAKING_PICTURE: notice = new (std::nothrow) CTakingPictureDlg(parent); break;
    case IDD_UPDATING: notice = new (std::nothrow) CUpdatingDlg(parent); break;
    default: return nullptr;
  }
  if (notice && !notice->m_hWnd) {
    delete notice;
    notice = nullptr;
  }
  return notice;
}

CConnectingDlg::CConnectingDlg(CWnd* parent) : CNoticeDlg(IDD_CONNECTING, parent) {}
CTakingPictureDlg::CTakingPictureDlg(CWnd* parent) : CNoticeDlg(IDD_TAKING_PICTURE, parent) {}
CUpdatingDlg::CUpdatingDlg(CWnd* parent) : CNoticeDlg(IDD_UPDATING, parent) {}

CDiscardWarningDlg::CDiscardWarningDlg(CWnd* parent) : CDialog(IDD_DISCARD_WARNING, parent) {}

BOOL CDiscardWarningDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  ::MessageBeep(static_cast<UINT>(-1));
  return TRUE;
}
