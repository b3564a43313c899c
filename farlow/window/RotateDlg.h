// CRotateDlg: turns the acquire window's picture, or every selected
// thumbnail, by quarter turns each time the user presses Apply. The acquire
// window turns the pictures back itself when the dialog ends without OK.
#pragma once
#include <cstdint>

#include "framework/Dialog.h"

class CAcquireWindowBase;

class CRotateDlg : public CDialog {
 public:
  explicit CRotateDlg(CAcquireWindowBase* owner);

  // Opens on the top-left corner of the owner's client area.
  virtual void PlaceAtOwner();

  BOOL OnInitDialog() override;
  BOOL OnCommand(UINT id, UINT code, HWND control) override;
  // Apply: turns the pictures by the chosen radio button at once.
  virtual void OnApply();

  CAcquireWindowBase* m_owner;  // not owned
  int16_t m_lastApplied = 1;    // quarter turns: 1 left, 2 half turn, 3 right
};
