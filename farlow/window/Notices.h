// The busy notices the camera connection shows while the camera works
// (Connecting, Taking a Picture, Updating), and the warning that displayed
// pictures will be discarded.
#pragma once
#include "framework/Dialog.h"

// A modeless notice without buttons. Construction creates the window at once;
// Close destroys it and deletes the object.
class CNoticeDlg : public CDialog {
 public:
  CNoticeDlg(UINT templateId, CWnd* parent);
  BOOL OnInitDialog() override;
  virtual void Close();
  // A new notice of the template, or null when its window cannot be made.
  static CNoticeDlg* Show(UINT templateId, CWnd* parent = nullptr);
};

class CConnectingDlg : public CNoticeDlg {
 public:
  explicit CConnectingDlg(CWnd* parent = nullptr);
};

class CTakingPictureDlg : public CNoticeDlg {
 public:
  explicit CTakingPictureDlg(CWnd* parent = nullptr);
};

class CUpdatingDlg : public CNoticeDlg {
 public:
  explicit CUpdatingDlg(CWnd* parent = nullptr);
};

// "Displayed pictures will be discarded.": Continue (IDOK) or Cancel.
class CDiscardWarningDlg : public CDialog {
 public:
  explicit CDiscardWarningDlg(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
};
