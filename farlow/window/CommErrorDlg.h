// CCommErrorDlg: the Communication Error dialog (template 156), shown when
// the camera cannot be reached.
#pragma once
#include "framework/Dialog.h"

constexpr DWORD kHelpContextCommError = 131226;

class CCommErrorDlg : public CDialog {
 public:
  explicit CCommErrorDlg(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  BOOL OnCommand(UINT id, UINT code, HWND control) override;

 private:
  void OnHelp();
};
