// CPreviewDlg: shows one full picture larger than the acquire window can,
// scaled to fit its frame or at actual size with scroll bars. It only
// displays; the picture belongs to the caller.
#pragma once
#include <string>

#include "farlow/window/PictureDialogTexts.h"
#include "framework/Dialog.h"

class CFullPicture;

class CPreviewDlg : public CDialog {
 public:
  explicit CPreviewDlg(CWnd* owner = nullptr);

  // The picture to show; call before DoModal. Not owned.
  virtual void SetPicture(CFullPicture* picture);
  virtual void InvalidateView(BOOL erase);
  // 0 Scaled-to-Fit, 1 Actual Size.
  virtual void SetViewMode(int mode);
  // Looks up the frame and the two scroll bars where not yet known: TRUE when
  // all three exist and a picture is set. IsReady tests the same without
  // looking anything up.
  virtual BOOL FindControls();
  virtual BOOL IsReady();
  // Scroll ranges, scroll bars and status line of the mode: 1, or 0 when
  // the dialog is not ready.
  virtual int ApplyViewMode(int actual);
  // Draws the picture into the view rectangle of dc.
  virtual void PaintView(HDC dc);

  BOOL OnInitDialog() override;
  BOOL OnCommand(UINT id, UINT code, HWND control) override;
  void OnVScroll(UINT code, UINT position, HWND scrollBar) override;
  void OnHScroll(UINT code, UINT position, HWND scrollBar) override;
  void OnPaint() override;
  BOOL OnQueryNewPalette() override;
  // WM_PRINTCLIENT draws the view as WM_PAINT does.
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

  int m_viewMode = 0;
  HWND m_frame = nullptr;      // controls of the dialog, looked up on first use
  HWND m_vScroll = nullptr;
  HWND m_hScroll = nullptr;
  CFullPicture* m_picture = nullptr;  // not owned
  ViewRect m_view;             // the frame inside its border, in client coordinates
  int m_hMax = 0, m_vMax = 0;  // scroll maxima of Actual Size
  int m_hOffset = 0, m_vOffset = 0;
  std::string m_hintActual;    // "Click Actual Size ..."
  std::string m_hintScroll;    // "Use the scroll bars ..."
  std::string m_hintFit;       // "Click Scaled-to-Fit ..."

 private:
  void Scroll(HWND bar, int code, int thumb, int& offset, int maximum, int page, int pictureExtent);
  ViewRect ComputeView() const;
};
