// Thin objects for the common controls the dialogs use: image lists, tree
// views, list views, combo boxes, edits, buttons and spin buttons. Each is a
// CWnd attached with SubclassDlgItem or DDX_Control; the wrappers only name
// the control messages, they keep no state of their own (but CImageList).
#pragma once
#include <windows.h>

#include <commctrl.h>

#include <string>

#include "framework/Wnd.h"

// An image list: owned (created here, destroyed with the object) or
// borrowed (the system image list, never destroyed here).
class CImageList {
 public:
  CImageList() = default;
  ~CImageList() { DeleteImageList(); }
  CImageList(const CImageList&) = delete;
  CImageList& operator=(const CImageList&) = delete;

  BOOL Create(int cx, int cy, UINT flags, int initial, int grow) {
    DeleteImageList();
    m_handle = ImageList_Create(cx, cy, flags, initial, grow);
    m_owned = m_handle != nullptr;
    return m_handle != nullptr;
  }
  // Builds the list from a bitmap strip of the module, cx wide per image.
  BOOL Create(HINSTANCE module, UINT bitmapId, int cx, int grow, COLORREF mask) {
    DeleteImageList();
    m_handle = ImageList_LoadImageA(module, MAKEINTRESOURCEA(bitmapId), cx, grow, mask, IMAGE_BITMAP, 0);
    m_owned = m_handle != nullptr;
    return m_handle != nullptr;
  }
  // Makes an owned copy of another list (its images and mask).
  BOOL Duplicate(HIMAGELIST source) {
    DeleteImageList();
    m_handle = source ? ImageList_Duplicate(source) : nullptr;
    m_owned = m_handle != nullptr;
    return m_handle != nullptr;
  }
  // Uses a list owned elsewhere; the object never destroys it.
  void Borrow(HIMAGELIST list) {
    DeleteImageList();
    m_handle = list;
    m_owned = false;
  }
  void DeleteImageList() {
    if (m_handle && m_owned) ImageList_Destroy(m_handle);
    m_handle = nullptr;
    m_owned = false;
  }
  // Adds a bitmap (not taken: the caller still deletes it); -1 on failure.
  int Add(HBITMAP bitmap, HBITMAP mask = nullptr) const { return ImageList_Add(m_handle, bitmap, mask); }
  int AddMasked(HBITMAP bitmap, COLORREF mask) const { return ImageList_AddMasked(m_handle, bitmap, mask); }
  int GetImageCount() const { return ImageList_GetImageCount(m_handle); }
  HIMAGELIST GetSafeHandle() const { return m_handle; }
  bool IsOwned() const { return m_owned; }

 private:
  HIMAGELIST m_handle = nullptr;
  bool m_owned = false;
};

class CButton : public CWnd {
 public:
  int GetCheck() const { return static_cast<int>(SendMessage(BM_GETCHECK)); }
  void SetCheck(int check) const { SendMessage(BM_SETCHECK, static_cast<WPARAM>(check)); }
};

class CEdit : public CWnd {
 public:
  void LimitText(int chars) const { SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(chars)); }
  void SetSel(int start, int end) const { SendMessage(EM_SETSEL, static_cast<WPARAM>(start), end); }
};

class CComboBox : public CWnd {
 public:
  int AddString(const std::string& text) const {
    return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
  }
  void ResetContent() const { SendMessage(CB_RESETCONTENT); }
  int GetCount() const { return static_cast<int>(SendMessage(CB_GETCOUNT)); }
  int GetCurSel() const { return static_cast<int>(SendMessage(CB_GETCURSEL)); }
  int SetCurSel(int index) const { return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(index))); }
  std::string GetLBText(int index) const;
  // The index of the entry whose text is exactly this (case-insensitive), or CB_ERR.
  int FindStringExact(const std::string& text, int after = -1) const {
    return static_cast<int>(SendMessage(CB_FINDSTRINGEXACT, static_cast<WPARAM>(after), reinterpret_cast<LPARAM>(text.c_str())));
  }
};

class CSpinButtonCtrl : public CWnd {
 public:
  void SetRange(int lower, int upper) const { SendMessage(UDM_SETRANGE32, static_cast<WPARAM>(lower), upper); }
  void GetRange(int& lower, int& upper) const {
    SendMessage(UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower), reinterpret_cast<LPARAM>(&upper));
  }
};

class CTreeCtrl : public CWnd {
 public:
  HIMAGELIST SetImageList(HIMAGELIST list, int kind = TVSIL_NORMAL) const {
    return reinterpret_cast<HIMAGELIST>(SendMessage(TVM_SETIMAGELIST, static_cast<WPARAM>(kind), reinterpret_cast<LPARAM>(list)));
  }
  // Inserts an item with text, images, item data and the has-children flag.
  HTREEITEM InsertItem(const std::string& text, int image, int selectedImage, HTREEITEM parent,
                       HTREEITEM after = TVI_LAST, LPARAM data = 0, bool hasChildren = false) const;
  BOOL DeleteAllItems() const { return static_cast<BOOL>(SendMessage(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT))); }
  HTREEITEM GetNextItem(HTREEITEM item, UINT code) const {
    return reinterpret_cast<HTREEITEM>(SendMessage(TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
  }
  HTREEITEM GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
  HTREEITEM GetChildItem(HTREEITEM item) const { return GetNextItem(item, TVGN_CHILD); }
  HTREEITEM GetNextSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXT); }
  HTREEITEM GetPrevSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PREVIOUS); }
  HTREEITEM GetParentItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PARENT); }
  HTREEITEM GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
  BOOL SelectItem(HTREEITEM item) const {
    return static_cast<BOOL>(SendMessage(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item)));
  }
  BOOL Expand(HTREEITEM item, UINT code = TVE_EXPAND) const {
    return static_cast<BOOL>(SendMessage(TVM_EXPAND, code, reinterpret_cast<LPARAM>(item)));
  }
  // Image, selected image and data of an item; FALSE when it has none.
  BOOL GetItemImage(HTREEITEM item, int& image, int& selectedImage) const;
  LPARAM GetItemData(HTREEITEM item) const;
  std::string GetItemText(HTREEITEM item) const;
  UINT GetItemState(HTREEITEM item, UINT mask) const {
    return static_cast<UINT>(SendMessage(TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), mask));
  }
  BOOL ItemHasChildren(HTREEITEM item) const;
  UINT GetCount() const { return static_cast<UINT>(SendMessage(TVM_GETCOUNT)); }
};

class CListCtrl : public CWnd {
 public:
  HIMAGELIST SetImageList(HIMAGELIST list, int kind = LVSIL_SMALL) const {
    return reinterpret_cast<HIMAGELIST>(SendMessage(LVM_SETIMAGELIST, static_cast<WPARAM>(kind), reinterpret_cast<LPARAM>(list)));
  }
  int InsertItem(int index, const std::string& text, int image) const;
  BOOL DeleteItem(int index) const { return static_cast<BOOL>(SendMessage(LVM_DELETEITEM, static_cast<WPARAM>(index))); }
  BOOL DeleteAllItems() const { return static_cast<BOOL>(SendMessage(LVM_DELETEALLITEMS)); }
  int GetItemCount() const { return static_cast<int>(SendMessage(LVM_GETITEMCOUNT)); }
  int GetSelectedCount() const { return static_cast<int>(SendMessage(LVM_GETSELECTEDCOUNT)); }
  // The next item after `start` (-1: from the first) with these LVNI_ flags, or -1.
  int GetNextItem(int start, UINT flags) const {
    return static_cast<int>(SendMessage(LVM_GETNEXTITEM, static_cast<WPARAM>(start), static_cast<LPARAM>(flags)));
  }
  std::string GetItemText(int index) const;
  int GetItemImage(int index) const;
  UINT GetItemState(int index, UINT mask) const {
    return static_cast<UINT>(SendMessage(LVM_GETITEMSTATE, static_cast<WPARAM>(index), mask));
  }
  BOOL SetItemState(int index, UINT state, UINT mask) const;
  // The index of the item with exactly this text, or -1.
  int FindItemText(const std::string& text) const;
};
