// CAcquireDlg: the acquire window the user sees while an application has the
// source enabled: one full picture or a grid of thumbnails in its picture
// frame, and every command on them (get, take, rotate, enhance, preview,
// information, transfer, preferences, camera functions, help, close).
#pragma once
#include <string>

#include "farlow/core/AcquireWindowBase.h"
#include "farlow/window/ThumbGrid.h"
#include "framework/BitmapButton.h"

class CThumbnailPicture;

class CAcquireDlg : public CAcquireWindowBase {
 public:
  // Creates the modeless window from template 102 with the given parent.
  explicit CAcquireDlg(CWnd* parent = nullptr);
  ~CAcquireDlg() override;

  // Status line and what the camera connection asks of the window.
  void SetStatus(UINT stringId) override;
  void SetStatusText(const std::string& text) override;
  BOOL HasDisplayedPictures() override;
  void ClearDisplay() override;
  void ShowThumbnails() override;
  void ShowSinglePicture(CFullPicture* picture) override;
  void RotateSelection(int quarterTurns) override;
  void RefreshPictureNumbers() override;
  virtual BOOL LoadLogoBitmap();
  virtual void GetLogoSize();
  virtual void FreeLogoBitmap();
  virtual void ShowAbout();
  virtual void PaintSinglePicture(HDC dc);
  virtual void UpdateControls(int rotateEnable);
  virtual void RefreshView(BOOL fit);
  virtual void InvalidatePane(BOOL erase);
  virtual void FitPictureFrame(int frameId, int captionId);
  // The thumbnail pane (ThumbnailPane.cpp).
  virtual CThumbnailPicture* GetFirstSelectedThumbnail();
  virtual void ClearPendingClick();
  virtual void SetPendingClick(int keyFlags, int index, CThumbnailPicture* picture);
  virtual void OnThumbnailRelease(int x, int y);
  virtual int ExtendSelection(HDC dc, int selected, const PendingClick& pending, int right, int bottom, int columns);
  virtual int SetAllSelected(int state);
  virtual void SetSelectedCount(int count);
  virtual void ShowScrollBarRange(int controlId, int range);
  virtual int16_t EnsureCameraReady();
  virtual void CloseWindow();

  BOOL OnInitDialog() override;
  void OnCancel() override;
  int OnCreate(CREATESTRUCTA* cs) override;
  void OnDestroy() override;
  void PostNcDestroy() override;
  BOOL OnCommand(UINT id, UINT code, HWND control) override;
  void OnSysCommand(UINT id, LPARAM lParam) override;
  void OnPaint() override;
  HCURSOR OnQueryDragIcon() override;
  BOOL OnQueryNewPalette() override;
  void OnLButtonDown(UINT flags, POINT point) override;
  void OnLButtonUp(UINT flags, POINT point) override;
  void OnRButtonDblClk(UINT flags, POINT point) override;
  void OnVScroll(UINT code, UINT position, HWND scrollBar) override;

  // Members besides the working picture, the pictures-removed flag and the
  // display mode kept by the base.
  std::string m_strSelectedFmt;  // "Pictures selected: %d"
  std::string m_strPictureFmt;   // "Picture: %s"
  ThumbGridLayout m_layout{};
  HBITMAP m_hLogo = nullptr;     // owned
  SIZE m_logoSize{320, 240};
  int m_bTransferBusy = 0;
  CBitmapButton m_buttons[11];
  PendingClick m_pending{};
  HICON m_hIcon = nullptr;

 protected:
  // Commands.
  virtual void OnGetPictures(int mode);
  virtual void OnRotate();
  virtual void OnEnhance();
  virtual void OnTransfer(UINT id);
  virtual void OnPreview();
  virtual void OnPictureInfo();
  virtual void OnPreferences();
  virtual void OnCameraFunctions();
};
