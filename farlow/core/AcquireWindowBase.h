// What the camera connection and the library's exports ask of the acquire
// window. The acquire window derives from it; tests use small stand-ins.
#pragma once
#include "farlow/core/Pictures.h"
#include "framework/Dialog.h"

class CAcquireWindowBase : public CDialog {
 public:
  using CDialog::CDialog;

  // Puts a string of the resource library on the status line.
  virtual void SetStatus(UINT stringId) = 0;
  virtual void SetStatusText(const std::string& text) = 0;
  // TRUE when the window shows a loaded picture or a list of several.
  virtual BOOL HasDisplayedPictures() = 0;
  virtual void ClearDisplay() = 0;
  virtual void ShowThumbnails() = 0;
  // Copies the picture into the window's working picture and shows it.
  virtual void ShowSinglePicture(CFullPicture* picture) = 0;
  // Finds the listed pictures again after the camera renumbered them.
  virtual void RefreshPictureNumbers() = 0;
  // Turns the selected pictures (or the working picture) by quarter turns.
  virtual void RotateSelection(int quarterTurns) {}
  // A code from the camera connection (NotifyWindow).
  virtual void OnConnectionNotify(int code) {}

  CFullPicture m_picture;         // the working picture of single-picture mode
  int m_bPicturesRemoved = 0;     // set when a listed picture was erased from the camera
  int m_displayMode = 0;          // 0 one picture, 1 thumbnails; kept with the connection's
};
