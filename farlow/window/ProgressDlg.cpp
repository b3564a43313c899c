// The progress dialog the window layer shows for the core's progress.
#include "farlow/window/ProgressDlg.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "farlow/core/AcquireHost.h"
#include "farlow/core/CameraConnection.h"
#include "framework/Gdi.h"
#include "hestrum/ResourceIds.h"

CProgressDlg::CProgressDlg() : CDialog(IDD_PROGRESS) {}

BOOL CProgressDlg::CreateModeless(CWnd* owner) {
  HWND top = owner ? ::GetAncestor(owner->m_hWnd, GA_ROOT) : nullptr;
  if (top && ::IsWindowEnabled(top)) {
    ::EnableWindow(top, FALSE);
    m_owner = top;
    m_ownerDisabled = 1;
  }
  if (!Create(IDD_PROGRESS, owner)) {
    if (m_ownerDisabled) ::EnableWindow(m_owner, TRUE);
    m_ownerDisabled = 0;
    return FALSE;
  }
  return TRUE;
}

BOOL CProgressDlg::DestroyWindow() {
  if (m_ownerDisabled) ::EnableWindow(m_owner, TRUE);
  m_ownerDisabled = 0;
  return CDialog::DestroyWindow();
}

void CProgressDlg::DoDataExchange(CDataExchange& dx) { DDX_Control(dx, IDC_PROG_BAR, m_bar); }

BOOL CProgressDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_bar.SetRange(m_lower, m_upper);
  m_bar.SetStep(m_step);
  m_bar.SetPos(m_lower);
  if (!m_captionText.empty()) SetWindowText(m_captionText);
  ShowThumbnail();
  return TRUE;
}

void CProgressDlg::SetCaptionText(const std::string& text) {
  m_captionText = text;
  if (m_hWnd) SetWindowText(text);
}

void CProgressDlg::SetMessageText(const std::string& text) { SetDlgItemText(IDC_PROG_MESSAGE, text); }

void CProgressDlg::PumpMessages() {
  MSG msg;
  while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (m_hWnd && ::IsDialogMessageA(m_hWnd, &msg)) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
}

std::string ProgressPercentText(int position, int lower, int upper) {
  int percent = upper != lower ? (position - lower) * 100 / (upper - lower) : 0;
  if (percent != 100) percent %= 100;
  char text[16];
  std::snprintf(text, sizeof text, "%d%c", percent, '%');
  return text;
}

void CProgressDlg::UpdatePercent(int position) {
  const std::string text = ProgressPercentText(position, m_lower, m_upper);
  if (GetDlgItemText(IDC_PROG_PERCENT) != text) SetDlgItemText(IDC_PROG_PERCENT, text);
}

void CProgressDlg::SetPos(int position) {
  PumpMessages();
  if (!m_hWnd) return;
  m_bar.SetPos(position);
  UpdatePercent(position);
}

BOOL CProgressDlg::IsCanceled() {
  PumpMessages();
  const BOOL cancelled = m_cancelRequested != 0;
  m_cancelRequested = 0;
  return cancelled;
}

namespace {
CThumbnailPicture* PictureBeingFetched() {
  CAcquireHost* app = CAcquireHost::Current();
  return app && app->m_connection ? app->m_connection->m_progressSource : nullptr;
}
}  // namespace

void CProgressDlg::ShowThumbnail() {
  if (!m_hWnd) return;
  CThumbnailPicture* picture = PictureBeingFetched();
  m_showThumbnail = picture && picture->m_hasBitmap ? 1 : 0;
  ::ShowWindow(GetDlgItem(IDC_PROG_MESSAGE), m_showThumbnail ? SW_HIDE : SW_SHOW);
  HWND box = GetDlgItem(IDC_PROG_THUMB);
  if (!m_showThumbnail) {
    ::ShowWindow(box, SW_HIDE);
    return;
  }
  const RECT frame = GetChildRect(IDC_PROG_THUMB);
  const bool odd = picture->m_info.rotation % 2 != 0;
  m_thumbWidth = odd ? 60 : 80;
  m_thumbHeight = odd ? 80 : 60;
  const int dx = std::max(0, static_cast<int>((frame.right - frame.left - m_thumbWidth) / 2));
  const int dy = std::max(0, static_cast<int>((frame.bottom - frame.top - m_thumbHeight) / 2));
  RECT r{frame.left + dx, frame.top + dy, frame.left + dx + m_thumbWidth, frame.top + dy + m_thumbHeight};
  ::InflateRect(&r, 2, 2);
  ::MoveWindow(box, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  ::ShowWindow(box, SW_SHOW);
  ::InvalidateRect(m_hWnd, &r, FALSE);
}

void CProgressDlg::OnPaint() {
  CPaintDC dc(m_hWnd);
  CThumbnailPicture* picture = PictureBeingFetched();
  if (!m_showThumbnail || !picture || !picture->m_bitmap) return;
  RECT r = GetChildRect(IDC_PROG_THUMB);
  ::InflateRect(&r, -2, -2);
  CMemoryDC memory(dc);
  CSelectObject bitmap(memory, picture->m_bitmap);
  CAcquireHost* app = CAcquireHost::Current();
  CSelectPalette palette(dc, app && app->m_connection ? app->m_connection->DisplayPalette() : nullptr,
                         CSelectPalette::kRealise);
  BITMAP bm{};
  ::GetObjectA(picture->m_bitmap, sizeof bm, &bm);
  ::StretchBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, memory, 0, 0, bm.bmWidth, bm.bmHeight,
               SRCCOPY);
}
