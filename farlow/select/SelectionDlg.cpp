// The controls, Remove, Remove All and the routing that both picture
// selection dialogs share.
#include "farlow/select/SelectionDlg.h"

#include <vector>

#include "hestrum/ResourceIds.h"

void CSelectionDlg::DoDataExchange(CDataExchange& dx) {
  DDX_Control(dx, IDOK, m_ok);
  DDX_Control(dx, IDC_SEL_TREE, m_treeControl);
  DDX_Control(dx, IDC_SEL_SOURCE, m_sourceList);
  DDX_Control(dx, IDC_SEL_SELECTED, m_selectedList);
  DDX_Control(dx, IDC_SEL_REMOVE_ALL, m_removeAll);
  DDX_Control(dx, IDC_SEL_REMOVE, m_remove);
  DDX_Control(dx, IDC_SEL_ADD, m_add);
  DDX_Control(dx, IDC_SEL_THUMB, m_thumbnail);
  DDX_Control(dx, IDC_SEL_SHOW_THUMB, m_showThumbnailBox);
  if (dx.saveAndValidate)
    m_showThumbnail = m_showThumbnailBox.GetCheck() == BST_CHECKED;
  else
    m_showThumbnailBox.SetCheck(m_showThumbnail ? BST_CHECKED : BST_UNCHECKED);
}

void CSelectionDlg::OnRemove() {
  std::vector<int> indices;
  for (int i = m_selectedList.GetNextItem(-1, LVNI_SELECTED); i >= 0; i = m_selectedList.GetNextItem(i, LVNI_SELECTED))
    indices.push_back(i);
  // From the last one down, so that the list and the records stay parallel.
  for (auto i = indices.rbegin(); i != indices.rend(); ++i) {
    m_selectedList.DeleteItem(*i);
    ForgetChosen(*i);
  }
  m_thumbnail.SetState(CThumbnailStatic::kCleared);
  m_remove.EnableWindow(FALSE);
}

void CSelectionDlg::OnRemoveAll() {
  ForgetAllChosen();
  m_selectedList.DeleteAllItems();
  m_thumbnail.SetState(CThumbnailStatic::kCleared);
  m_removeAll.EnableWindow(FALSE);
}

BOOL CSelectionDlg::OnCommand(UINT id, UINT code, HWND control) {
  if (code == BN_CLICKED) {
    switch (id) {
      case IDC_SEL_ADD: AddSelection(); return TRUE;
      case IDC_SEL_REMOVE: OnRemove(); return TRUE;
      case IDC_SEL_REMOVE_ALL: OnRemoveAll(); return TRUE;
      case IDC_SEL_SHOW_THUMB: OnShowThumbnail(); return TRUE;
      case IDC_SEL_HELP: WinHelp(HelpContext(), HELP_CONTEXT); return TRUE;
      default: break;
    }
  }
  return CDialog::OnCommand(id, code, control);
}

BOOL CSelectionDlg::OnNotify(NMHDR* header, LRESULT* result) {
  // Add is on while the source list has a focused entry, Remove while the
  // selected list has one; each goes off when its list loses the focus to
  // anything but the button itself.
  if (header->idFrom == IDC_SEL_SOURCE) {
    switch (header->code) {
      case NM_CLICK: OnSourceClick(); break;
      case NM_DBLCLK: OnSourceDoubleClick(); break;
      case NM_KILLFOCUS:
        if (m_sourceList.FocusGoneTo() != m_add.m_hWnd) m_add.EnableWindow(FALSE);
        break;
      case LVN_KEYDOWN: {
        const WORD key = reinterpret_cast<NMLVKEYDOWN*>(header)->wVKey;
        if ((key == VK_UP || key == VK_DOWN) && m_sourceList.FocusedItem() >= 0) m_add.EnableWindow(TRUE);
        break;
      }
      default: return CDialog::OnNotify(header, result);
    }
    *result = 0;
    return TRUE;
  }
  if (header->idFrom == IDC_SEL_SELECTED) {
    switch (header->code) {
      case NM_CLICK: OnSelectedClick(); break;
      case NM_KILLFOCUS:
        if (m_selectedList.FocusGoneTo() != m_remove.m_hWnd) m_remove.EnableWindow(FALSE);
        break;
      default: return CDialog::OnNotify(header, result);
    }
    *result = 0;
    return TRUE;
  }
  // Anything else goes on to the dialog manager (the tree handles its own).
  return CDialog::OnNotify(header, result);
}
