// CBitmapButton: bitmaps named by the caption, drawn by state.
#include "framework/BitmapButton.h"

BOOL CBitmapButton::LoadBitmaps(const char* up, const char* down, const char* focused, const char* disabled) {
  m_up.DeleteObject();
  m_down.DeleteObject();
  m_focused.DeleteObject();
  m_disabled.DeleteObject();
  if (!up || !m_up.LoadBitmap(up)) return FALSE;
  if (down) m_down.LoadBitmap(down);
  if (focused) m_focused.LoadBitmap(focused);
  if (disabled) m_disabled.LoadBitmap(disabled);
  return TRUE;
}

BOOL CBitmapButton::AutoLoad(int id, CWnd* parent) {
  if (!m_hWnd && !SubclassDlgItem(id, parent)) return FALSE;
  const auto names = fw::BitmapNamesFromCaption(GetWindowText());
  if (names.up.empty()) return FALSE;
  if (!LoadBitmaps(names.up.c_str(), names.down.c_str(), names.focused.c_str(), names.disabled.c_str()))
    return FALSE;
  SizeToContent();
  return TRUE;
}

void CBitmapButton::SizeToContent() {
  const SIZE size = m_up.GetSize();
  if (m_hWnd && size.cx > 0)
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CBitmapButton::DrawItem(DRAWITEMSTRUCT* item) {
  HBITMAP bitmap = m_up;
  if ((item->itemState & ODS_SELECTED) && m_down.GetSafeHandle())
    bitmap = m_down;
  else if ((item->itemState & ODS_FOCUS) && m_focused.GetSafeHandle())
    bitmap = m_focused;
  else if ((item->itemState & ODS_DISABLED) && m_disabled.GetSafeHandle())
    bitmap = m_disabled;
  if (!bitmap) return;
  CMemoryDC memory(item->hDC);
  CSelectObject select(memory, bitmap);
  const RECT& r = item->rcItem;
  ::BitBlt(item->hDC, r.left, r.top, r.right - r.left, r.bottom - r.top, memory, 0, 0, SRCCOPY);
}
