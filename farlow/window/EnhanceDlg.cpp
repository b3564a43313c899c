// The Enhance dialog.
#include "farlow/window/EnhanceDlg.h"

#include "farlow/core/AcquireHost.h"
#include "farlow/core/CameraConnection.h"
#include "farlow/core/ReportTable.h"
#include "farlow/window/PictureDialogTexts.h"
#include "farlow/window/PlaceAtOwner.h"
#include "hestrum/ResourceIds.h"

namespace {
const int kFactorEdits[3] = {IDC_ENH_RED, IDC_ENH_GREEN, IDC_ENH_BLUE};
}  // namespace

CEnhanceDlg::CEnhanceDlg(CWnd* owner) : CDialog(IDD_ENHANCE, owner), m_owner(owner) {}

void CEnhanceDlg::PlaceAtOwner() { PlaceDialogAtOwner(m_hWnd, SafeHwnd(m_owner)); }

BOOL CEnhanceDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  for (int i = 0; i < 3; ++i) {
    char text[64];
    FormatWhiteBalanceFactor(text, sizeof text, m_factors[i]);
    ::SetDlgItemTextA(m_hWnd, kFactorEdits[i], text);
  }
  const int mode = m_mode >= 0 && m_mode <= kCustomMode ? m_mode : 0;
  ::CheckRadioButton(m_hWnd, IDC_ENH_AUTO, IDC_ENH_CUSTOM, IDC_ENH_AUTO + mode);
  SetMode(mode);
  PlaceAtOwner();
  return TRUE;
}

void CEnhanceDlg::SetMode(int mode) {
  m_mode = static_cast<int16_t>(mode);
  for (int id = IDC_ENH_RED_LABEL; id <= IDC_ENH_BLUE; ++id)
    ::EnableWindow(GetDlgItem(id), mode == kCustomMode);
}

BOOL CEnhanceDlg::OnCommand(UINT id, UINT code, HWND control) {
  if (id >= IDC_ENH_AUTO && id <= IDC_ENH_CUSTOM && code == BN_CLICKED) {
    SetMode(static_cast<int>(id) - IDC_ENH_AUTO);
    return TRUE;
  }
  return CDialog::OnCommand(id, code, control);
}

void CEnhanceDlg::OnOK() {
  if (m_mode == kCustomMode) {
    for (int i = 0; i < 3; ++i) {
      char text[64] = {};
      ::GetDlgItemTextA(m_hWnd, kFactorEdits[i], text, sizeof text);
      double value = 0.0;
      if (!ParseWhiteBalanceFactor(text, value)) {
        CAcquireHost* app = CAcquireHost::Current();
        if (app && app->m_connection) app->m_connection->ReportError(this, kStatusWhiteBalanceRange);
        SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(kFactorEdits[i])), TRUE);
        return;
      }
      m_factors[i] = value;
    }
  }
  EndDialog(IDOK);
}
