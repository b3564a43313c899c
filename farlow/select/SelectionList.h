// CSelectionList: a list of a picture selection dialog (Get Camera Pictures,
// Get Disk Pictures). The dialog's source list and its selected list are
// partners that hand the focused look to each other: on gaining the focus a
// list tells its partner that it lost it, and it keeps its own focused look
// while the focus is on the Show Thumbnail box, so that the thumbnail shown
// stays tied to the item that shows as focused.
#pragma once
#include <windows.h>

#include "framework/CommonControls.h"

class CSelectionList : public CListCtrl {
 public:
  explicit CSelectionList(int partnerId) : m_partnerId(partnerId) {}

  // Where the focus went when the list last lost it.
  HWND FocusGoneTo() const { return m_focusGoneTo; }
  // The focused item, or -1.
  int FocusedItem() const { return GetNextItem(-1, LVNI_FOCUSED); }
  // Shows an image list owned elsewhere as the small images: the list is
  // told it shares it, so that it never destroys it. FALSE for no list.
  BOOL ShareImageList(HIMAGELIST list) const;

  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnDestroy() override;

 protected:
  // An image list of the list's own (set with SetImageList by the subclass);
  // it is taken back from the list before the window goes, so that only
  // this object destroys it.
  CImageList m_images;

 private:
  int m_partnerId;
  HWND m_focusGoneTo = nullptr;
};
