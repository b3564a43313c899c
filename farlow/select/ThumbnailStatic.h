// CThumbnailStatic: the thumbnail view of the picture selection dialogs. It
// owns a 24-bit bottom-up pixel buffer and draws it stretched over its whole
// client area; it draws nothing unless a filled buffer was handed to it.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "framework/Wnd.h"

class CThumbnailStatic : public CWnd {
 public:
  enum State : int32_t { kShown = 0, kNoPicture = 1, kCleared = 2 };

  CThumbnailStatic();
  ~CThumbnailStatic() override;

  // Frees the buffer and allocates width x height x 3 bytes for the next
  // picture; the view is cleared meanwhile. Null when the allocation fails.
  uint8_t* NewBuffer(int width, int height);
  // Frees the buffer and clears the view.
  void DropBuffer();
  uint8_t* Buffer() const { return m_pixels; }

  // Shows the buffer as a picture of this size (nothing without a buffer).
  void SetImage(int width, int height, int bitCount);
  // Sets the no-picture or cleared state and repaints; the buffer is kept.
  void SetState(State state);
  State GetState() const { return m_state; }
  const BITMAPINFOHEADER& Header() const { return m_header; }

  void OnPaint() override;
  BOOL OnEraseBkgnd(HDC dc) override { return TRUE; }  // painted whole in OnPaint

 private:
  uint8_t* m_pixels = nullptr;  // owned
  size_t m_size = 0;
  State m_state = kCleared;
  BITMAPINFOHEADER m_header{};
};
