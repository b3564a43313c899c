// CBitmapButton: an owner-drawn push button that shows one bitmap per state:
// up, down (pressed), focused and disabled.
#pragma once
#include "framework/BitmapButtonNames.h"
#include "framework/Gdi.h"
#include "framework/Wnd.h"

class CBitmapButton : public CWnd {
 public:
  // Loads the bitmaps by name from the resource handle; the up bitmap is
  // required, the others optional.
  BOOL LoadBitmaps(const char* up, const char* down = nullptr, const char* focused = nullptr,
                   const char* disabled = nullptr);
  // Attaches to button id of the dialog, loads the bitmaps its caption names
  // (caption + "U", "D", "F", "X") and sizes the button to its up bitmap.
  BOOL AutoLoad(int id, CWnd* parent);
  void SizeToContent();

  void DrawItem(DRAWITEMSTRUCT* item) override;

  HBITMAP UpBitmap() const { return m_up; }
  HBITMAP DownBitmap() const { return m_down; }
  HBITMAP FocusedBitmap() const { return m_focused; }
  HBITMAP DisabledBitmap() const { return m_disabled; }

 private:
  CBitmap m_up, m_down, m_focused, m_disabled;
};
