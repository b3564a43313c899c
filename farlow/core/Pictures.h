// The picture objects the acquire window shows: a thumbnail of the picture
// list (CThumbnailPicture), a working picture at the transfer size that keeps
// its ZPT data and is decoded again whenever rotation, white balance or size
// change (CFullPicture), and the palette and converters for screens with at
// most 256 colours (CDisplayPalette).
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "farlow/core/PictureInfo.h"
#include "framework/Gdi.h"
#include "framework/Object.h"
#include "norrik/Norrik.h"

class CWnd;

// A fixed 212-colour palette (a 7 x 7 x 4 cube and 16 greys) and the two
// error-diffusion converters into it.
class CDisplayPalette : public CPalette {
 public:
  // Creates the palette once, when the window's screen is palette-based.
  BOOL CreateDisplayPalette(CWnd* window);
  BOOL FillColorTable(RGBQUAD* table) const;
  // 24-bit rows to 8-bit indices of the cube; fills the header's colour table.
  BOOL DitherRgb(BITMAPINFO* header, const uint8_t* pixels, uint8_t* output, int width, int height) const;
  // 8-bit grey rows to indices of the greys; output may be the same buffer.
  BOOL DitherGrey(BITMAPINFO* header, const uint8_t* pixels, uint8_t* output, int width, int height) const;
  int32_t m_created = 0;
};

class CThumbnailPicture : public CObject {
 public:
  CThumbnailPicture();
  ~CThumbnailPicture() override;

  virtual void Reset();
  virtual void FreePixels();
  virtual void DeleteBitmap();
  virtual void SetPictureInfo(const PictureInfo& info);
  // Builds the bitmap in the window's device context and keeps a copy of the
  // pixels and the information: 0, or 1 on failure. Without a window nothing
  // happens and the result is 0.
  virtual int Create(CWnd* window, BOOL colour, const PictureInfo& info, CDisplayPalette* palette,
                     BOOL paletteDisplay, const uint8_t* pixels);
  virtual int BuildBitmap(HDC dc, BOOL colour, const PictureInfo& info, CDisplayPalette* palette,
                          BOOL paletteDisplay, const uint8_t* pixels);

  uint8_t* m_pixels = nullptr;  // owned: width x height x 3, as received, unturned
  PictureInfo m_info{};
  int32_t m_selected = 0;
  int32_t m_hasBitmap = 0;
  HBITMAP m_bitmap = nullptr;   // owned: the turned thumbnail
  RECT m_cell{};                // where the thumbnail pane drew it
  int32_t m_spare = 0;
};

class CFullPicture : public CObject {
 public:
  CFullPicture();
  ~CFullPicture() override;

  virtual void Reset();
  virtual void SetPictureInfo(const PictureInfo& info, int32_t width, int32_t height);
  virtual void CopyFrom(CWnd* window, const CFullPicture& other);
  virtual void FreeNative();
  virtual void DeleteBitmap();
  virtual void Clear();
  // Decodes data and, on success, keeps a copy of it: a status.
  virtual int16_t SetNative(CWnd* window, BOOL colour, const PictureInfo* info, int32_t size, const uint8_t* data,
                            int32_t kind, CThumbnailPicture* source);
  virtual int16_t Render(HDC dc, BOOL colour, const PictureInfo* info, const uint8_t* data, int32_t kind,
                         CThumbnailPicture* source);
  virtual int16_t BuildBitmap(HDC dc, BOOL colour, const PictureInfo& info, int32_t size, uint8_t* pixels);
  virtual HBITMAP CopyBitmap(HDC dc, HBITMAP bitmap);

  bool Loaded() const { return m_hasBitmap != 0; }

  uint8_t* m_native = nullptr;  // owned: a copy of the ZPT data
  int32_t m_width = 0;          // size of the bitmap
  int32_t m_height = 0;
  PictureInfo m_info{};
  int32_t m_hasBitmap = 0;
  HBITMAP m_bitmap = nullptr;   // owned
  int32_t m_sizeChanged = 0;    // the transfer size changed: the next Render takes the new size
};

// What the pictures ask of the camera connection that owns them: the decoding
// of ZPT data with a picture's processing, and the display palette. The
// connection derives from it; the pictures reach it through the application
// object (CAcquireHost::PictureOwner) and know nothing else of it.
class CPictureOwner {
 public:
  virtual ~CPictureOwner() = default;
  virtual int16_t SetPictureProcessing(int32_t colour, int32_t rotation, int32_t mode, double red, double green,
                                       double blue) = 0;
  virtual int16_t ReadImageProcessing() = 0;
  virtual void SetProgressText(const std::string& text, int32_t kind, CThumbnailPicture* source) = 0;
  virtual int16_t DecodeNative(NrkBuffer* native, NrkBuffer* output) = 0;
  // The palette pictures are drawn with, or null on a display without one.
  virtual HPALETTE DisplayPalette() const = 0;
  // A failed decode of a camera picture takes the progress window down.
  virtual void CloseFailedProgress() = 0;

  int32_t m_paletteDisplay = 0;  // the screen has a palette: pictures are dithered into m_palette
  CDisplayPalette m_palette;
  CThumbnailPicture m_currentThumbnail;  // the thumbnail of the picture being fetched
};
