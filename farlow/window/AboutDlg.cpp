// The About box.
#include "farlow/window/AboutDlg.h"

#include <algorithm>

#include "farlow/core/AcquireHost.h"
#include "farlow/core/CameraConnection.h"
#include "framework/Gdi.h"
#include "hestrum/ResourceIds.h"

CAboutDlg::CAboutDlg(CWnd* owner) : CDialog(IDD_ABOUT, owner) {}

BOOL CAboutDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // The placeholder takes the logo's size, centred across its old width; it
  // only marks where the logo is painted. A logo taller than the placeholder
  // (small dialog units) is scaled down with its proportions, so that it
  // never reaches the version line and the OK button below it.
  if (HWND placeholder = GetDlgItem(IDC_ABOUT_LOGO)) {
    RECT r = GetChildRect(IDC_ABOUT_LOGO);
    int width = m_logoSize.cx, height = m_logoSize.cy;
    const int room = r.bottom - r.top;
    if (height > room && height > 0) {
      width = static_cast<int>(static_cast<long long>(width) * room / height);
      height = room;
    }
    const int left = r.left + std::max<int>((r.right - r.left - width) / 2, 0);
    ::MoveWindow(placeholder, left, r.top, width, height, FALSE);
    ::ShowWindow(placeholder, SW_HIDE);
  }
  return TRUE;
}

void CAboutDlg::PaintLogo(HDC dc) {
  if (!m_hLogo || !GetDlgItem(IDC_ABOUT_LOGO)) return;
  BITMAP logo{};
  if (!::GetObjectA(m_hLogo, sizeof logo, &logo)) return;
  RECT r = GetChildRect(IDC_ABOUT_LOGO);
  ::InflateRect(&r, -4, -4);
  CMemoryDC memory(dc);
  CSelectObject bitmap(memory, m_hLogo);
  CAcquireHost* app = CAcquireHost::Current();
  CSelectPalette palette(dc, app && app->m_connection ? app->m_connection->DisplayPalette() : nullptr,
                         CSelectPalette::kRealise);
  ::StretchBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, memory, 0, 0, logo.bmWidth, logo.bmHeight,
               SRCCOPY);
}

void CAboutDlg::OnPaint() {
  CPaintDC dc(m_hWnd);
  PaintLogo(dc);
}

LRESULT CAboutDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PRINTCLIENT) {
    PaintLogo(reinterpret_cast<HDC>(wParam));
    return 0;
  }
  return CDialog::OnMessage(message, wParam, lParam);
}
