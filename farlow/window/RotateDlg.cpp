// The Rotate dialog.
#include "farlow/window/RotateDlg.h"

#include "farlow/core/AcquireHost.h"
#include "farlow/core/AcquireWindowBase.h"
#include "farlow/window/PlaceAtOwner.h"
#include "hestrum/ResourceIds.h"

namespace {
const int kButtons[] = {IDC_ROT_APPLY, IDOK, IDCANCEL};

CAcquireWindowBase* AcquireWindowOr(CAcquireWindowBase* owner) {
  if (owner) return owner;
  CAcquireHost* app = CAcquireHost::Current();
  return app ? app->m_acquireWindow : nullptr;
}
}  // namespace

CRotateDlg::CRotateDlg(CAcquireWindowBase* owner) : CDialog(IDD_ROTATE, owner), m_owner(owner) {}

void CRotateDlg::PlaceAtOwner() { PlaceDialogAtOwner(m_hWnd, SafeHwnd(m_owner)); }

BOOL CRotateDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_lastApplied = 1;
  ::CheckRadioButton(m_hWnd, IDC_ROT_LEFT, IDC_ROT_RIGHT, IDC_ROT_LEFT);
  PlaceAtOwner();
  return TRUE;
}

BOOL CRotateDlg::OnCommand(UINT id, UINT code, HWND control) {
  if (id == IDC_ROT_APPLY && code == BN_CLICKED) {
    OnApply();
    return TRUE;
  }
  return CDialog::OnCommand(id, code, control);
}

void CRotateDlg::OnApply() {
  // The buttons stay disabled while the pictures are rebuilt; the focus goes
  // back where it was afterwards, since a disabled button loses it.
  HWND focus = ::GetFocus();
  for (int id : kButtons) ::EnableWindow(GetDlgItem(id), FALSE);
  int chosen = 0;
  for (int id = IDC_ROT_LEFT; id <= IDC_ROT_RIGHT; ++id)
    if (::IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED) chosen = id;
  if (chosen) {
    m_lastApplied = static_cast<int16_t>(chosen - 100);
    if (CAcquireWindowBase* window = AcquireWindowOr(m_owner)) {
      window->RotateSelection(m_lastApplied);
      if (window->m_displayMode == 0)
        ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    }
  }
  for (int id : kButtons) ::EnableWindow(GetDlgItem(id), TRUE);
  if (focus && ::IsChild(m_hWnd, focus) && !::GetFocus()) ::SetFocus(focus);
  UpdateWindow();
}
