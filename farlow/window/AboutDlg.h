// CAboutDlg: the About box, with the acquire window's logo over the version.
#pragma once
#include "framework/Dialog.h"

class CAboutDlg : public CDialog {
 public:
  explicit CAboutDlg(CWnd* owner = nullptr);

  BOOL OnInitDialog() override;
  void OnPaint() override;
  // WM_PRINTCLIENT draws the logo as WM_PAINT does.
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Draws the logo over its placeholder, when there is a logo.
  virtual void PaintLogo(HDC dc);

  HBITMAP m_hLogo = nullptr;  // not owned: the acquire window's
  SIZE m_logoSize{320, 240};
};
