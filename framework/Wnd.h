// CWnd: a C++ object attached to one window. Messages reach the object
// through its window procedure and are handed to one named, virtual handler
// per message (OnCreate, OnPaint, OnCommand, ...); a handler that does not
// take a message calls Default(), which runs the window's original procedure.
#pragma once
#include <windows.h>

#include <string>

#include "framework/Object.h"

class CWnd;

// Data exchange between a dialog's controls and its members (DoDataExchange).
struct CDataExchange {
  CWnd* dialog;
  bool saveAndValidate;  // true: controls to members; false: members to controls
  bool failed = false;
};

class CWnd : public CObject {
 public:
  CWnd() = default;
  ~CWnd() override;

  HWND m_hWnd = nullptr;
  operator HWND() const { return m_hWnd; }

  // The window of an object that may be null.
  static HWND SafeHwnd(const CWnd* w) { return w ? w->m_hWnd : nullptr; }
  // The object attached to a window by this module, or null.
  static CWnd* FromHandlePermanent(HWND hwnd);

  // Creates a window of a registered class attached to this object.
  BOOL CreateEx(DWORD exStyle, const char* className, const char* title, DWORD style, int x, int y,
                int width, int height, HWND parent, HMENU menuOrId);
  // Attaches to an existing window and routes its messages through this object.
  BOOL SubclassWindow(HWND hwnd);
  BOOL SubclassDlgItem(int id, CWnd* parent);
  // Gives the window back its own procedure and forgets it.
  HWND UnsubclassWindow();
  virtual BOOL DestroyWindow();

  // The message filter: a window may take a message before it is dispatched.
  virtual BOOL PreTranslateMessage(MSG* msg);

  // Handlers. Each default calls Default() unless said otherwise.
  virtual int OnCreate(CREATESTRUCTA* cs);
  virtual void OnDestroy();
  virtual void OnNcDestroy();  // detaches, then PostNcDestroy
  virtual void PostNcDestroy() {}
  // WM_COMMAND: return TRUE when taken; the default takes nothing.
  virtual BOOL OnCommand(UINT id, UINT code, HWND control);
  // WM_NOTIFY: return TRUE when taken and set *result.
  virtual BOOL OnNotify(NMHDR* header, LRESULT* result);
  virtual void OnPaint();
  virtual BOOL OnEraseBkgnd(HDC dc);
  virtual void OnSysCommand(UINT id, LPARAM lParam);
  virtual void OnLButtonDown(UINT flags, POINT point);
  virtual void OnLButtonUp(UINT flags, POINT point);
  virtual void OnRButtonDblClk(UINT flags, POINT point);
  virtual void OnMouseMove(UINT flags, POINT point);
  virtual void OnVScroll(UINT code, UINT position, HWND scrollBar);
  virtual void OnHScroll(UINT code, UINT position, HWND scrollBar);
  virtual void OnTimer(UINT_PTR id);
  virtual void OnSize(UINT type, int width, int height);
  virtual void OnMove(int x, int y);
  virtual HCURSOR OnQueryDragIcon();
  virtual BOOL OnQueryNewPalette();
  virtual void OnPaletteChanged(HWND changer);
  virtual void OnClose();
  virtual HBRUSH OnCtlColor(HDC dc, HWND control, UINT message);
  // WM_DRAWITEM: hands the item to the control's own DrawItem when the
  // control is attached to an object of this module.
  virtual BOOL OnDrawItem(UINT id, DRAWITEMSTRUCT* item);
  virtual void DrawItem(DRAWITEMSTRUCT* item) {}
  // Notifications of a control reach the control's own object first (a tree
  // that expands itself, a list that fills itself); TRUE means taken, and the
  // parent's OnCommand or OnNotify does not see it.
  virtual BOOL OnReflectedCommand(UINT code) { return FALSE; }
  virtual BOOL OnReflectedNotify(NMHDR* header, LRESULT* result) { return FALSE; }
  // Any message without a named handler.
  virtual LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);

  // Runs the original procedure for the message being handled.
  LRESULT Default();

  // Routes one message to its handler.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

  // Thin helpers over the window.
  HWND GetDlgItem(int id) const { return ::GetDlgItem(m_hWnd, id); }
  void SetDlgItemText(int id, const std::string& text) const { ::SetDlgItemTextA(m_hWnd, id, text.c_str()); }
  std::string GetDlgItemText(int id) const;
  void SetWindowText(const std::string& text) const { ::SetWindowTextA(m_hWnd, text.c_str()); }
  std::string GetWindowText() const;
  BOOL EnableWindow(BOOL enable = TRUE) const { return ::EnableWindow(m_hWnd, enable); }
  BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
  BOOL ShowWindow(int show) const { return ::ShowWindow(m_hWnd, show); }
  BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
  void UpdateWindow() const { ::UpdateWindow(m_hWnd); }
  void Invalidate(BOOL erase = TRUE) const { ::InvalidateRect(m_hWnd, nullptr, erase); }
  LRESULT SendMessage(UINT m, WPARAM w = 0, LPARAM l = 0) const { return ::SendMessageA(m_hWnd, m, w, l); }
  BOOL PostMessage(UINT m, WPARAM w = 0, LPARAM l = 0) const { return ::PostMessageA(m_hWnd, m, w, l); }
  CWnd* GetParent() const { return FromHandlePermanent(::GetParent(m_hWnd)); }
  // The window rectangle of a child control in this window's client coordinates.
  RECT GetChildRect(int id) const;
  void CenterWindow() const;
  // WM_SETICON: the big (32 x 32) or the small icon of the window.
  HICON SetIcon(HICON icon, BOOL big) const {
    return reinterpret_cast<HICON>(::SendMessageA(m_hWnd, WM_SETICON, big ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon)));
  }
  int MessageBox(const std::string& text, const std::string& caption, UINT type) const {
    return ::MessageBoxA(m_hWnd, text.c_str(), caption.c_str(), type);
  }
  // Opens the module's help file through the application object.
  void WinHelp(DWORD_PTR data, UINT command = HELP_CONTEXT) const;

 protected:
  // Runs a creation call with this object attached to the first window the
  // call creates, so that the object sees WM_NCCREATE, WM_CREATE and all
  // later messages. Returns what the call returns.
  template <class F>
  auto CreateHooked(F&& create) {
    BeginCreateHook();
    auto result = create();
    EndCreateHook();
    return result;
  }
  bool m_ownsWindow = false;  // created by this object: destroyed with it
  // Routes one message through this object as its window procedure would;
  // for windows that receive a message before they are attached.
  LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);

 private:
  friend LRESULT CALLBACK FrameworkWndProc(HWND, UINT, WPARAM, LPARAM);
  friend LRESULT CALLBACK FrameworkCbtHook(int, WPARAM, LPARAM);
  void BeginCreateHook();
  void EndCreateHook();
  void Attach(HWND hwnd);

  WNDPROC m_previousProc = nullptr;
  CWnd* m_outerCreating = nullptr;
  MSG m_current{};  // the message being handled, for Default()
};
