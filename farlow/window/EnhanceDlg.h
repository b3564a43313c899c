// CEnhanceDlg: chooses the white-balance correction the camera driver applies
// when a picture is decoded: five fixed modes or a custom one with red,
// green and blue factors. The acquire window presets the choice before
// DoModal, reads it back after IDOK and rebuilds the pictures itself.
#pragma once
#include <cstdint>

#include "framework/Dialog.h"

class CEnhanceDlg : public CDialog {
 public:
  explicit CEnhanceDlg(CWnd* owner);

  // Opens on the top-left corner of the owner's client area.
  virtual void PlaceAtOwner();
  // Stores the mode; the factor fields are enabled only for the custom mode.
  virtual void SetMode(int mode);

  BOOL OnInitDialog() override;
  BOOL OnCommand(UINT id, UINT code, HWND control) override;
  // Apply (IDOK): a custom choice ends the dialog only when all three
  // factors read between 1.0 and 8.0; otherwise the error is reported and
  // the first bad field gets the focus.
  void OnOK() override;

  static constexpr int16_t kCustomMode = 5;  // red, green and blue factors

  CWnd* m_owner;                            // not owned
  int16_t m_mode = 0;                       // white-balance mode 0-5
  double m_factors[3] = {1.0, 1.0, 1.0};    // red, green, blue, for mode 5
};
