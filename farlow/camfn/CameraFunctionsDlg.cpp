// The Camera Functions host dialog and its embedded sheet.
#include "farlow/camfn/CameraFunctionsDlg.h"

#include <algorithm>
#include <new>

#include "farlow/core/AcquireHost.h"
#include "farlow/core/CameraConnection.h"
#include "hestrum/ResourceIds.h"

namespace {
constexpr DWORD kHelpContextCameraFunctions = 131224;
constexpr int kErrDialogFailed = -1006;

// Whether the camera holds a picture to erase, in its memory or on the card.
bool CameraHoldsPictures(const CCameraConnection* c) {
  return c && c->m_status48 && (c->m_status48->picturesInMemory > 0 || c->m_status48->picturesOnCard > 0);
}
}  // namespace

CCameraConnection* CameraFunctionsConnection() {
  CAcquireHost* app = CAcquireHost::Current();
  return app ? app->m_connection : nullptr;
}

// ---- The sheet ---------------------------------------------------------------

CCmSheet::CCmSheet(CWnd* host, char* albumNames) : CPropertySheet("CmFuncSheet", host, 0) {
  m_extraFlags |= PSH_NOAPPLYNOW;
  m_lcd.SetAlbumNames(albumNames);
  m_album.SetAlbumNames(albumNames);
  AddPage(&m_lcd);
  AddPage(&m_other);
  AddPage(&m_album);
}

int16_t CCmSheet::RefreshAlbums(const char* names) {
  if (!m_lcd.m_hWnd) return 0;
  const int16_t rc = m_lcd.ApplyAlbumNames(names);
  m_lcd.FillAlbumCombo();
  return rc;
}

void CCmSheet::RefreshStatus() {
  if (m_lcd.m_hWnd) m_lcd.LoadFromCamera();
}

void CCmSheet::AddControlParent() {
  // The host's Tab and arrow keys walk into the pages.
  ::SetWindowLongA(m_hWnd, GWL_EXSTYLE, ::GetWindowLongA(m_hWnd, GWL_EXSTYLE) | WS_EX_CONTROLPARENT);
}

void CCmSheet::LayoutTabs() {
  HWND tab = GetTabControl();
  if (!tab) return;
  const LONG style = ::GetWindowLongA(tab, GWL_STYLE);
  ::SetWindowLongA(tab, GWL_STYLE, (style & ~TCS_MULTILINE) | TCS_FIXEDWIDTH);
  const int count = static_cast<int>(::SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0));
  if (count <= 0) return;
  RECT bounds, first{};
  ::GetWindowRect(tab, &bounds);
  ::SendMessageA(tab, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
  const int width = (bounds.right - bounds.left - count) / count;
  ::SendMessageA(tab, TCM_SETITEMSIZE, 0, MAKELPARAM(width, first.bottom - first.top));
  ::InvalidateRect(tab, nullptr, TRUE);
}

int CCmSheet::OnCreate(CREATESTRUCTA* cs) {
  const int result = CPropertySheet::OnCreate(cs);
  AddControlParent();
  return result;
}

BOOL CCmSheet::OnInitDialog() {
  const BOOL result = CPropertySheet::OnInitDialog();
  LayoutTabs();
  return result;
}

// ---- The host ----------------------------------------------------------------

CCameraFunctionsDlg::CCameraFunctionsDlg(char* albumNames, CWnd* parent)
    : CDialog(IDD_CAMERA_FUNCTIONS, parent), m_albumNames(albumNames) {}

CCameraFunctionsDlg::~CCameraFunctionsDlg() { DestroySheet(); }

BOOL CCameraFunctionsDlg::CreateSheet() {
  DestroySheet();
  m_sheet = new (std::nothrow) CCmSheet(this, m_albumNames);
  if (!m_sheet) return FALSE;
  if (!m_sheet->Create(this, WS_CHILD | WS_VISIBLE | WS_TABSTOP | DS_MODALFRAME,
                       WS_EX_NOPARENTNOTIFY | WS_EX_TRANSPARENT)) {
    delete m_sheet;
    m_sheet = nullptr;
    return FALSE;
  }
  const RECT r = GetChildRect(IDC_CMF_FRAME);
  ::ShowWindow(GetDlgItem(IDC_CMF_FRAME), SW_HIDE);
  ::SetWindowPos(m_sheet->m_hWnd, nullptr, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  m_sheet->UpdateWindow();
  return TRUE;
}

void CCameraFunctionsDlg::DestroySheet() {
  if (!m_sheet) return;
  if (m_sheet->m_hWnd) m_sheet->DestroyWindow();
  delete m_sheet;
  m_sheet = nullptr;
}

void CCameraFunctionsDlg::LayoutSheet() {
  if (!m_sheet || !m_sheet->m_hWnd) return;
  HWND tab = m_sheet->GetTabControl();
  RECT client, tabRect{};
  ::GetClientRect(m_hWnd, &client);
  if (tab) {
    ::GetWindowRect(tab, &tabRect);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&tabRect), 2);
    if (client.right < tabRect.right) {
      // Widen the host so that the tabs end 14 pixels inside it.
      RECT window;
      ::GetWindowRect(m_hWnd, &window);
      const int grow = tabRect.right + 14 - client.right;
      ::SetWindowPos(m_hWnd, nullptr, 0, 0, window.right - window.left + grow, window.bottom - window.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      ::GetClientRect(m_hWnd, &client);
    }
  }
  const RECT frame = GetChildRect(IDC_CMF_FRAME);
  const int right = client.right + frame.left - 6;
  // The sheet keeps the height its pages need: with a dialog font smaller
  // than the pages' the placeholder is too short for them, and the host
  // grows, its buttons moving down, instead of the pages being cut off.
  RECT fitted;
  ::GetWindowRect(m_sheet->m_hWnd, &fitted);
  const int height = std::max<int>(frame.bottom - frame.top, fitted.bottom - fitted.top);
  ::SetWindowPos(m_sheet->m_hWnd, nullptr, frame.left, frame.top, right - frame.left, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  const RECT erase = GetChildRect(IDC_CMF_ERASE);
  const int grow = frame.top + height + (erase.top - frame.bottom) - erase.top;
  if (grow > 0) {
    for (int id : {IDC_CMF_ERASE, IDC_CMF_HELP, IDCANCEL}) {
      const RECT r = GetChildRect(id);
      ::SetWindowPos(GetDlgItem(id), nullptr, r.left, r.top + grow, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    RECT window;
    ::GetWindowRect(m_hWnd, &window);
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, window.right - window.left, window.bottom - window.top + grow,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

BOOL CCameraFunctionsDlg::OnInitDialog() {
  const BOOL result = CDialog::OnInitDialog();
  // Without the sheet the host still shows, with its buttons.
  if (CreateSheet()) LayoutSheet();
  if (!CameraHoldsPictures(CameraFunctionsConnection())) ::EnableWindow(GetDlgItem(IDC_CMF_ERASE), FALSE);
  return result;
}

void CCameraFunctionsDlg::OnErasePictures() {
  CCameraConnection* c = CameraFunctionsConnection();
  if (!c) return;
  int16_t rc = c->GetStatus();
  if (!rc) {
    HWND erase = GetDlgItem(IDC_CMF_ERASE), close = GetDlgItem(IDCANCEL);
    HWND sheet = CWnd::SafeHwnd(m_sheet);
    ::EnableWindow(erase, FALSE);
    ::EnableWindow(close, FALSE);
    if (sheet) ::EnableWindow(sheet, FALSE);
    rc = c->ErasePictures(this, TRUE);
    if (rc || CameraHoldsPictures(c)) ::EnableWindow(erase, TRUE);
    ::EnableWindow(close, TRUE);
    if (sheet) ::EnableWindow(sheet, TRUE);
    if (m_sheet) m_sheet->RefreshStatus();
  }
  if (rc && rc != kErrUserCancelled) c->ReportError(this, kErrDialogFailed);
}

BOOL CCameraFunctionsDlg::OnCommand(UINT id, UINT code, HWND control) {
  if (code == BN_CLICKED) {
    switch (id) {
      case IDC_CMF_ERASE: OnErasePictures(); return TRUE;
      case IDC_CMF_HELP: WinHelp(kHelpContextCameraFunctions, HELP_CONTEXT); return TRUE;
      default: break;
    }
  }
  return CDialog::OnCommand(id, code, control);
}

void CCameraFunctionsDlg::OnDestroy() {
  DestroySheet();
  CDialog::OnDestroy();
}
