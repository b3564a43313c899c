// The thumbnail pane's Win32 half: painting the grid, and the acquire
// window's mouse, selection and scrolling members, which hand the picture
// list's flags and cells to the pane's model and draw what it changed.
#include "farlow/window/ThumbnailPane.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "farlow/core/AcquireHost.h"
#include "farlow/core/CameraConnection.h"
#include "farlow/window/AcquireDlg.h"
#include "framework/Gdi.h"
#include "hestrum/ResourceIds.h"

static_assert(thumbgrid::kLeftButton == MK_LBUTTON && thumbgrid::kShift == MK_SHIFT &&
              thumbgrid::kControl == MK_CONTROL);
static_assert(thumbgrid::kLineUp == SB_LINEUP && thumbgrid::kLineDown == SB_LINEDOWN &&
              thumbgrid::kPageUp == SB_PAGEUP && thumbgrid::kPageDown == SB_PAGEDOWN &&
              thumbgrid::kThumbPosition == SB_THUMBPOSITION && thumbgrid::kThumbTrack == SB_THUMBTRACK &&
              thumbgrid::kTop == SB_TOP && thumbgrid::kBottom == SB_BOTTOM && thumbgrid::kEndScroll == SB_ENDSCROLL);

namespace {

CCameraConnection* Connection() {
  CAcquireHost* app = CAcquireHost::Current();
  return app ? app->m_connection : nullptr;
}

std::vector<int32_t> SelectedFlags(const std::vector<CThumbnailPicture*>& pictures) {
  std::vector<int32_t> flags;
  flags.reserve(pictures.size());
  for (const CThumbnailPicture* p : pictures) flags.push_back(p ? p->m_selected : 0);
  return flags;
}

void StoreSelectedFlags(const std::vector<CThumbnailPicture*>& pictures, const std::vector<int32_t>& flags) {
  for (size_t i = 0; i < pictures.size() && i < flags.size(); ++i)
    if (pictures[i]) pictures[i]->m_selected = flags[i];
}

std::vector<GridRect> Cells(const std::vector<CThumbnailPicture*>& pictures) {
  std::vector<GridRect> cells;
  cells.reserve(pictures.size());
  for (const CThumbnailPicture* p : pictures) cells.push_back(p ? ToGridRect(p->m_cell) : GridRect{});
  return cells;
}

// Repaints the pane inside its frame, where selections and scrolling change it.
void InvalidateInside(HWND window, const ThumbGridLayout& layout, BOOL erase) {
  if (!window) return;  // a null window would invalidate every window
  const RECT r = ToRect(thumbgrid::Inset(layout.rect, thumbgrid::kRepaintInset));
  ::InvalidateRect(window, &r, erase);
}

// Writes a rule's flags back to the pictures and draws what it changed.
void ApplySelection(HWND window, const ThumbGridLayout& layout, HDC dc, const std::vector<int32_t>& flags,
                    const thumbgrid::SelectionChange& change, int right, int bottom, int columns) {
  CCameraConnection* c = Connection();
  if (!c) return;
  StoreSelectedFlags(c->m_pictures, flags);
  for (int i : change.redraw)
    if (dc && i >= 0 && static_cast<size_t>(i) < c->m_pictures.size())
      DrawThumbnailCell(dc, c->m_pictures[i], -1, right, bottom, columns);
  if (change.invalidate) InvalidateInside(window, layout, FALSE);
}

}  // namespace

// ---- Painting ---------------------------------------------------------------

void PaintThumbnails(HDC dc, ThumbGridLayout& layout) {
  CCameraConnection* c = Connection();
  if (!dc || !c || layout.rect.Empty()) return;
  const RECT background = ToRect(thumbgrid::Inset(layout.rect, thumbgrid::kBackgroundInset));
  if (c->m_greyBrush && c->m_greyBrush->GetSafeHandle()) ::FillRect(dc, &background, *c->m_greyBrush);
  const thumbgrid::PaintStart start = thumbgrid::StartPaint(layout);
  const thumbgrid::GridRange range = thumbgrid::VisibleRange(layout, static_cast<int>(c->m_pictures.size()));
  int slot = 0;
  for (int i = range.first; i < range.end; ++i) {
    CThumbnailPicture* picture = c->m_pictures[i];
    if (!picture) continue;
    DrawThumbnailCell(dc, picture, start.numbered ? slot++ : -1, start.origin.x, start.origin.y, layout.columns);
  }
}

int DrawThumbnailCell(HDC dc, CThumbnailPicture* picture, int slot, int x, int y, int columns) {
  if (!picture || !picture->m_hasBitmap) return 0;
  if (slot != -1) {
    if (columns <= 0) return 1;  // no grid to place it in
    picture->m_cell = ToRect(thumbgrid::CellRect(slot, x, y, columns));
  }
  const GridRect cell = ToGridRect(picture->m_cell);
  if (slot == -1 && !thumbgrid::CellFits(cell, x, y)) return 1;
  if (!dc) return 0;
  CCameraConnection* c = Connection();

  if (c && c->m_whiteBrush && c->m_whiteBrush->GetSafeHandle()) ::FillRect(dc, &picture->m_cell, *c->m_whiteBrush);
  if (picture->m_selected && c && c->m_pen && c->m_pen->GetSafeHandle()) {
    CSelectObject pen(dc, c->m_pen->GetSafeHandle());
    const int mode = ::SetBkMode(dc, TRANSPARENT);
    const GridRect r = thumbgrid::Inset(cell, 1);
    ::MoveToEx(dc, r.left, r.top, nullptr);
    ::LineTo(dc, r.left, r.bottom);
    ::LineTo(dc, r.right, r.bottom);
    ::LineTo(dc, r.right, r.top);
    ::LineTo(dc, r.left, r.top);
    ::SetBkMode(dc, mode);
  }

  {
    const int mode = ::SetBkMode(dc, TRANSPARENT);
    const UINT align = ::SetTextAlign(dc, TA_CENTER);
    CSelectObject font(dc, c && c->m_font ? c->m_font->GetSafeHandle() : nullptr);
    char label[thumbgrid::kLabelSize];
    thumbgrid::FormatLabel(label, picture->m_info.pictureName, sizeof picture->m_info.pictureName);
    const thumbgrid::GridPoint at = thumbgrid::LabelAnchor(cell);
    ::TextOutA(dc, at.x, at.y, label, static_cast<int>(std::strlen(label)));
    ::SetTextAlign(dc, align);
    ::SetBkMode(dc, mode);
  }

  const GridRect place = thumbgrid::ThumbnailPlace(cell, picture->m_info.rotation);
  CMemoryDC memory(dc);
  if (memory.GetSafeHdc() && picture->m_bitmap) {
    CSelectObject bitmap(memory, picture->m_bitmap);
    CSelectPalette palette(memory, c ? c->DisplayPalette() : nullptr, CSelectPalette::kRealise);
    ::BitBlt(dc, place.left, place.top, place.right - place.left, place.bottom - place.top, memory, 0, 0, SRCCOPY);
  }
  return 0;
}

// ---- The acquire window's pane members ------------------------------------------

CThumbnailPicture* CAcquireDlg::GetFirstSelectedThumbnail() {
  CCameraConnection* c = Connection();
  if (!c) return nullptr;
  const int i = thumbgrid::FirstSelected(SelectedFlags(c->m_pictures));
  return i >= 0 ? c->m_pictures[i] : nullptr;
}

void CAcquireDlg::ClearPendingClick() { thumbgrid::ClearPendingClick(m_pending); }

void CAcquireDlg::SetPendingClick(int keyFlags, int index, CThumbnailPicture* picture) {
  thumbgrid::SetPendingClick(m_pending, keyFlags, index, picture);
}

void CAcquireDlg::OnThumbnailRelease(int x, int y) {
  CCameraConnection* c = Connection();
  if (!c) return;
  CClientDC dc(m_hWnd);
  std::vector<int32_t> flags = SelectedFlags(c->m_pictures);
  const thumbgrid::SelectionChange change = thumbgrid::ReleaseClick(
      flags, Cells(c->m_pictures), m_pending, c->m_selectedCount, x, y, dc.GetSafeHdc() != nullptr);
  ApplySelection(m_hWnd, m_layout, dc, flags, change, m_layout.rect.right, m_layout.rect.bottom, m_layout.columns);
  SetSelectedCount(change.count);
}

int CAcquireDlg::ExtendSelection(HDC dc, int selected, const PendingClick& pending, int right, int bottom,
                                 int columns) {
  CCameraConnection* c = Connection();
  if (!c) return selected < 1 ? selected : 0;
  std::vector<int32_t> flags = SelectedFlags(c->m_pictures);
  const thumbgrid::SelectionChange change = thumbgrid::ExtendSelection(flags, selected, pending.index, dc != nullptr);
  ApplySelection(m_hWnd, m_layout, dc, flags, change, right, bottom, columns);
  return change.count;
}

int CAcquireDlg::SetAllSelected(int state) {
  CCameraConnection* c = Connection();
  if (!c) return 0;
  std::vector<int32_t> flags = SelectedFlags(c->m_pictures);
  const thumbgrid::SelectionChange change = thumbgrid::SetAllSelected(flags, state);
  ApplySelection(m_hWnd, m_layout, nullptr, flags, change, 0, 0, 0);
  return change.count;
}

void CAcquireDlg::SetSelectedCount(int count) {
  const int stored = std::max(count, 0);
  if (CCameraConnection* c = Connection()) c->m_selectedCount = stored;
  if (!m_strSelectedFmt.empty()) {
    char text[256];
    std::snprintf(text, sizeof text, m_strSelectedFmt.c_str(), count);
    SetDlgItemText(IDC_ACQ_CAPTION, text);
    ::UpdateWindow(GetDlgItem(IDC_ACQ_CAPTION));
  }
  UpdateControls(stored);
}

void CAcquireDlg::ShowScrollBarRange(int controlId, int range) {
  HWND bar = GetDlgItem(controlId);
  if (!bar) return;
  ::ShowWindow(bar, range != 0 ? SW_SHOW : SW_HIDE);
  if (range != 0) {
    ::SetScrollRange(bar, SB_CTL, 0, range, FALSE);
    ::SetScrollPos(bar, SB_CTL, 0, FALSE);
  }
  ::UpdateWindow(bar);
}

void CAcquireDlg::OnLButtonDown(UINT flags, POINT point) {
  const int x = static_cast<int>(point.x), y = static_cast<int>(point.y);
  CCameraConnection* c = Connection();
  if (c && m_displayMode == 1 && thumbgrid::Contains(m_layout.rect, x, y) &&
      thumbgrid::QualifyingPress(static_cast<int>(flags))) {
    const int i = thumbgrid::HitTest(m_layout, Cells(c->m_pictures), x, y);
    if (i >= 0) SetPendingClick(static_cast<int>(flags), i, c->m_pictures[i]);
  }
  CAcquireWindowBase::OnLButtonDown(flags, point);
}

void CAcquireDlg::OnLButtonUp(UINT flags, POINT point) {
  const int x = static_cast<int>(point.x), y = static_cast<int>(point.y);
  if (m_displayMode == 1 && thumbgrid::Contains(m_layout.rect, x, y)) OnThumbnailRelease(x, y);
  CAcquireWindowBase::OnLButtonUp(flags, point);
}

void CAcquireDlg::OnVScroll(UINT code, UINT position, HWND scrollBar) {
  if (m_displayMode == 1 && m_layout.scrollRange > 0 && scrollBar) {
    const thumbgrid::ScrollMove move = thumbgrid::ScrollThumbnails(
        m_layout, static_cast<int>(code), ::GetScrollPos(scrollBar, SB_CTL), static_cast<int>(position));
    if (move.moved) {
      ::SetScrollPos(scrollBar, SB_CTL, move.position, TRUE);
      InvalidateInside(m_hWnd, m_layout, TRUE);
    }
  }
  CAcquireWindowBase::OnVScroll(code, position, scrollBar);
}
