// The picture objects: thumbnail and full-picture bitmaps, and the display
// palette with its converters.
#include "farlow/core/Pictures.h"

#include <cstring>
#include <memory>
#include <new>

#include "farlow/core/AcquireHost.h"
#include "farlow/core/WaitCursor.h"
#include "farlow/core/imaging/Imaging.h"
#include "framework/Wnd.h"

namespace {

using Buffer = std::unique_ptr<uint8_t[]>;
Buffer NewBuffer(size_t n) { return Buffer(new (std::nothrow) uint8_t[n]()); }

CPictureOwner* Connection() {
  CAcquireHost* app = CAcquireHost::Current();
  return app ? app->PictureOwner() : nullptr;
}

// A bitmap header of 40 bytes, with room for a 256-entry colour table when the
// bitmap has 8 bits a pixel.
struct Header {
  explicit Header(bool eight) : bytes(NewBuffer(sizeof(BITMAPINFOHEADER) + (eight ? 256 * sizeof(RGBQUAD) : 0))) {}
  BITMAPINFO* get() const { return reinterpret_cast<BITMAPINFO*>(bytes.get()); }
  Buffer bytes;
};

void SetHeader(BITMAPINFO* h, int width, int height, int bits, DWORD imageSize) {
  h->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  h->bmiHeader.biWidth = width;
  h->bmiHeader.biHeight = height;  // positive: rows bottom-up
  h->bmiHeader.biPlanes = 1;
  h->bmiHeader.biBitCount = static_cast<WORD>(bits);
  h->bmiHeader.biCompression = BI_RGB;
  h->bmiHeader.biSizeImage = imageSize;
}

// Converts rows onto the display palette where the screen needs it, and
// gives the colour table the grey ramp where no conversion filled it. The
// pixels handed to CreateDIBitmap come back; null when a colour conversion
// failed (its 24-bit rows cannot stand for 8-bit ones).
const uint8_t* ConvertForScreen(BITMAPINFO* header, uint8_t* pixels, Buffer& converted, size_t size, int width,
                                int height, BOOL colour, CDisplayPalette* palette, BOOL paletteDisplay) {
  bool filled = false;
  const uint8_t* bits = pixels;
  if (paletteDisplay && palette) {
    if (colour) {
      converted = NewBuffer(size);
      if (!converted || !palette->DitherRgb(header, pixels, converted.get(), width, height)) return nullptr;
      bits = converted.get();
      filled = true;
    } else {
      filled = palette->DitherGrey(header, pixels, pixels, width, height) != FALSE;
    }
  }
  if (header->bmiHeader.biBitCount == 8 && !filled) imaging::FillGreyRamp(reinterpret_cast<uint8_t*>(header->bmiColors));
  return bits;
}

HBITMAP MakeBitmap(HDC dc, CDisplayPalette* palette, const BITMAPINFO* header, const uint8_t* bits) {
  CSelectPalette selected(dc, palette && palette->m_created ? palette->GetSafeHandle() : nullptr);
  selected.Realize();
  return CreateDIBitmap(dc, &header->bmiHeader, CBM_INIT, bits, header, DIB_RGB_COLORS);
}

}  // namespace

// ---- CDisplayPalette ------------------------------------------------------------

BOOL CDisplayPalette::CreateDisplayPalette(CWnd* window) {
  if (m_created) return TRUE;
  CClientDC dc(CWnd::SafeHwnd(window));
  if (!dc.GetSafeHdc() || !(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE)) return FALSE;
  Buffer bytes = NewBuffer(sizeof(LOGPALETTE) + imaging::kPaletteSize * sizeof(PALETTEENTRY));
  if (!bytes) return FALSE;
  auto* lp = reinterpret_cast<LOGPALETTE*>(bytes.get());
  lp->palVersion = 0x300;
  lp->palNumEntries = imaging::kPaletteSize;
  for (int i = 0; i < imaging::kPaletteSize; ++i) {
    const imaging::PaletteEntry e = imaging::DisplayPaletteEntry(i);
    lp->palPalEntry[i] = PALETTEENTRY{e.red, e.green, e.blue, PC_RESERVED};
  }
  m_created = CreatePalette(lp) ? 1 : 0;
  return m_created;
}

BOOL CDisplayPalette::FillColorTable(RGBQUAD* table) const {
  if (!table) return FALSE;
  imaging::FillColorTable(reinterpret_cast<uint8_t*>(table));
  return TRUE;
}

BOOL CDisplayPalette::DitherRgb(BITMAPINFO* header, const uint8_t* pixels, uint8_t* output, int width,
                                int height) const {
  if (!m_created || !header || !FillColorTable(header->bmiColors)) return FALSE;
  return imaging::DitherRgb(pixels, output, width, height);
}

BOOL CDisplayPalette::DitherGrey(BITMAPINFO* header, const uint8_t* pixels, uint8_t* output, int width,
                                 int height) const {
  if (!m_created || !header || !FillColorTable(header->bmiColors)) return FALSE;
  return imaging::DitherGrey(pixels, output, width, height);
}

// ---- CThumbnailPicture -------------------------------------------------------------

CThumbnailPicture::CThumbnailPicture() { Reset(); }

CThumbnailPicture::~CThumbnailPicture() {
  FreePixels();
  DeleteBitmap();
}

void CThumbnailPicture::Reset() {
  FreePixels();
  DeleteBitmap();
  m_selected = 0;
  std::memset(&m_info, 0, sizeof m_info);
  SetRectEmpty(&m_cell);
}

void CThumbnailPicture::FreePixels() {
  delete[] m_pixels;
  m_pixels = nullptr;
}

void CThumbnailPicture::DeleteBitmap() {
  if (m_bitmap) ::DeleteObject(m_bitmap);
  m_bitmap = nullptr;
  m_hasBitmap = 0;
}

void CThumbnailPicture::SetPictureInfo(const PictureInfo& info) { m_info = info; }

int CThumbnailPicture::BuildBitmap(HDC dc, BOOL colour, const PictureInfo& info, CDisplayPalette* palette,
                                   BOOL paletteDisplay, const uint8_t* pixels) {
  if (paletteDisplay && (!palette || !palette->m_created)) return 1;
  if (!dc || !pixels) return 1;
  const int width = info.thumbWidth, height = info.thumbHeight;
  if (width <= 0 || height <= 0) return 1;
  const bool turned = info.rotation == 1 || info.rotation == 3;
  const int bw = turned ? height : width, bh = turned ? width : height;
  const bool eight = paletteDisplay || !colour;
  const size_t size = size_t(width) * size_t(height) * (colour ? 3 : 1);
  Header header(eight);
  Buffer turnedPixels = NewBuffer(size);
  if (!header.bytes || !turnedPixels) return 1;
  SetHeader(header.get(), bw, bh, eight ? 8 : 24, static_cast<DWORD>(size));
  if (!imaging::RotateThumbnail(width, height, !colour, info.rotation, pixels, turnedPixels.get())) return 1;
  Buffer converted;
  const uint8_t* bits = ConvertForScreen(header.get(), turnedPixels.get(), converted, size_t(bw) * size_t(bh), bw,
                                         bh, colour, palette, paletteDisplay);
  if (!bits) return 1;
  DeleteBitmap();
  m_bitmap = MakeBitmap(dc, palette, header.get(), bits);
  m_hasBitmap = m_bitmap ? 1 : 0;
  return 0;
}

int CThumbnailPicture::Create(CWnd* window, BOOL colour, const PictureInfo& info, CDisplayPalette* palette,
                              BOOL paletteDisplay, const uint8_t* pixels) {
  if (!window || !window->m_hWnd) return 0;
  CClientDC dc(window->m_hWnd);
  DeleteBitmap();
  FreePixels();
  if (BuildBitmap(dc, colour, info, palette, paletteDisplay, pixels) || !m_hasBitmap) {
    DeleteBitmap();
    return 1;
  }
  const size_t size = size_t(info.thumbWidth) * size_t(info.thumbHeight) * (colour ? 3 : 1);
  m_pixels = new (std::nothrow) uint8_t[size];
  if (!m_pixels) {
    DeleteBitmap();
    return 1;
  }
  std::memcpy(m_pixels, pixels, size);
  m_info = info;
  m_hasBitmap = 1;
  return 0;
}

// ---- CFullPicture ---------------------------------------------------------------------

CFullPicture::CFullPicture() { Reset(); }

CFullPicture::~CFullPicture() { Clear(); }

void CFullPicture::Reset() {
  m_native = nullptr;
  m_width = m_height = 0;
  std::memset(&m_info, 0, sizeof m_info);
  m_hasBitmap = 0;
  m_bitmap = nullptr;
  m_sizeChanged = 0;
}

void CFullPicture::SetPictureInfo(const PictureInfo& info, int32_t width, int32_t height) {
  m_info = info;
  m_width = width;
  m_height = height;
}

void CFullPicture::FreeNative() {
  delete[] m_native;
  m_native = nullptr;
}

void CFullPicture::DeleteBitmap() {
  if (m_bitmap) ::DeleteObject(m_bitmap);
  m_bitmap = nullptr;
  m_hasBitmap = 0;
}

void CFullPicture::Clear() {
  FreeNative();
  DeleteBitmap();
}

void CFullPicture::CopyFrom(CWnd* window, const CFullPicture& other) {
  if (&other == this) return;
  Clear();
  Reset();
  if (other.m_native && other.m_info.nativeSize > 0) {
    m_native = new (std::nothrow) uint8_t[static_cast<size_t>(other.m_info.nativeSize)];
    if (m_native) std::memcpy(m_native, other.m_native, static_cast<size_t>(other.m_info.nativeSize));
  }
  // The information always travels with the data, so that the copy can be
  // decoded again even without a bitmap.
  SetPictureInfo(other.m_info, other.m_width, other.m_height);
  if (other.m_hasBitmap && other.m_bitmap && window && window->m_hWnd) {
    CClientDC dc(window->m_hWnd);
    m_bitmap = CopyBitmap(dc, other.m_bitmap);
  }
}

int16_t CFullPicture::SetNative(CWnd* window, BOOL colour, const PictureInfo* info, int32_t size,
                                const uint8_t* data, int32_t kind, CThumbnailPicture* source) {
  if (!window || !window->m_hWnd || !info || !data || size <= 0 || size != info->nativeSize) return NRK_ERR_PARAM;
  CClientDC dc(window->m_hWnd);
  const int16_t rc = Render(dc, colour, info, data, kind, source);
  FreeNative();
  m_native = new (std::nothrow) uint8_t[static_cast<size_t>(size)];
  if (m_hasBitmap && m_native) {
    std::memcpy(m_native, data, static_cast<size_t>(size));
    return 0;
  }
  Clear();
  // A picture that decoded but whose data cannot be kept is no success.
  return rc ? rc : NRK_ERR_NO_MEMORY;
}

int16_t CFullPicture::Render(HDC dc, BOOL colour, const PictureInfo* info, const uint8_t* data, int32_t kind,
                             CThumbnailPicture* source) {
  CPictureOwner* c = Connection();
  if (!dc || !data || !info || !c) return NRK_ERR_PARAM;
  if (info->width <= 0 || info->height <= 0) return NRK_ERR_PARAM;
  const size_t size = size_t(info->width) * size_t(info->height) * (colour ? 3 : 1);
  if (m_sizeChanged) {
    const bool turned = info->rotation == 1 || info->rotation == 3;
    m_width = turned ? info->height : info->width;
    m_height = turned ? info->width : info->height;
  }
  Buffer pixels = NewBuffer(size);
  if (!pixels) return NRK_ERR_NO_MEMORY;
  int16_t rc = c->SetPictureProcessing(colour, info->rotation, info->whiteBalanceMode, info->factors[0],
                                       info->factors[1], info->factors[2]);
  if (!rc) {
    NrkBuffer zpt{const_cast<uint8_t*>(data), info->nativeSize, {0, 0}};
    NrkBuffer output{pixels.get(), static_cast<int32_t>(size), {0, 0}};
    c->SetProgressText(info->pictureName, kind, source ? source : &c->m_currentThumbnail);
    rc = c->DecodeNative(&zpt, &output);
    if (!rc) {
      rc = BuildBitmap(dc, colour, *info, static_cast<int32_t>(size), pixels.get());
      if (!rc) m_sizeChanged = 0;
    }
    c->ReadImageProcessing();
  }
  // A camera picture's fetch opened the progress dialog; a failed decode
  // must not leave it up.
  if (rc && (kind & 1)) c->CloseFailedProgress();
  return rc;
}

int16_t CFullPicture::BuildBitmap(HDC dc, BOOL colour, const PictureInfo& info, int32_t size, uint8_t* pixels) {
  CWaitCursor wait;
  CPictureOwner* c = Connection();
  const BOOL paletteDisplay = c && c->m_paletteDisplay;
  CDisplayPalette* palette = c ? &c->m_palette : nullptr;
  const bool eight = !colour || paletteDisplay;
  const int bits = eight ? 8 : 24;
  const bool turned = info.rotation == 1 || info.rotation == 3;
  const int width = turned ? info.height : info.width;
  const int height = turned ? info.width : info.height;
  Header header(eight);
  if (!header.bytes) return NRK_ERR_PARAM;
  SetHeader(header.get(), width, height, bits, static_cast<DWORD>(((width * bits + 31) / 32) * 4 * height));
  Buffer converted;
  const uint8_t* rows = ConvertForScreen(header.get(), pixels, converted, static_cast<size_t>(size), width, height,
                                         colour, palette, paletteDisplay);
  if (!rows) return 0;  // nothing made; the caller finds no bitmap
  HBITMAP made = MakeBitmap(dc, palette, header.get(), rows);
  if (made) {
    DeleteBitmap();
    m_bitmap = made;
    m_hasBitmap = 1;
    SetPictureInfo(info, width, height);
  }
  return 0;
}

HBITMAP CFullPicture::CopyBitmap(HDC dc, HBITMAP bitmap) {
  if (!dc || !bitmap) return nullptr;
  CMemoryDC from(dc), to(dc);
  BITMAP bm{};
  if (!::GetObjectA(bitmap, sizeof bm, &bm)) return nullptr;
  HBITMAP copy = nullptr;
  {
    CSelectObject source(from, bitmap);
    copy = ::CreateCompatibleBitmap(from, bm.bmWidth, bm.bmHeight);
    if (copy) {
      CSelectObject target(to, copy);
      CPictureOwner* c = Connection();
      CSelectPalette palette(to, c ? c->DisplayPalette() : nullptr, CSelectPalette::kRealise);
      ::BitBlt(to, 0, 0, bm.bmWidth, bm.bmHeight, from, 0, 0, SRCCOPY);
    }
  }
  if (copy) {
    DeleteBitmap();
    m_bitmap = copy;
    m_hasBitmap = 1;
  }
  return copy;
}
