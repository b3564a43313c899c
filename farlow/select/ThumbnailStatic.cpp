// The thumbnail view: a button-face background, and the picture stretched
// over it with DrawDib when one is shown.
#include "farlow/select/ThumbnailStatic.h"

#include <vfw.h>

#include <cstdlib>
#include <new>

// Holds one 24-bit picture buffer and paints it stretched over the control. NewBuffer hands the
// caller zeroed memory to fill, SetImage then describes it and switches to the shown state, and
// OnPaint draws the picture only in that state. NewBuffer goes through DropBuffer, which resets
// the state, so a new buffer stays undrawn until SetImage accepts its size.
CThumbnailStatic::CThumbnailStatic() {
  m_header.biSize = sizeof(BITMAPINFOHEADER);
  m_header.biPlanes = 1;
  m_header.biBitCount = 24;
  m_header.biCompression = BI_RGB;
}

CThumbnailStatic::~CThumbnailStatic() { std::free(m_pixels); }

uint8_t* CThumbnailStatic::NewBuffer(int width, int height) {
  DropBuffer();
  if (width <= 0 || height <= 0) return nullptr;
  m_size = static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
  m_pixels = static_cast<uint8_t*>(std::calloc(m_size, 1));
  if (!m_pixels) m_size = 0;
  return m_pixels;
}

void CThumbnailStatic::DropBuffer() {
  std::free(m_pixels);
  m_pixels = nullptr;
  m_size = 0;
  SetState(kCleared);
}

void CThumbnailStatic::SetImage(int width, int height, int bitCount) {
  if (!m_pixels) return;
  // The buffer holds width x height x 3 bytes with no row padding: a picture
  // that would need more than that is not drawn.
  const size_t stride = ((static_cast<size_t>(width) * static_cast<size_t>(bitCount) + 31) / 32) * 4;
  // A 5 x 4 buffer has 60 bytes, but rows padded to 16 bytes need 64, so that picture is refused;
  // 4 x 4 needs exactly its 48. A refusal leaves the header and state unchanged.
  if (width <= 0 || height <= 0 || bitCount != 24 || stride * static_cast<size_t>(height) > m_size) return;
  m_header = BITMAPINFOHEADER{};
  m_header.biSize = sizeof(BITMAPINFOHEADER);
  m_header.biWidth = width;
  m_header.biHeight = height;
  m_header.biPlanes = 1;
  m_header.biBitCount = static_cast<WORD>(bitCount);
  m_header.biCompression = BI_RGB;
  m_state = kShown;
  if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CThumbnailStatic::SetState(State state) {
  // The shown state needs a buffer; without one the request becomes kCleared.
  m_state = state == kShown && !m_pixels ? kCleared : state;
  if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CThumbnailStatic::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_BTNFACE));
  if (m_state == kShown && m_pixels) {
    HDRAWDIB dd = ::DrawDibOpen();
    if (dd) {
      ::DrawDibDraw(dd, dc, 0, 0, client.right - client.left, client.bottom - client.top, &m_header, m_pixels, 0, 0,
                    m_header.biWidth, m_header.biHeight, 0);
      ::DrawDibClose(dd);
    }
  }
  ::EndPaint(m_hWnd, &ps);
}
