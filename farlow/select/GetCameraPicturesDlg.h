// CGetCameraPicturesDlg: the Get Camera Pictures dialog (template 150), in
// which the user builds the list of camera pictures to get, or, in its erase
// form, to erase. It reads the camera's contents when it is created and
// hands back the chosen pictures and where the user was.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "farlow/select/CameraContents.h"
#include "farlow/select/CameraTree.h"
#include "farlow/select/SelectionDlg.h"
#include "framework/CommonControls.h"

class CGetCameraPicturesDlg : public CSelectionDlg {
 public:
  static constexpr DWORD kHelpContext = 0x20096;
  static constexpr DWORD kHelpContextErase = 0x2009C;

  // The camera block and the 60-byte status are copied from the connection.
  CGetCameraPicturesDlg(CWnd* parent, const NrkCameraBlock& camera, const NrkStatus60& status60);

  // Reads the camera's contents; the driver's status, 0 on success.
  virtual int16_t FetchCameraContents();
  // Shows the thumbnail of a camera picture: 1 shown, 0 not.
  virtual int ShowCameraThumbnail(int memoryType, int album, int picture);
  // Empties the tree and opens it again at the current memory and album.
  virtual void RebuildTree();
  // Adds the source list's selected entries to the chosen pictures.
  void AddSelection() override;
  std::string GetPictureName(int memoryType, int album, int picture) const {
    return m_contents.PictureName(memoryType, album, picture);
  }

  const camera_select::CameraContents& Contents() const { return m_contents; }
  const camera_select::MemoryLabels& Labels() const { return m_labels; }
  // The tree's place, as the Add rules need it.
  camera_select::TreePosition TreePlace() const;

  // Set before DoModal, read after it answered IDOK.
  int m_model = camera_select::kModelTamber;
  int16_t m_erase = 0;
  int m_memoryType = 0;       // remembered memory type: in where to open, out where the user was
  int m_album = 0;            // remembered album
  std::vector<CameraPictureEntry> m_chosen;  // in the order added, parallel to m_selected

  // The controls the base does not hold.
  CCameraTreeCtrl m_tree;
  CCameraListCtrl m_source;
  CCameraPTLListCtrl m_selected;

  int OnCreate(CREATESTRUCTA* cs) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnPaint() override;
  void OnDestroy() override;

 protected:
  void ForgetChosen(int index) override;
  void ForgetAllChosen() override;
  void OnShowThumbnail() override;
  void OnSourceClick() override;
  void OnSourceDoubleClick() override;
  void OnSelectedClick() override;
  DWORD HelpContext() const override { return m_erase ? kHelpContextErase : kHelpContext; }

 private:
  void ShowSourceThumbnail(int index);
  void ShowSelectedThumbnail(int index);
  // Thumbnails follow the box as it stands, so that a box checked without a
  // click (BM_SETCHECK) counts too; m_showThumbnail is exchanged only on
  // opening and on OK.
  bool ThumbnailsOn() const { return m_showThumbnailBox.m_hWnd && m_showThumbnailBox.GetCheck() == BST_CHECKED; }
  static std::vector<int> SelectedIndices(const CListCtrl& list);

  camera_select::CameraContents m_contents;
  camera_select::MemoryLabels m_labels;
  HICON m_icon = nullptr;  // shared resource icon, not destroyed
  NrkCameraBlock m_camera;
  NrkStatus60 m_status60;
  std::string m_caption;
};
