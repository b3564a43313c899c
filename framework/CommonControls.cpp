// The out-of-line parts of the common-control objects: the calls that fill
// an item record.
#include "framework/CommonControls.h"

#include <vector>

std::string CComboBox::GetLBText(int index) const {
  LRESULT length = SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(index));
  if (length == CB_ERR || length < 0) return std::string();
  std::vector<char> text(static_cast<size_t>(length) + 1, '\0');
  SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  return std::string(text.data());
}

HTREEITEM CTreeCtrl::InsertItem(const std::string& text, int image, int selectedImage, HTREEITEM parent,
                                HTREEITEM after, LPARAM data, bool hasChildren) const {
  TVINSERTSTRUCTA insert{};
  insert.hParent = parent;
  insert.hInsertAfter = after;
  insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_CHILDREN;
  insert.item.pszText = const_cast<char*>(text.c_str());
  insert.item.iImage = image;
  insert.item.iSelectedImage = selectedImage;
  insert.item.lParam = data;
  insert.item.cChildren = hasChildren ? 1 : 0;
  return reinterpret_cast<HTREEITEM>(SendMessage(TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
}

BOOL CTreeCtrl::GetItemImage(HTREEITEM item, int& image, int& selectedImage) const {
  TVITEMA record{};
  record.mask = TVIF_HANDLE | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  record.hItem = item;
  if (!item || !SendMessage(TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&record))) return FALSE;
  image = record.iImage;
  selectedImage = record.iSelectedImage;
  return TRUE;
}

LPARAM CTreeCtrl::GetItemData(HTREEITEM item) const {
  TVITEMA record{};
  record.mask = TVIF_HANDLE | TVIF_PARAM;
  record.hItem = item;
  if (!item || !SendMessage(TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&record))) return 0;
  return record.lParam;
}

std::string CTreeCtrl::GetItemText(HTREEITEM item) const {
  char text[MAX_PATH + 1] = {};
  TVITEMA record{};
  record.mask = TVIF_HANDLE | TVIF_TEXT;
  record.hItem = item;
  record.pszText = text;
  record.cchTextMax = MAX_PATH;
  if (!item || !SendMessage(TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&record))) return std::string();
  return std::string(text);
}

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM item) const {
  TVITEMA record{};
  record.mask = TVIF_HANDLE | TVIF_CHILDREN;
  record.hItem = item;
  if (!item || !SendMessage(TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&record))) return FALSE;
  return record.cChildren != 0;
}

int CListCtrl::InsertItem(int index, const std::string& text, int image) const {
  LVITEMA item{};
  item.mask = LVIF_TEXT | LVIF_IMAGE;
  item.iItem = index;
  item.pszText = const_cast<char*>(text.c_str());
  item.iImage = image;
  return static_cast<int>(SendMessage(LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
}

std::string CListCtrl::GetItemText(int index) const {
  // LVM_GETITEMTEXT answers the length copied; grow until the text fits.
  for (size_t size = 128; size <= 32768; size *= 2) {
    std::vector<char> text(size, '\0');
    LVITEMA item{};
    item.iSubItem = 0;
    item.pszText = text.data();
    item.cchTextMax = static_cast<int>(size);
    LRESULT copied = SendMessage(LVM_GETITEMTEXTA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    if (copied < static_cast<LRESULT>(size) - 1) return std::string(text.data());
  }
  return std::string();
}

int CListCtrl::GetItemImage(int index) const {
  LVITEMA item{};
  item.mask = LVIF_IMAGE;
  item.iItem = index;
  if (!SendMessage(LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item))) return -1;
  return item.iImage;
}

BOOL CListCtrl::SetItemState(int index, UINT state, UINT mask) const {
  LVITEMA item{};
  item.stateMask = mask;
  item.state = state;
  return static_cast<BOOL>(SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)));
}

int CListCtrl::FindItemText(const std::string& text) const {
  int count = GetItemCount();
  for (int i = 0; i < count; ++i)
    if (GetItemText(i) == text) return i;
  return -1;
}
