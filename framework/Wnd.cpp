// CWnd: attaching objects to windows and routing messages to named handlers.
#include "framework/Wnd.h"

#include <string_view>
#include <unordered_map>

#include "framework/Module.h"
#include "framework/WinApp.h"

// Ties C++ objects to windows through the map in Attached and turns window messages into calls of
// virtual handlers. Attach puts FrameworkWndProc in place of the window's procedure; that finds
// the object by handle and calls Dispatch, which records the message in m_current, and WindowProc
// picks the handler. Default passes the recorded message on to the previous procedure. Windows
// still being created are caught by a CBT hook, which takes the waiting object from t_pending
// between BeginCreateHook and EndCreateHook. WM_NCDESTROY ends the tie: OnNcDestroy detaches the
// object and then calls PostNcDestroy.
LRESULT CALLBACK FrameworkWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK FrameworkCbtHook(int code, WPARAM wParam, LPARAM lParam);

namespace {

// Windows attached to objects of this module. Allocated once and never freed,
// so that no destructor order at unload can leave a window without its map.
std::unordered_map<HWND, CWnd*>& Attached() {
  static auto* map = new std::unordered_map<HWND, CWnd*>();
  return *map;
}

// The object waiting for the first window of a creation call, and the one
// creation hook of the thread with the number of calls using it.
thread_local CWnd* t_pending = nullptr;
thread_local HHOOK t_hook = nullptr;
thread_local int t_hookUsers = 0;

}  // namespace

// Detaches before destroying, so the messages sent by ::DestroyWindow no longer reach an object
// that is half destroyed. OnDestroy and PostNcDestroy therefore do not run from here.
CWnd::~CWnd() {
  if (m_hWnd) {
    HWND hwnd = m_hWnd;
    UnsubclassWindow();
    if (m_ownsWindow && ::IsWindow(hwnd)) ::DestroyWindow(hwnd);
  }
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd) {
  if (!hwnd) return nullptr;
  auto it = Attached().find(hwnd);
  return it == Attached().end() ? nullptr : it->second;
}

// The map entry is made before the procedure is swapped, so the first message that
// FrameworkWndProc receives already finds its object.
void CWnd::Attach(HWND hwnd) {
  m_hWnd = hwnd;
  Attached()[hwnd] = this;
  m_previousProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FrameworkWndProc)));
}

BOOL CWnd::SubclassWindow(HWND hwnd) {
  // Keeps one object per window and one window per object. The null check also covers
  // SubclassDlgItem, whose GetDlgItem returns null for a missing control.
  if (!hwnd || m_hWnd || FromHandlePermanent(hwnd)) return FALSE;
  Attach(hwnd);
  m_ownsWindow = false;
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(int id, CWnd* parent) {
  return parent ? SubclassWindow(::GetDlgItem(parent->m_hWnd, id)) : FALSE;
}

HWND CWnd::UnsubclassWindow() {
  HWND hwnd = m_hWnd;
  if (!hwnd) return nullptr;
  // Give the procedure back only when nobody subclassed the window after us.
  if (reinterpret_cast<WNDPROC>(GetWindowLongPtrA(hwnd, GWLP_WNDPROC)) == &FrameworkWndProc && m_previousProc)
    SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_previousProc));
  // When a later subclass still calls FrameworkWndProc, the missing entry sends those messages to
  // DefWindowProcA and no longer to this object.
  Attached().erase(hwnd);
  m_hWnd = nullptr;
  m_previousProc = nullptr;
  return hwnd;
}

// Nested creations form a stack: the object waiting so far moves to m_outerCreating and this one
// takes its place. Two nested calls raise t_hookUsers from 0 to 2 but install one hook, and only
// the last EndCreateHook removes it. Each call therefore needs its matching EndCreateHook.
void CWnd::BeginCreateHook() {
  m_outerCreating = t_pending;
  t_pending = this;
  if (t_hookUsers++ == 0) t_hook = SetWindowsHookExA(WH_CBT, &FrameworkCbtHook, nullptr, GetCurrentThreadId());
}

void CWnd::EndCreateHook() {
  // After an attach, FrameworkCbtHook has already put the outer object back, and this line changes
  // nothing.
  if (t_pending == this) t_pending = m_outerCreating;  // no window was created
  m_outerCreating = nullptr;
  if (--t_hookUsers == 0 && t_hook) {
    UnhookWindowsHookEx(t_hook);
    t_hook = nullptr;
  }
}

namespace {
// The input method's helper windows may be created inside the first window
// creation of a thread; they are never the window being waited for.
bool IsInputMethodWindow(HWND hwnd) {
  // If GetClassNameA fails, the zeroed buffer reads as an empty name. That matches neither test,
  // and the window counts as the one being waited for.
  char name[32] = {};
  GetClassNameA(hwnd, name, sizeof name);
  return lstrcmpiA(name, "IME") == 0 || std::string_view(name).starts_with("MSCTFIME");
}
}  // namespace

LRESULT CALLBACK FrameworkCbtHook(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND && t_pending && !IsInputMethodWindow(reinterpret_cast<HWND>(wParam))) {
    CWnd* wnd = t_pending;
    // The wait ends with the first window. The controls that a dialog creates later in the same
    // call are not bound to the dialog's object.
    t_pending = wnd->m_outerCreating;
    wnd->Attach(reinterpret_cast<HWND>(wParam));
  }
  return CallNextHookEx(t_hook, code, wParam, lParam);
}

LRESULT CALLBACK FrameworkWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
  if (!wnd) return DefWindowProcA(hwnd, message, wParam, lParam);
  // No exception leaves a window procedure: a failed handler ends the message
  // with the answer that refuses it.
  try {
    return wnd->Dispatch(message, wParam, lParam);
  } catch (...) {
    // -1 makes Windows destroy the new window and the creation call return null; 0 would let the
    // creation go on.
    if (message == WM_CREATE) return -1;
    return 0;
  }
}

BOOL CWnd::CreateEx(DWORD exStyle, const char* className, const char* title, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU menuOrId) {
  if (m_hWnd) return FALSE;
  HWND hwnd = CreateHooked([&] {
    return CreateWindowExA(exStyle, className, title, style, x, y, width, height, parent, menuOrId,
                           AfxGetInstanceHandle(), nullptr);
  });
  // A -1 from OnCreate ends here too. Windows has then destroyed the window, and its WM_NCDESTROY
  // has already detached the object.
  if (!hwnd) return FALSE;
  m_ownsWindow = true;
  return TRUE;
}

BOOL CWnd::DestroyWindow() { return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE; }

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

// Works from m_current, not from the handler's arguments, so values changed by a handler do not
// reach the original procedure. Once the object is detached the answer is 0.
LRESULT CWnd::Default() {
  if (!m_hWnd) return 0;
  if (!m_previousProc) return DefWindowProcA(m_hWnd, m_current.message, m_current.wParam, m_current.lParam);
  return CallWindowProcA(m_previousProc, m_hWnd, m_current.message, m_current.wParam, m_current.lParam);
}

LRESULT CWnd::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
  // A handler may cause further messages to this window before it returns. An OnCommand that calls
  // SetWindowText has WM_SETTEXT recorded meanwhile; restoring the saved message lets a later
  // Default() pass WM_COMMAND again.
  const MSG saved = m_current;
  m_current.hwnd = m_hWnd;
  m_current.message = message;
  m_current.wParam = wParam;
  m_current.lParam = lParam;
  if (message == WM_NCDESTROY) {
    // The object may delete itself in PostNcDestroy: touch nothing after it.
    OnNcDestroy();
    return 0;
  }
  LRESULT result = WindowProc(message, wParam, lParam);
  m_current = saved;
  return result;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Signed client coordinates of mouse messages.
  const POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  switch (message) {
    case WM_CREATE: return OnCreate(reinterpret_cast<CREATESTRUCTA*>(lParam));
    case WM_DESTROY: OnDestroy(); return 0;
    case WM_COMMAND: {
      // Menus and accelerators send a null lParam, so no control is found and OnCommand alone is
      // asked.
      CWnd* control = FromHandlePermanent(reinterpret_cast<HWND>(lParam));
      if (control && control != this && control->OnReflectedCommand(HIWORD(wParam))) return 0;
      if (OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam))) return 0;
      return Default();
    }
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      // Answer for a handler that takes the notification but leaves *result alone.
      LRESULT result = 0;
      CWnd* control = header ? FromHandlePermanent(header->hwndFrom) : nullptr;
      if (control && control != this && control->OnReflectedNotify(header, &result)) return result;
      if (header && OnNotify(header, &result)) return result;
      return Default();
    }
    case WM_PAINT: OnPaint(); return 0;
    case WM_ERASEBKGND: return OnEraseBkgnd(reinterpret_cast<HDC>(wParam));
    case WM_SYSCOMMAND: OnSysCommand(static_cast<UINT>(wParam), lParam); return 0;
    case WM_LBUTTONDOWN: OnLButtonDown(static_cast<UINT>(wParam), point); return 0;
    case WM_LBUTTONUP: OnLButtonUp(static_cast<UINT>(wParam), point); return 0;
    case WM_RBUTTONDBLCLK: OnRButtonDblClk(static_cast<UINT>(wParam), point); return 0;
    case WM_MOUSEMOVE: OnMouseMove(static_cast<UINT>(wParam), point); return 0;
    case WM_VSCROLL: OnVScroll(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam)); return 0;
    case WM_HSCROLL: OnHScroll(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam)); return 0;
    case WM_TIMER: OnTimer(wParam); return 0;
    case WM_SIZE: OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); return 0;
    // Signed, because a window left of or above the primary screen has negative coordinates: a low
    // word of 0xFFF6 gives x = -10. The sizes of WM_SIZE stay unsigned.
    case WM_MOVE: OnMove(point.x, point.y); return 0;
    case WM_QUERYDRAGICON: return reinterpret_cast<LRESULT>(OnQueryDragIcon());
    case WM_QUERYNEWPALETTE: return OnQueryNewPalette();
    case WM_PALETTECHANGED: OnPaletteChanged(reinterpret_cast<HWND>(wParam)); return 0;
    case WM_CLOSE: OnClose(); return 0;
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      // Six messages share this handler, so the message number goes along to tell which kind of
      // control is asking.
      return reinterpret_cast<LRESULT>(OnCtlColor(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam), message));
    case WM_DRAWITEM:
      if (OnDrawItem(static_cast<UINT>(wParam), reinterpret_cast<DRAWITEMSTRUCT*>(lParam))) return TRUE;
      return Default();
    default: return OnMessage(message, wParam, lParam);
  }
}

int CWnd::OnCreate(CREATESTRUCTA*) { return static_cast<int>(Default()); }
void CWnd::OnDestroy() { Default(); }
// The order matters: Default needs m_hWnd and m_previousProc, which UnsubclassWindow clears, and
// PostNcDestroy may delete the object.
void CWnd::OnNcDestroy() {
  Default();
  UnsubclassWindow();
  PostNcDestroy();
}
BOOL CWnd::OnCommand(UINT, UINT, HWND) { return FALSE; }
BOOL CWnd::OnNotify(NMHDR*, LRESULT*) { return FALSE; }
void CWnd::OnPaint() { Default(); }
BOOL CWnd::OnEraseBkgnd(HDC) { return static_cast<BOOL>(Default()); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
void CWnd::OnLButtonDown(UINT, POINT) { Default(); }
void CWnd::OnLButtonUp(UINT, POINT) { Default(); }
void CWnd::OnRButtonDblClk(UINT, POINT) { Default(); }
void CWnd::OnMouseMove(UINT, POINT) { Default(); }
void CWnd::OnVScroll(UINT, UINT, HWND) { Default(); }
void CWnd::OnHScroll(UINT, UINT, HWND) { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
HCURSOR CWnd::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(Default()); }
BOOL CWnd::OnQueryNewPalette() { return static_cast<BOOL>(Default()); }
void CWnd::OnPaletteChanged(HWND) { Default(); }
void CWnd::OnClose() { Default(); }
HBRUSH CWnd::OnCtlColor(HDC, HWND, UINT) { return reinterpret_cast<HBRUSH>(Default()); }
LRESULT CWnd::OnMessage(UINT, WPARAM, LPARAM) { return Default(); }

BOOL CWnd::OnDrawItem(UINT, DRAWITEMSTRUCT* item) {
  // For a menu, hwndItem holds a menu handle, which cannot be looked up among windows.
  if (!item || item->CtlType == ODT_MENU) return FALSE;
  CWnd* control = FromHandlePermanent(item->hwndItem);
  if (!control) return FALSE;
  control->DrawItem(item);
  return TRUE;
}

std::string CWnd::GetDlgItemText(int id) const {
  HWND control = ::GetDlgItem(m_hWnd, id);
  if (!control) return {};
  // One byte more than the length, for the zero that GetWindowTextA writes. The resize then cuts
  // the text to the count really copied: "9600" needs 5 bytes and ends as 4 characters.
  std::string text(static_cast<size_t>(::GetWindowTextLengthA(control)) + 1, '\0');
  text.resize(static_cast<size_t>(::GetWindowTextA(control, text.data(), static_cast<int>(text.size()))));
  return text;
}

std::string CWnd::GetWindowText() const {
  std::string text(static_cast<size_t>(::GetWindowTextLengthA(m_hWnd)) + 1, '\0');
  text.resize(static_cast<size_t>(::GetWindowTextA(m_hWnd, text.data(), static_cast<int>(text.size()))));
  return text;
}

RECT CWnd::GetChildRect(int id) const {
  // Stays all zero when the window has no such control.
  RECT rect{};
  if (HWND control = ::GetDlgItem(m_hWnd, id)) {
    ::GetWindowRect(control, &rect);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&rect), 2);
  }
  return rect;
}

void CWnd::CenterWindow() const {
  RECT self{}, area{};
  ::GetWindowRect(m_hWnd, &self);
  HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
  // A hidden or minimised owner gives no useful position, so the window is centred in the primary
  // monitor's work area.
  if (owner && ::IsWindowVisible(owner) && !::IsIconic(owner))
    ::GetWindowRect(owner, &area);
  else
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
  // A window 200 wide over an owner from 100 to 500 starts at 100 + (400 - 200) / 2 = 200. One
  // wider than the area starts to the left of it.
  const int w = self.right - self.left, h = self.bottom - self.top;
  ::SetWindowPos(m_hWnd, nullptr, area.left + (area.right - area.left - w) / 2,
                 area.top + (area.bottom - area.top - h) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWnd::WinHelp(DWORD_PTR data, UINT command) const {
  if (CWinApp* app = AfxGetApp()) app->WinHelp(data, command, m_hWnd);
}
