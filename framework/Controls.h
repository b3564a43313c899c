// Thin objects for common controls of dialogs: a static control and a
// progress bar. Attach them with SubclassDlgItem or DDX_Control.
#pragma once
#include <windows.h>

#include <commctrl.h>

#include "framework/Wnd.h"

class CStatic : public CWnd {
 public:
  // STM_SETIMAGE with a bitmap; returns the previous one (not owned here).
  HBITMAP SetBitmap(HBITMAP bitmap) const {
    return reinterpret_cast<HBITMAP>(SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
  }
};

class CProgressCtrl : public CWnd {
 public:
  void SetRange(int lower, int upper) const { SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(lower), upper); }
  int SetStep(int step) const { return static_cast<int>(SendMessage(PBM_SETSTEP, static_cast<WPARAM>(step))); }
  int SetPos(int position) const { return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(position))); }
  int GetPos() const { return static_cast<int>(SendMessage(PBM_GETPOS)); }
  int StepIt() const { return static_cast<int>(SendMessage(PBM_STEPIT)); }
};
