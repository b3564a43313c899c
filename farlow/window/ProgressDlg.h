// CProgressDlg: the modeless progress window shown while the camera driver
// fetches, decodes, transfers or erases pictures. While it is up it keeps the
// acquire window disabled and pumps the thread's messages itself, since the
// driver call that reports progress blocks the message loop.
#pragma once
#include <string>

#include "framework/Controls.h"
#include "framework/Dialog.h"

class CProgressDlg : public CDialog {
 public:
  CProgressDlg();

  // Disables the owner's top-level window while the dialog is up.
  virtual BOOL CreateModeless(CWnd* owner);
  BOOL DestroyWindow() override;
  virtual void SetCaptionText(const std::string& text);
  virtual void SetMessageText(const std::string& text);
  // Shows the thumbnail of the picture being fetched in place of the message.
  virtual void ShowThumbnail();
  // Pumps messages, then moves the bar and the percentage.
  virtual void SetPos(int position);
  // Pumps messages; answers whether Cancel was pressed since the last call.
  virtual BOOL IsCanceled();

  BOOL OnInitDialog() override;
  void OnOK() override {}  // Enter does not close it
  void OnCancel() override { m_cancelRequested = 1; }
  void DoDataExchange(CDataExchange& dx) override;
  void OnPaint() override;
  void PostNcDestroy() override {}

  std::string m_captionText;
  CProgressCtrl m_bar;
  int m_lower = 0;
  int m_upper = 100;
  int m_step = 1;
  int m_thumbWidth = 0;
  int m_thumbHeight = 0;
  int m_showThumbnail = 0;
  int m_cancelRequested = 0;
  int m_ownerDisabled = 0;

 private:
  void PumpMessages();
  void UpdatePercent(int position);
  HWND m_owner = nullptr;  // the window this dialog disabled
};

// The percentage text of a bar position: "42%", "100%"; other multiples of
// 100 show as 0.
std::string ProgressPercentText(int position, int lower, int upper);
