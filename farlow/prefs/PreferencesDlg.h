// CPreferencesDlg: the Preferences window the acquire window opens modally;
// it hosts the Preferences sheet and gives it OK, Cancel and Help.
#pragma once
#include <cstdint>

#include "framework/Dialog.h"

class CCameraConnection;
class CPrefSheet;

class CPreferencesDlg : public CDialog {
 public:
  CPreferencesDlg(CWnd* parent, CCameraConnection* connection);
  ~CPreferencesDlg() override;

  BOOL OnInitDialog() override;
  // OK commits every page; the dialog stays open when one fails.
  void OnOK() override;
  BOOL OnCommand(UINT id, UINT code, HWND control) override;
  void OnDestroy() override;

  CPrefSheet* m_sheet = nullptr;  // owned while the dialog runs
  int32_t m_displayChanged = 0;   // new colour values reached the camera: read after IDOK

 private:
  CCameraConnection* m_connection;  // not owned
};
