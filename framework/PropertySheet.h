// CPropertySheet and CPropertyPage: a tabbed sheet of dialog pages built on
// the common controls' property sheets. A sheet can run modally, or be
// embedded as a child window of a host dialog (the host supplies the buttons).
#pragma once
#include <windows.h>

#include <commctrl.h>
#include <prsht.h>

#include <vector>

#include "framework/Dialog.h"

class CPropertySheet;

class CPropertyPage : public CDialog {
 public:
  explicit CPropertyPage(UINT templateId) : CDialog(templateId) {}

  // Sheet notifications, each with its default answer.
  virtual BOOL OnSetActive() { return TRUE; }   // PSN_SETACTIVE: TRUE shows the page
  virtual BOOL OnKillActive() { return UpdateData(TRUE); }  // PSN_KILLACTIVE: FALSE keeps it
  virtual BOOL OnApply() { return TRUE; }      // PSN_APPLY
  virtual void OnReset() {}                    // PSN_RESET (Cancel)

  BOOL OnNotify(NMHDR* header, LRESULT* result) override;
  // A page is a child of its sheet: Enter and Esc belong to the sheet or its host.
  void OnOK() override {}
  void OnCancel() override {}

  CPropertySheet* Sheet() const { return m_sheet; }  // not owned

 private:
  friend class CPropertySheet;
  static INT_PTR CALLBACK PageDialogProc(HWND, UINT, WPARAM, LPARAM);
  PROPSHEETPAGEA Describe();
  CPropertySheet* m_sheet = nullptr;
};

class CPropertySheet : public CWnd {
 public:
  explicit CPropertySheet(const char* caption, CWnd* parent = nullptr, UINT selectPage = 0);

  // Pages are not owned and must outlive the sheet's window.
  void AddPage(CPropertyPage* page);
  int GetPageCount() const { return static_cast<int>(m_pages.size()); }
  CPropertyPage* GetPage(int index) const { return m_pages.at(static_cast<size_t>(index)); }
  CPropertyPage* GetActivePage() const;
  BOOL SetActivePage(int index);
  HWND GetTabControl() const { return reinterpret_cast<HWND>(::SendMessageA(m_hWnd, PSM_GETTABCONTROL, 0, 0)); }

  // Header flags added to those the sheet sets itself (PSH_NOAPPLYNOW, ...).
  DWORD m_extraFlags = 0;

  // Runs the sheet modally with its own OK, Cancel and Apply buttons.
  virtual INT_PTR DoModal();
  // Creates the sheet as a modeless window, with these window styles when
  // given (WS_CHILD embeds it in its parent). An embedded sheet has no
  // buttons of its own: they are hidden and the sheet shrinks to its tabs.
  virtual BOOL Create(CWnd* parent, DWORD style = 0, DWORD exStyle = 0);

  // The sheet's own initialisation runs in the default handling of
  // WM_INITDIALOG: an override calls the base first.
  virtual BOOL OnInitDialog();
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  static int CALLBACK SheetCallback(HWND hwnd, UINT message, LPARAM lParam);
  INT_PTR Run(bool modeless);
  void HideButtonsAndFit();

  std::string m_caption;
  CWnd* m_parent;  // not owned
  UINT m_startPage;
  std::vector<CPropertyPage*> m_pages;
  DWORD m_style = 0, m_exStyle = 0;
  bool m_embedded = false;
};
