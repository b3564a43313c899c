// The focus hand-over between the two lists of a selection dialog.
#include "farlow/select/SelectionList.h"

#include "hestrum/ResourceIds.h"

BOOL CSelectionList::ShareImageList(HIMAGELIST list) const {
  if (!list) return FALSE;
  // A list view destroys its image lists unless told they are shared.
  const LONG_PTR style = GetWindowLongPtrA(m_hWnd, GWL_STYLE);
  if (!(style & LVS_SHAREIMAGELISTS)) SetWindowLongPtrA(m_hWnd, GWL_STYLE, style | LVS_SHAREIMAGELISTS);
  SetImageList(list, LVSIL_SMALL);
  return TRUE;
}

LRESULT CSelectionList::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SETFOCUS) {
    // The list view takes the focus first (it redraws its focused item),
    // then the partner drops its focused look.
    const LRESULT r = Default();
    if (HWND partner = ::GetDlgItem(::GetParent(m_hWnd), m_partnerId))
      ::SendMessageA(partner, WM_KILLFOCUS, reinterpret_cast<WPARAM>(m_hWnd), 0);
    return r;
  }
  if (message == WM_KILLFOCUS) {
    m_focusGoneTo = reinterpret_cast<HWND>(wParam);
    // Skipping the list view's own handling skips its NM_KILLFOCUS too.
    if (m_focusGoneTo && m_focusGoneTo == ::GetDlgItem(::GetParent(m_hWnd), IDC_SEL_SHOW_THUMB)) return 0;
    return Default();
  }
  // Everything else goes down the class chain, which ends in the list
  // view's own procedure, as for any subclassed control.
  return CListCtrl::OnMessage(message, wParam, lParam);
}

void CSelectionList::OnDestroy() {
  if (m_images.GetSafeHandle()) SetImageList(nullptr, LVSIL_SMALL);
  CListCtrl::OnDestroy();
}
