// The Camera Functions window: a host dialog with the Erase Pictures, Help
// and Close buttons around an embedded sheet of the three camera pages.
#pragma once
#include <windows.h>

#include "farlow/camfn/CameraPages.h"
#include "framework/Dialog.h"
#include "framework/PropertySheet.h"

class CCmSheet : public CPropertySheet, public CCameraPagesHost {
 public:
  CCmSheet(CWnd* host, char* albumNames);

  // New album names reach the status page, which shows them in its list.
  int16_t RefreshAlbums(const char* names) override;
  // The status page reloads the connection's records.
  void RefreshStatus() override;
  virtual void AddControlParent();
  // Gives every tab the same width.
  virtual void LayoutTabs();

  int OnCreate(CREATESTRUCTA* cs) override;
  BOOL OnInitDialog() override;

  CCmLCD m_lcd;
  CCmOther m_other;
  CCmAlbum m_album;
};

class CCameraFunctionsDlg : public CDialog {
 public:
  // albumNames: the caller's 120-byte buffer of the camera's album names.
  explicit CCameraFunctionsDlg(char* albumNames, CWnd* parent = nullptr);
  ~CCameraFunctionsDlg() override;

  virtual BOOL CreateSheet();
  virtual void DestroySheet();
  virtual void LayoutSheet();
  virtual void OnErasePictures();

  BOOL OnInitDialog() override;
  BOOL OnCommand(UINT id, UINT code, HWND control) override;
  void OnDestroy() override;

  char* m_albumNames;         // not owned
  CCmSheet* m_sheet = nullptr;  // owned; null until created
};
