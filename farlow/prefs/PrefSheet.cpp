// The Preferences sheet: its tabs, the click refresh and committing all pages.
#include "farlow/prefs/PrefSheet.h"

#include "farlow/core/CameraConnection.h"

CPrefSheet::CPrefSheet(CCameraConnection* connection, CWnd* parent)
    : CPropertySheet("Preferences", parent), m_com(connection), m_display(connection), m_xfer(connection),
      m_connection(connection) {
  m_extraFlags = PSH_NOAPPLYNOW;
  AddPage(&m_com);
  AddPage(&m_display);
  AddPage(&m_xfer);
}

int CPrefSheet::OnCreate(CREATESTRUCTA* cs) {
  // Tab and the arrow keys move from the host's buttons into the pages.
  ::SetWindowLongA(m_hWnd, GWL_EXSTYLE, ::GetWindowLongA(m_hWnd, GWL_EXSTYLE) | WS_EX_CONTROLPARENT);
  return CPropertySheet::OnCreate(cs);
}

BOOL CPrefSheet::OnInitDialog() {
  const BOOL result = CPropertySheet::OnInitDialog();
  if (HWND tab = GetTabControl()) {
    // One row of tabs of equal width, as high as the first tab.
    LONG style = ::GetWindowLongA(tab, GWL_STYLE);
    ::SetWindowLongA(tab, GWL_STYLE, (style & ~TCS_MULTILINE) | TCS_SINGLELINE | TCS_FIXEDWIDTH);
    const int count = static_cast<int>(::SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0));
    RECT client{}, first{};
    ::GetClientRect(tab, &client);
    if (count > 0 && ::SendMessageA(tab, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first))) {
      const int width = (client.right - client.left - count) / count;
      ::SendMessageA(tab, TCM_SETITEMSIZE, 0, MAKELPARAM(width, first.bottom - first.top));
    }
  }
  m_settings = m_connection->m_current;
  return result;
}

BOOL CPrefSheet::OnNotify(NMHDR* header, LRESULT* result) {
  if (header->code != static_cast<UINT>(NM_CLICK)) return CPropertySheet::OnNotify(header, result);
  *result = Default();
  if (auto* page = dynamic_cast<CPrefPage*>(GetActivePage())) page->Refresh();
  return TRUE;
}

int16_t CPrefSheet::ApplyAll(int32_t& displayChanged) {
  for (CPrefPage* page : {static_cast<CPrefPage*>(&m_com), static_cast<CPrefPage*>(&m_xfer),
                          static_cast<CPrefPage*>(&m_display)})
    if (const int16_t rc = page->Commit(displayChanged)) return rc;
  return 0;
}
