// The Preview dialog.
#include "farlow/window/PreviewDlg.h"

#include "farlow/core/AcquireHost.h"
#include "farlow/core/CameraConnection.h"
#include "farlow/core/Pictures.h"
#include "framework/Gdi.h"
#include "framework/Module.h"
#include "hestrum/ResourceIds.h"

static_assert(kScrollLineUp == SB_LINEUP && kScrollLineDown == SB_LINEDOWN && kScrollPageUp == SB_PAGEUP &&
              kScrollPageDown == SB_PAGEDOWN && kScrollThumbPosition == SB_THUMBPOSITION &&
              kScrollThumbTrack == SB_THUMBTRACK && kScrollTop == SB_TOP && kScrollBottom == SB_BOTTOM);

namespace {
// The camera connection's palette, or none on a display without palette.
HPALETTE SharedPalette() {
  CAcquireHost* app = CAcquireHost::Current();
  return app && app->m_connection ? app->m_connection->DisplayPalette() : nullptr;
}
}  // namespace

CPreviewDlg::CPreviewDlg(CWnd* owner) : CDialog(IDD_PREVIEW, owner) {}

void CPreviewDlg::SetPicture(CFullPicture* picture) { m_picture = picture; }

BOOL CPreviewDlg::FindControls() {
  if (!m_frame) m_frame = GetDlgItem(IDC_PREV_FRAME);
  if (!m_vScroll) m_vScroll = GetDlgItem(IDC_PREV_VSCROLL);
  if (!m_hScroll) m_hScroll = GetDlgItem(IDC_PREV_HSCROLL);
  return IsReady();
}

BOOL CPreviewDlg::IsReady() { return m_frame && m_vScroll && m_hScroll && m_picture; }

ViewRect CPreviewDlg::ComputeView() const {
  const RECT r = GetChildRect(IDC_PREV_FRAME);
  return {r.left + 4, r.top + 4, r.right - 4, r.bottom - 4};
}

void CPreviewDlg::InvalidateView(BOOL erase) {
  RECT r = GetChildRect(IDC_PREV_FRAME);  // empty without the frame
  ::InvalidateRect(m_hWnd, &r, erase);
}

void CPreviewDlg::SetViewMode(int mode) {
  m_viewMode = mode;
  ApplyViewMode(mode);
}

BOOL CPreviewDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
  ::ShowCursor(TRUE);
  m_hintActual = AfxLoadString(IDS_PREVIEW_HINT_ACTUAL);
  m_hintScroll = AfxLoadString(IDS_PREVIEW_HINT_SCROLL);
  m_hintFit = AfxLoadString(IDS_PREVIEW_HINT_FIT);
  FindControls();
  ::CheckRadioButton(m_hWnd, IDC_PREV_FIT, IDC_PREV_ACTUAL, IDC_PREV_FIT + m_viewMode);
  SetViewMode(m_viewMode);
  ::ShowCursor(FALSE);
  ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
  return TRUE;
}

int CPreviewDlg::ApplyViewMode(int actual) {
  if (!IsReady() && !FindControls()) return 0;
  m_view = ComputeView();
  bool showH = false, showV = false;
  if (actual) {
    m_hMax = PreviewScrollMaximum(m_picture->m_width, m_view.Width());
    m_vMax = PreviewScrollMaximum(m_picture->m_height, m_view.Height());
    showH = m_hMax > 0;
    showV = m_vMax > 0;
    ::SetScrollRange(m_hScroll, SB_CTL, 0, m_hMax, FALSE);
    ::SetScrollRange(m_vScroll, SB_CTL, 0, m_vMax, FALSE);
    m_hOffset = m_vOffset = 0;
    ::SetScrollPos(m_hScroll, SB_CTL, 0, TRUE);
    ::SetScrollPos(m_vScroll, SB_CTL, 0, TRUE);
  }
  ::ShowWindow(m_hScroll, showH ? SW_SHOW : SW_HIDE);
  ::ShowWindow(m_vScroll, showV ? SW_SHOW : SW_HIDE);
  const std::string& hint = showH || showV ? m_hintScroll : actual ? m_hintFit : m_hintActual;
  SetDlgItemText(IDC_PREV_STATUS, hint);
  InvalidateView(TRUE);
  return 1;
}

BOOL CPreviewDlg::OnCommand(UINT id, UINT code, HWND control) {
  if ((id == IDC_PREV_FIT || id == IDC_PREV_ACTUAL) && code == BN_CLICKED) {
    SetViewMode(static_cast<int>(id) - IDC_PREV_FIT);
    return TRUE;
  }
  return CDialog::OnCommand(id, code, control);
}

void CPreviewDlg::Scroll(HWND bar, int code, int thumb, int& offset, int maximum, int page, int pictureExtent) {
  const int next = PreviewScrollOffset(code, offset, thumb, page, pictureExtent, maximum);
  if (next != offset) {
    RECT view{m_view.left, m_view.top, m_view.right, m_view.bottom};
    ::InvalidateRect(m_hWnd, &view, FALSE);
  }
  offset = next;
  ::SetScrollPos(bar, SB_CTL, offset, TRUE);
  UpdateWindow();
}

void CPreviewDlg::OnVScroll(UINT code, UINT position, HWND scrollBar) {
  if (IsReady() && scrollBar == m_vScroll)
    Scroll(m_vScroll, static_cast<int>(code), static_cast<int>(position), m_vOffset, m_vMax, m_view.Height(),
           m_picture->m_height);
  Default();
}

void CPreviewDlg::OnHScroll(UINT code, UINT position, HWND scrollBar) {
  if (IsReady() && scrollBar == m_hScroll)
    Scroll(m_hScroll, static_cast<int>(code), static_cast<int>(position), m_hOffset, m_hMax, m_view.Width(),
           m_picture->m_width);
  Default();
}

void CPreviewDlg::PaintView(HDC dc) {
  if (!m_picture || !m_picture->m_bitmap) return;
  CMemoryDC memory(dc);
  CSelectObject bitmap(memory, m_picture->m_bitmap);
  CSelectPalette palette(dc, SharedPalette(), CSelectPalette::kRealise);
  if (m_viewMode == 1) {
    const PreviewBlit b = PreviewActualSizeBlit(m_view, m_picture->m_width, m_picture->m_height, m_hMax, m_vMax,
                                                m_hOffset, m_vOffset);
    ::BitBlt(dc, b.x, b.y, b.width, b.height, memory, b.sourceX, b.sourceY, SRCCOPY);
  } else {
    const ViewRect r = PreviewScaledRect(m_view, m_picture->m_info.rotation);
    CStretchMode mode(dc, COLORONCOLOR);
    ::StretchBlt(dc, r.left, r.top, r.Width(), r.Height(), memory, 0, 0, m_picture->m_width, m_picture->m_height,
                 SRCCOPY);
  }
}

void CPreviewDlg::OnPaint() {
  CPaintDC dc(m_hWnd);
  PaintView(dc);
}

LRESULT CPreviewDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PRINTCLIENT) {
    PaintView(reinterpret_cast<HDC>(wParam));
    return 0;
  }
  return CDialog::OnMessage(message, wParam, lParam);
}

BOOL CPreviewDlg::OnQueryNewPalette() {
  CClientDC dc(m_hWnd);
  CSelectPalette palette(dc, SharedPalette(), CSelectPalette::kRealise);
  if (!palette.Selected()) return FALSE;
  ::SetActiveWindow(m_hWnd);
  InvalidateView(TRUE);
  return TRUE;
}
