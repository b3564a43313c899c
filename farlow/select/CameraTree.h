// The camera tree (camera, memories, albums), the source list of the entries
// under the tree item chosen, and the selected list of the Get Camera
// Pictures dialog. Items carry no data: their kind is their image.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "farlow/select/CameraContents.h"
#include "farlow/select/SelectionList.h"
#include "framework/CommonControls.h"

class CCameraListCtrl;

// Loads bitmaps first..last of the resource library into the list, one image each.
bool AddResourceBitmaps(const CImageList& images, UINT first, UINT last, bool masked);

class CCameraTreeCtrl : public CTreeCtrl {
 public:
  // The 16 x 16 images of the tree; FALSE only when the list cannot be made.
  // The tree shows `contents` under `labels`; both stay the dialog's.
  BOOL Initialise(const camera_select::CameraContents& contents, const camera_select::MemoryLabels& labels);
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

 private:
  void OnItemExpanding(HTREEITEM item, UINT newState);
  void OnSelectionChanged(HTREEITEM item);
  int ImageOf(HTREEITEM item) const;
  CImageList m_images;
  const camera_select::CameraContents* m_contents = nullptr;  // not owned; null until Initialise
  const camera_select::MemoryLabels* m_labels = nullptr;      // not owned
};

class CCameraListCtrl : public CSelectionList {
 public:
  CCameraListCtrl();
  // The list shows entries of `contents` under `labels`; both stay the dialog's.
  BOOL Initialise(const camera_select::CameraContents& contents, const camera_select::MemoryLabels& labels);
  // Memory -1 lists the two memories; see camera_select::ListEntries.
  void Fill(int memoryType, int album);
  // The entries as the list shows them.
  std::vector<camera_select::ListEntry> Entries() const;

 private:
  const camera_select::CameraContents* m_contents = nullptr;  // not owned; null until Initialise
  const camera_select::MemoryLabels* m_labels = nullptr;      // not owned
};

class CCameraPTLListCtrl : public CSelectionList {
 public:
  static constexpr int kPictureImage = 9;
  CCameraPTLListCtrl();
  BOOL Initialise();
  std::vector<std::string> Texts() const;
};
