// CDialog: modal and modeless dialogs from the resource handle's templates.
#include "framework/Dialog.h"

#include "framework/DlgInit.h"
#include "framework/Module.h"

namespace {
// Every message reaches the dialog's object first through its subclassed
// window procedure; the dialog procedure itself takes nothing.
INT_PTR CALLBACK PassiveDialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
}  // namespace

INT_PTR CDialog::DoModal() {
  if (m_hWnd) return -1;
  m_modal = true;
  HWND parent = SafeHwnd(m_parent);
  INT_PTR result = CreateHooked([&] {
    return DialogBoxParamA(AfxGetResourceHandle(), MAKEINTRESOURCEA(m_templateId), parent, &PassiveDialogProc, 0);
  });
  m_modal = false;
  return result;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
  if (m_hWnd) return FALSE;
  m_templateId = templateId;
  if (parent) m_parent = parent;
  m_modal = false;
  HWND hwnd = CreateHooked([&] {
    return CreateDialogParamA(AfxGetResourceHandle(), MAKEINTRESOURCEA(templateId), SafeHwnd(m_parent),
                              &PassiveDialogProc, 0);
  });
  if (!hwnd) return FALSE;
  m_ownsWindow = true;
  return TRUE;
}

void CDialog::EndDialog(int result) {
  if (m_hWnd) ::EndDialog(m_hWnd, result);
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) return OnInitDialog();
  return CWnd::WindowProc(message, wParam, lParam);
}

BOOL CDialog::OnInitDialog() {
  ExecuteDlgInit();
  UpdateData(FALSE);
  return TRUE;  // the dialog manager sets the focus to the first control
}

void CDialog::ExecuteDlgInit() {
  HINSTANCE resources = AfxGetResourceHandle();
  HRSRC found = FindResourceA(resources, MAKEINTRESOURCEA(m_templateId), MAKEINTRESOURCEA(fw::kResourceTypeDlgInit));
  if (!found) return;
  HGLOBAL loaded = LoadResource(resources, found);
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (!data) return;
  const auto entries = fw::ParseDlgInit(static_cast<const uint8_t*>(data), SizeofResource(resources, found));
  for (const auto& entry : entries) {
    if (UINT message = fw::DlgInitMessageToWin32(entry.message))
      SendDlgItemMessageA(m_hWnd, entry.controlId, message, 0, reinterpret_cast<LPARAM>(entry.text.c_str()));
  }
}

BOOL CDialog::UpdateData(BOOL saveAndValidate) {
  CDataExchange dx{this, saveAndValidate != FALSE};
  DoDataExchange(dx);
  return dx.failed ? FALSE : TRUE;
}

void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  if (m_modal)
    EndDialog(IDOK);
  else
    DestroyWindow();
}

void CDialog::OnCancel() {
  if (m_modal)
    EndDialog(IDCANCEL);
  else
    DestroyWindow();
}

BOOL CDialog::OnCommand(UINT id, UINT code, HWND control) {
  // Buttons, menus and the dialog manager's Enter and Esc.
  if (code > 1) return FALSE;  // 0: a click or a menu, 1: an accelerator
  if (id == IDOK) { OnOK(); return TRUE; }
  if (id == IDCANCEL) { OnCancel(); return TRUE; }
  return FALSE;
}

BOOL CDialog::PreTranslateMessage(MSG* msg) {
  if (m_modal || !m_hWnd) return FALSE;  // a modal dialog runs its own loop
  const bool input = (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST) ||
                     (msg->message >= WM_MOUSEFIRST && msg->message <= WM_MOUSELAST);
  if (!input) return FALSE;
  return ::IsDialogMessageA(m_hWnd, msg);
}

void DDX_Control(CDataExchange& dx, int id, CWnd& control) {
  if (!control.m_hWnd && !control.SubclassDlgItem(id, dx.dialog)) dx.failed = true;
}

void DDX_Text(CDataExchange& dx, int id, std::string& value) {
  if (dx.saveAndValidate)
    value = dx.dialog->GetDlgItemText(id);
  else
    dx.dialog->SetDlgItemText(id, value);
}
