// CSelectionDlg: what the two picture selection dialogs (Get Camera Pictures
// and Get Disk Pictures) share. Both are made from templates with one set of
// control ids: a tree and a source list to browse, Add, Remove and Remove
// All, the selected list, the thumbnail view and its Show Thumbnail box. The
// base binds those controls, removes entries from the selected list, and
// routes the buttons and the lists' notifications to each dialog's own
// handlers; what the entries are, and how a thumbnail is found, is each
// dialog's own.
#pragma once
#include <windows.h>

#include "farlow/select/SelectionList.h"
#include "farlow/select/ThumbnailStatic.h"
#include "framework/CommonControls.h"
#include "framework/Dialog.h"

class CSelectionDlg : public CDialog {
 public:
  // Adds the source list's selected entries to the chosen pictures.
  virtual void AddSelection() = 0;

  bool m_showThumbnail = false;  // Show Thumbnail: set before DoModal, read after IDOK

  CButton m_ok, m_removeAll, m_remove, m_add, m_showThumbnailBox;
  CThumbnailStatic m_thumbnail;

  void DoDataExchange(CDataExchange& dx) override;
  BOOL OnCommand(UINT id, UINT code, HWND control) override;
  BOOL OnNotify(NMHDR* header, LRESULT* result) override;

 protected:
  // The tree and the two lists are members of the dialog, bound here.
  CSelectionDlg(UINT templateId, CWnd* parent, CTreeCtrl& tree, CSelectionList& source, CSelectionList& selected)
      : CDialog(templateId, parent), m_treeControl(tree), m_sourceList(source), m_selectedList(selected) {}

  // The dialog's records of the chosen pictures run parallel to the selected
  // list: Remove forgets the one at an index, Remove All every one.
  virtual void ForgetChosen(int index) = 0;
  virtual void ForgetAllChosen() = 0;
  // The Show Thumbnail box was clicked.
  virtual void OnShowThumbnail() = 0;
  virtual void OnSourceClick() = 0;
  virtual void OnSourceDoubleClick() = 0;
  virtual void OnSelectedClick() = 0;
  // The help topic of the Help button.
  virtual DWORD HelpContext() const = 0;

 private:
  void OnRemove();
  void OnRemoveAll();

  CTreeCtrl& m_treeControl;       // not owned: the dialog's
  CSelectionList& m_sourceList;   // not owned: the dialog's
  CSelectionList& m_selectedList; // not owned: the dialog's
};
