// Scoped wrappers of device contexts and GDI objects. Each frees only what it
// created; a selection restores what it replaced when it goes out of scope.
#pragma once
#include <windows.h>

#include <utility>

// A GDI object with one owner. Create* and Attach make it owned (deleted with
// the wrapper); Borrow holds a handle that someone else deletes.
template <class Handle>
class CGdiObject {
 public:
  CGdiObject() = default;
  CGdiObject(const CGdiObject&) = delete;
  CGdiObject& operator=(const CGdiObject&) = delete;
  ~CGdiObject() { DeleteObject(); }

  Handle GetSafeHandle() const { return m_handle; }
  operator Handle() const { return m_handle; }
  bool IsOwned() const { return m_owned; }

  void Attach(Handle handle) { Reset(handle, true); }
  void Borrow(Handle handle) { Reset(handle, false); }
  // Gives up the handle without deleting it; the caller owns it.
  Handle Detach() {
    Handle h = m_handle;
    m_handle = nullptr;
    m_owned = false;
    return h;
  }
  BOOL DeleteObject() {
    BOOL ok = FALSE;
    if (m_handle && m_owned) ok = ::DeleteObject(m_handle);
    m_handle = nullptr;
    m_owned = false;
    return ok;
  }

 protected:
  BOOL Own(Handle handle) {
    Reset(handle, true);
    return handle != nullptr;
  }

 private:
  void Reset(Handle handle, bool owned) {
    if (handle == m_handle) {
      m_owned = owned;
      return;
    }
    DeleteObject();
    m_handle = handle;
    m_owned = owned && handle;
  }
  Handle m_handle = nullptr;
  bool m_owned = false;
};

class CPen : public CGdiObject<HPEN> {
 public:
  BOOL CreatePen(int style, int width, COLORREF color) { return Own(::CreatePen(style, width, color)); }
};

class CBrush : public CGdiObject<HBRUSH> {
 public:
  BOOL CreateSolidBrush(COLORREF color) { return Own(::CreateSolidBrush(color)); }
};

class CFont : public CGdiObject<HFONT> {
 public:
  BOOL CreateFontIndirect(const LOGFONTA& font) { return Own(::CreateFontIndirectA(&font)); }
};

class CBitmap : public CGdiObject<HBITMAP> {
 public:
  // A bitmap resource of the framework's resource handle, by name or number.
  BOOL LoadBitmap(const char* name);
  BOOL LoadBitmap(UINT id) { return LoadBitmap(MAKEINTRESOURCEA(id)); }
  BOOL CreateCompatibleBitmap(HDC dc, int width, int height) {
    return Own(::CreateCompatibleBitmap(dc, width, height));
  }
  SIZE GetSize() const;
};

class CPalette : public CGdiObject<HPALETTE> {
 public:
  BOOL CreatePalette(const LOGPALETTE* palette) { return Own(::CreatePalette(palette)); }
};

// A device context; the derived classes say where it comes from.
class CDC {
 public:
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;
  virtual ~CDC() = default;
  HDC GetSafeHdc() const { return m_hDC; }
  operator HDC() const { return m_hDC; }

 protected:
  CDC() = default;
  HDC m_hDC = nullptr;
};

// GetDC / ReleaseDC of a window's client area.
class CClientDC : public CDC {
 public:
  explicit CClientDC(HWND hwnd) : m_hwnd(hwnd) { m_hDC = ::GetDC(hwnd); }
  ~CClientDC() override {
    if (m_hDC) ::ReleaseDC(m_hwnd, m_hDC);
  }

 private:
  HWND m_hwnd;
};

// GetWindowDC / ReleaseDC.
class CWindowDC : public CDC {
 public:
  explicit CWindowDC(HWND hwnd) : m_hwnd(hwnd) { m_hDC = ::GetWindowDC(hwnd); }
  ~CWindowDC() override {
    if (m_hDC) ::ReleaseDC(m_hwnd, m_hDC);
  }

 private:
  HWND m_hwnd;
};

// BeginPaint / EndPaint, for WM_PAINT handlers.
class CPaintDC : public CDC {
 public:
  explicit CPaintDC(HWND hwnd) : m_hwnd(hwnd) { m_hDC = ::BeginPaint(hwnd, &m_paint); }
  ~CPaintDC() override { ::EndPaint(m_hwnd, &m_paint); }
  const PAINTSTRUCT& Paint() const { return m_paint; }

 private:
  HWND m_hwnd;
  PAINTSTRUCT m_paint{};
};

// A memory device context compatible with another one (or the screen).
class CMemoryDC : public CDC {
 public:
  explicit CMemoryDC(HDC compatibleWith) { m_hDC = ::CreateCompatibleDC(compatibleWith); }
  ~CMemoryDC() override {
    if (m_hDC) ::DeleteDC(m_hDC);
  }
};

// Selects an object into a device context for the life of the scope.
class CSelectObject {
 public:
  CSelectObject(HDC dc, HGDIOBJ object) : m_dc(dc), m_previous(dc && object ? ::SelectObject(dc, object) : nullptr) {}
  CSelectObject(const CSelectObject&) = delete;
  CSelectObject& operator=(const CSelectObject&) = delete;
  ~CSelectObject() {
    if (m_previous && m_previous != HGDI_ERROR) ::SelectObject(m_dc, m_previous);
  }
  bool Selected() const { return m_previous && m_previous != HGDI_ERROR; }

 private:
  HDC m_dc;
  HGDIOBJ m_previous;
};

// Selects a palette into a device context for the life of the scope, and
// selects back the one it replaced; a null palette or DC selects nothing.
// Realised at once with kRealise, or later with Realize().
class CSelectPalette {
 public:
  static constexpr struct RealiseTag {} kRealise{};

  CSelectPalette(HDC dc, HPALETTE palette, BOOL background = FALSE)
      : m_dc(dc), m_background(background), m_previous(dc && palette ? ::SelectPalette(dc, palette, background) : nullptr) {}
  // Selects the palette as the foreground palette and realises it.
  CSelectPalette(HDC dc, HPALETTE palette, RealiseTag) : CSelectPalette(dc, palette, FALSE) { Realize(); }
  CSelectPalette(const CSelectPalette&) = delete;
  CSelectPalette& operator=(const CSelectPalette&) = delete;
  ~CSelectPalette() {
    if (m_previous) ::SelectPalette(m_dc, m_previous, m_background);
  }
  UINT Realize() const { return m_previous ? ::RealizePalette(m_dc) : 0; }
  bool Selected() const { return m_previous != nullptr; }

 private:
  HDC m_dc;
  BOOL m_background;
  HPALETTE m_previous;
};

// Sets the stretch mode for the life of the scope.
class CStretchMode {
 public:
  CStretchMode(HDC dc, int mode) : m_dc(dc), m_previous(::SetStretchBltMode(dc, mode)) {}
  CStretchMode(const CStretchMode&) = delete;
  CStretchMode& operator=(const CStretchMode&) = delete;
  ~CStretchMode() {
    if (m_previous) ::SetStretchBltMode(m_dc, m_previous);
  }

 private:
  HDC m_dc;
  int m_previous;
};
