// The camera tree (camera, memories, albums), the source list of the entries
// under the tree item chosen, and the selected list of the Get Camera
// Pictures dialog. Items carry no data: their kind is their image.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "farlow/select/CameraContents.h"
#include "framework/CommonControls.h"

class CGetCameraPicturesDlg;
class CCameraListCtrl;

// Loads bitmaps first..last of the resource library into the list, one image each.
bool AddResourceBitmaps(const CImageList& images, UINT first, UINT last, bool masked);

class CCameraTreeCtrl : public CTreeCtrl {
 public:
  // The 16 x 16 images of the tree; FALSE only when the list cannot be made.
  BOOL Initialise(CGetCameraPicturesDlg* parent);
  void FillRoot();
  // Level 0 the camera, 1 the two memories, 2 the albums of the camera
  // memory (count >= 0) or of the card (count < 0).
  void Fill(int level, int count, HTREEITEM parent);

  BOOL OnReflectedNotify(NMHDR* header, LRESULT* result) override;

  CCameraListCtrl* m_list = nullptr;  // not owned; set by the dialog
  HTREEITEM m_path[4] = {};           // camera, memory, album; the fourth stays empty
  int m_currentMemory = 0;
  int m_currentAlbum = 0;
  bool m_rebuilding = false;
  int m_model = camera_select::kModelTamber;
  CGetCameraPicturesDlg* m_dialog = nullptr;  // not owned

 private:
  void OnItemExpanding(HTREEITEM item, UINT newState);
  void OnSelectionChanged(HTREEITEM item);
  int ImageOf(HTREEITEM item) const;
  CImageList m_images;
};

// What both lists of the dialog do with the focus: on gaining it, the other
// list is told it lost it; losing it to the Show Thumbnail box keeps the
// focused look (the list's own handling, and its notification, are skipped).
class CSelectionListBase : public CListCtrl {
 public:
  explicit CSelectionListBase(int otherListId) : m_otherListId(otherListId) {}
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnDestroy() override;
  // The window that got the focus when the list last lost it.
  HWND FocusGoingTo() const { return m_focusTo; }

 protected:
  CImageList m_images;

 private:
  int m_otherListId;
  HWND m_focusTo = nullptr;
};

class CCameraListCtrl : public CSelectionListBase {
 public:
  CCameraListCtrl();
  BOOL Initialise(CGetCameraPicturesDlg* parent);
  // Memory -1 lists the two memories; see camera_select::ListEntries.
  void Fill(int memoryType, int album);
  // The entries as the list shows them.
  std::vector<camera_select::ListEntry> Entries() const;

  CGetCameraPicturesDlg* m_dialog = nullptr;  // not owned
};

class CCameraPTLListCtrl : public CSelectionListBase {
 public:
  static constexpr int kPictureImage = 9;
  CCameraPTLListCtrl();
  BOOL Initialise();
  std::vector<std::string> Texts() const;
};
