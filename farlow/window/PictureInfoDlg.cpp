// The Picture Information dialog.
#include "farlow/window/PictureInfoDlg.h"

#include "framework/Module.h"
#include "hestrum/ResourceIds.h"

CPictureInfoDlg::CPictureInfoDlg(CWnd* owner) : CDialog(IDD_PICTURE_INFO, owner) {}

// Only fills m_values and touches no control, so it belongs before the dialog opens; OnInitDialog
// then shows the values.
void CPictureInfoDlg::SetInfo(const PictureInfo& info) { m_values = PictureInfoValuesOf(info); }

void CPictureInfoDlg::FillFields() {
  PictureInfoWords words;
  // Quality values 0 to 3 index these words, so the four strings need consecutive ids in that
  // order.
  for (int q = 0; q < 4; ++q) words.quality[q] = AfxLoadString(IDS_QUALITY_NONE + q);
  words.yes = AfxLoadString(IDS_YES);
  words.no = AfxLoadString(IDS_NO);
  words.none = AfxLoadString(IDS_NONE);
  PictureInfoTexts texts;
  FormatPictureInfo(m_values, words, texts);
  // Relies on the nine value controls having consecutive ids in the field order of
  // PictureInfoTexts.
  for (int i = 0; i < kPictureInfoFieldCount; ++i) ::SetDlgItemTextA(m_hWnd, IDC_INFO_NAME + i, texts.field[i]);
}

BOOL CPictureInfoDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  FillFields();
  return TRUE;
}
