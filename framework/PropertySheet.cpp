// CPropertySheet and CPropertyPage over the common controls' PropertySheetA.
#include "framework/PropertySheet.h"

#include "framework/Module.h"

namespace {
// The sheet whose PropertySheetA call is running, for the header callback,
// which carries no pointer of its own.
thread_local CPropertySheet* t_sheetCreating = nullptr;
thread_local DWORD t_style = 0, t_exStyle = 0;

// Button ids of a property sheet.
constexpr int kApplyNow = 0x3021;
constexpr int kSheetHelp = 9;
}  // namespace

PROPSHEETPAGEA CPropertyPage::Describe() {
  PROPSHEETPAGEA page{};
  page.dwSize = sizeof page;
  page.dwFlags = PSP_DEFAULT;
  page.hInstance = AfxGetResourceHandle();
  page.pszTemplate = MAKEINTRESOURCEA(m_templateId);
  page.pfnDlgProc = &CPropertyPage::PageDialogProc;
  page.lParam = reinterpret_cast<LPARAM>(this);
  return page;
}

INT_PTR CALLBACK CPropertyPage::PageDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The page's window is made by the sheet; its object attaches when the
  // window initialises and from then on sees every message first.
  if (message != WM_INITDIALOG || CWnd::FromHandlePermanent(hwnd)) return FALSE;
  auto* description = reinterpret_cast<PROPSHEETPAGEA*>(lParam);
  auto* page = description ? reinterpret_cast<CPropertyPage*>(description->lParam) : nullptr;
  if (!page || !page->SubclassWindow(hwnd)) return FALSE;
  try {
    return page->Dispatch(message, wParam, lParam);
  } catch (...) {
    return FALSE;
  }
}

BOOL CPropertyPage::OnNotify(NMHDR* header, LRESULT* result) {
  switch (header->code) {
    case PSN_SETACTIVE: *result = OnSetActive() ? 0 : -1; return TRUE;
    case PSN_KILLACTIVE: *result = OnKillActive() ? FALSE : TRUE; return TRUE;
    case PSN_APPLY: *result = OnApply() ? PSNRET_NOERROR : PSNRET_INVALID_NOCHANGEPAGE; return TRUE;
    case PSN_RESET: OnReset(); *result = 0; return TRUE;
    default: return FALSE;
  }
}

CPropertySheet::CPropertySheet(const char* caption, CWnd* parent, UINT selectPage)
    : m_caption(caption ? caption : ""), m_parent(parent), m_startPage(selectPage) {}

void CPropertySheet::AddPage(CPropertyPage* page) {
  page->m_sheet = this;
  m_pages.push_back(page);
}

CPropertyPage* CPropertySheet::GetActivePage() const {
  HWND current = reinterpret_cast<HWND>(::SendMessageA(m_hWnd, PSM_GETCURRENTPAGEHWND, 0, 0));
  for (CPropertyPage* page : m_pages)
    if (page->m_hWnd && page->m_hWnd == current) return page;
  return nullptr;
}

BOOL CPropertySheet::SetActivePage(int index) {
  return static_cast<BOOL>(::SendMessageA(m_hWnd, PSM_SETCURSEL, static_cast<WPARAM>(index), 0));
}

int CALLBACK CPropertySheet::SheetCallback(HWND, UINT message, LPARAM lParam) {
  if (message != PSCB_PRECREATE || !lParam || !t_sheetCreating || !t_style) return 0;
  // The sheet's dialog template, in either layout: give it the requested
  // styles, keeping the bits that say how its font is set.
  constexpr DWORD kFontBits = DS_SETFONT | DS_FIXEDSYS | DS_3DLOOK;
  auto* words = reinterpret_cast<WORD*>(lParam);
  DWORD* style;
  DWORD* exStyle;
  if (words[1] == 0xFFFF) {  // DLGTEMPLATEEX: version, signature, help id, extended style, style
    exStyle = reinterpret_cast<DWORD*>(words + 4);
    style = reinterpret_cast<DWORD*>(words + 6);
  } else {  // DLGTEMPLATE: style, extended style
    style = reinterpret_cast<DWORD*>(words);
    exStyle = reinterpret_cast<DWORD*>(words + 2);
  }
  *style = t_style | (*style & kFontBits);
  *exStyle = t_exStyle;
  return 0;
}

INT_PTR CPropertySheet::Run(bool modeless) {
  static const bool commonControls = [] {
    INITCOMMONCONTROLSEX init{sizeof init, ICC_TAB_CLASSES};
    return InitCommonControlsEx(&init) != FALSE;
  }();
  (void)commonControls;
  std::vector<PROPSHEETPAGEA> pages;
  for (CPropertyPage* page : m_pages) pages.push_back(page->Describe());
  PROPSHEETHEADERA header{};
  header.dwSize = sizeof header;
  header.dwFlags = PSH_PROPSHEETPAGE | PSH_USECALLBACK | m_extraFlags | (modeless ? PSH_MODELESS : 0);
  header.hwndParent = SafeHwnd(m_parent);
  header.hInstance = AfxGetResourceHandle();
  header.pszCaption = m_caption.c_str();
  header.nPages = static_cast<UINT>(pages.size());
  header.nStartPage = m_startPage;
  header.ppsp = pages.data();
  header.pfnCallback = &CPropertySheet::SheetCallback;

  CPropertySheet* outer = t_sheetCreating;
  const DWORD outerStyle = t_style, outerExStyle = t_exStyle;
  t_sheetCreating = this;
  t_style = m_style;
  t_exStyle = m_exStyle;
  INT_PTR result = CreateHooked([&] { return PropertySheetA(&header); });
  t_sheetCreating = outer;
  t_style = outerStyle;
  t_exStyle = outerExStyle;
  return result;
}

INT_PTR CPropertySheet::DoModal() {
  if (m_hWnd) return -1;
  m_style = m_exStyle = 0;
  m_embedded = false;
  const INT_PTR result = Run(false);
  if (result < 0) return -1;
  return result > 0 ? IDOK : IDCANCEL;
}

BOOL CPropertySheet::Create(CWnd* parent, DWORD style, DWORD exStyle) {
  if (m_hWnd) return FALSE;
  if (parent) m_parent = parent;
  m_style = style;
  m_exStyle = exStyle;
  m_embedded = (style & WS_CHILD) != 0;
  const INT_PTR result = Run(true);
  if (!result || result == -1 || !m_hWnd) return FALSE;
  m_ownsWindow = true;
  return TRUE;
}

LRESULT CPropertySheet::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) return OnInitDialog();
  return CWnd::WindowProc(message, wParam, lParam);
}

BOOL CPropertySheet::OnInitDialog() {
  const BOOL result = static_cast<BOOL>(Default());  // the sheet builds its tabs and first page
  if (m_embedded) HideButtonsAndFit();
  return result;
}

void CPropertySheet::HideButtonsAndFit() {
  for (int id : {IDOK, IDCANCEL, kApplyNow, kSheetHelp})
    if (HWND button = GetDlgItem(id)) {
      ::ShowWindow(button, SW_HIDE);
      ::EnableWindow(button, FALSE);
    }
  HWND tab = GetTabControl();
  if (!tab) return;
  RECT r;
  ::GetWindowRect(tab, &r);
  ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
  // The same margin right and below the tabs as left and above them.
  RECT want{0, 0, r.right + r.left, r.bottom + r.top};
  ::AdjustWindowRectEx(&want, static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_EXSTYLE)));
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, want.right - want.left, want.bottom - want.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}
