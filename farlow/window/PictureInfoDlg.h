// CPictureInfoDlg: shows one picture's information record for reading: name,
// quality, flash, size, dimensions, moment of taking, aperture, exposure
// time and album.
#pragma once
#include "farlow/core/PictureInfo.h"
#include "farlow/window/PictureDialogTexts.h"
#include "framework/Dialog.h"

class CPictureInfoDlg : public CDialog {
 public:
  explicit CPictureInfoDlg(CWnd* owner = nullptr);

  // Copies what the dialog shows; call before DoModal.
  virtual void SetInfo(const PictureInfo& info);
  // Writes the nine value fields.
  virtual void FillFields();

  BOOL OnInitDialog() override;

  PictureInfoValues m_values;
};
