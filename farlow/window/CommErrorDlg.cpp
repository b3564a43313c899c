// CCommErrorDlg: beeps when it opens; its Help button opens the help file at
// the communication error topic.
#include "farlow/window/CommErrorDlg.h"

#include "hestrum/ResourceIds.h"

CCommErrorDlg::CCommErrorDlg(CWnd* parent) : CDialog(IDD_COMM_ERROR, parent) {}

BOOL CCommErrorDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  ::MessageBeep(static_cast<UINT>(-1));
  return TRUE;
}

BOOL CCommErrorDlg::OnCommand(UINT id, UINT code, HWND control) {
  if (id == IDC_COMM_HELP && code == BN_CLICKED) {
    OnHelp();
    return TRUE;
  }
  return CDialog::OnCommand(id, code, control);
}

void CCommErrorDlg::OnHelp() { WinHelp(kHelpContextCommError, HELP_CONTEXT); }
