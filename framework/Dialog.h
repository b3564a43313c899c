// CDialog: a dialog box made from a template of the resource handle, modal
// (DoModal) or modeless (Create). The template's initialisation data fills
// its combo and list boxes when the dialog initialises.
#pragma once
#include "framework/Wnd.h"

class CDialog : public CWnd {
 public:
  explicit CDialog(UINT templateId, CWnd* parent = nullptr) : m_templateId(templateId), m_parent(parent) {}

  // Runs the dialog modally; returns what EndDialog was given, or -1 when the
  // dialog could not be created.
  virtual INT_PTR DoModal();
  // Creates the modeless dialog; FALSE when it could not be created.
  virtual BOOL Create(UINT templateId, CWnd* parent = nullptr);
  BOOL Create(CWnd* parent = nullptr) { return Create(m_templateId, parent); }
  void EndDialog(int result);
  bool IsModal() const { return m_modal; }
  UINT TemplateId() const { return m_templateId; }

  virtual BOOL OnInitDialog();
  virtual void OnOK();      // data exchange, then ends a modal dialog or destroys a modeless one
  virtual void OnCancel();  // ends a modal dialog or destroys a modeless one
  virtual void DoDataExchange(CDataExchange& dx) {}
  BOOL UpdateData(BOOL saveAndValidate = TRUE);

  // Keyboard and mouse input for a modeless dialog goes through the dialog
  // manager, so that Tab, Enter, Esc and mnemonics work inside the
  // application's own message loop.
  BOOL PreTranslateMessage(MSG* msg) override;
  BOOL OnCommand(UINT id, UINT code, HWND control) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  // Sends the template's initialisation data to its controls.
  void ExecuteDlgInit();
  UINT m_templateId;
  CWnd* m_parent;  // not owned

 private:
  bool m_modal = false;
};

// Binds a control of the dialog to an object (subclasses it once).
void DDX_Control(CDataExchange& dx, int id, CWnd& control);
// Text of an edit or static control to and from a string.
void DDX_Text(CDataExchange& dx, int id, std::string& value);
