// The Preferences window: the embedded sheet's placement over the hidden
// frame, OK, Cancel and Help.
#include "farlow/prefs/PreferencesDlg.h"

#include "farlow/prefs/PrefSheet.h"
#include "hestrum/ResourceIds.h"

namespace {
constexpr DWORD kHelpContextPreferences = 131223;
}

CPreferencesDlg::CPreferencesDlg(CWnd* parent, CCameraConnection* connection)
    : CDialog(IDD_PREFERENCES, parent), m_connection(connection) {}

CPreferencesDlg::~CPreferencesDlg() { delete m_sheet; }

BOOL CPreferencesDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_sheet = new CPrefSheet(m_connection, this);
  if (!m_sheet->Create(this, WS_CHILD | WS_VISIBLE | WS_TABSTOP | DS_MODALFRAME,
                       WS_EX_NOPARENTNOTIFY | WS_EX_TRANSPARENT)) {
    delete m_sheet;
    m_sheet = nullptr;
    EndDialog(IDCANCEL);
    return TRUE;
  }
  RECT frame = GetChildRect(IDC_PREF_FRAME);
  ::SetWindowPos(m_sheet->m_hWnd, nullptr, frame.left, frame.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  // A tab control taller than the frame (large fonts) grows the dialog; the
  // buttons move down with the frame's bottom.
  if (HWND tab = m_sheet->GetTabControl()) {
    RECT r;
    ::GetWindowRect(tab, &r);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    const int bottom = (r.bottom - r.top) + r.top + 14;
    if (bottom > frame.bottom) {
      const int grow = bottom - frame.bottom;
      RECT window;
      ::GetWindowRect(m_hWnd, &window);
      ::SetWindowPos(m_hWnd, nullptr, 0, 0, window.right - window.left, window.bottom - window.top + grow,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      for (int id : {IDOK, IDCANCEL, IDC_PREF_HELP}) {
        const RECT b = GetChildRect(id);
        ::SetWindowPos(GetDlgItem(id), nullptr, b.left, b.top + grow, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      frame.bottom = bottom;
      ::SetWindowPos(GetDlgItem(IDC_PREF_FRAME), nullptr, frame.left, frame.top, frame.right - frame.left,
                     frame.bottom - frame.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  ::SetWindowPos(m_sheet->m_hWnd, nullptr, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  return FALSE;  // the first page put the focus where it belongs
}

void CPreferencesDlg::OnOK() {
  if (!m_sheet) return;
  if (m_sheet->ApplyAll(m_displayChanged) == 0) EndDialog(IDOK);
}

BOOL CPreferencesDlg::OnCommand(UINT id, UINT code, HWND control) {
  if (id == IDC_PREF_HELP && code == BN_CLICKED) {
    WinHelp(kHelpContextPreferences, HELP_CONTEXT);
    return TRUE;
  }
  return CDialog::OnCommand(id, code, control);
}

void CPreferencesDlg::OnDestroy() {
  if (m_sheet) {
    m_sheet->DestroyWindow();
    delete m_sheet;
    m_sheet = nullptr;
  }
  CDialog::OnDestroy();
}
