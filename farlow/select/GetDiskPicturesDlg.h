// CGetDiskPicturesDlg: the Get Disk Pictures dialog. The user browses the
// shell's folders in the tree, sees a folder's sub-folders and ZPT files in
// the source list, and adds files (one by one, or all the files of a
// folder) to the list of pictures to get. The caller sets the file filter,
// the folder to open on and the two options, and after OK reads back the
// chosen paths in order, the folder the user ended in and the options.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "farlow/select/FinderControls.h"
#include "farlow/select/SelectionDlg.h"
#include "norrik/Norrik.h"

class CGetDiskPicturesDlg : public CSelectionDlg {
 public:
  // `camera` is copied; it only serves to decode thumbnails (no camera needed).
  CGetDiskPicturesDlg(CWnd* parent, const NrkCameraBlock* camera);
  ~CGetDiskPicturesDlg() override;

  // The shell needs COM on this thread while the dialog runs.
  INT_PTR DoModal() override;

  // Chosen full paths and, parallel to them, the folder through which each
  // was added ("" for a file added by itself).
  std::vector<std::string> m_paths;
  std::vector<std::string> m_folderLabels;
  bool m_showExtensions = true;  // the entries showed extensions (in and out)

  // The controls the base does not hold.
  CPTLListCtrl m_selected;
  CFinderListCtrl m_source;  // its m_filter is set by the caller
  CFinderTreeCtrl m_tree;    // its m_target is set by the caller; m_currentFolder read back

  // The small system icon index of a path, and its shell attributes.
  virtual int GetIconIndex(const std::string& path);
  virtual DWORD GetPathAttributes(const std::string& path);
  // Appends the path and its folder label unless the path (in upper case)
  // is already chosen; TRUE when appended.
  virtual BOOL AddUniquePath(const std::string& path, const std::string& folderLabel);
  // Adds one file found in a folder at `index` of the selected list.
  virtual BOOL AddFolderFile(int index, const std::string& folderPath, const std::string& folderName,
                             const std::string& fileName);
  // Shows the thumbnail of a ZPT file: a full path, or a name in the tree's
  // current folder. 1 when shown.
  virtual int ShowFileThumbnail(const std::string& name, BOOL fullPath);
  // 1 and the full path of a file for an entry text, 0 and a folder path.
  virtual int ResolveEntry(std::string& path, const std::string& entry);
  // 1 when the path names a readable file of more than 10240 bytes.
  virtual int IsPictureFile(const std::string& path);
  // 1 when the path with the filter's extension is a picture file; `found` is that path.
  virtual int ResolveWithExtension(const std::string& path, std::string& found, const std::string& entry);
  // Adds the source list's selected entries.
  void AddSelection() override;

  BOOL OnInitDialog() override;
  // The tree's clicks, besides what the base routes.
  BOOL OnNotify(NMHDR* header, LRESULT* result) override;

 protected:
  void ForgetChosen(int index) override;
  void ForgetAllChosen() override;
  void OnShowThumbnail() override;
  void OnSourceClick() override;
  void OnSourceDoubleClick() override;
  void OnSelectedClick() override;
  DWORD HelpContext() const override;

 private:
  void AddFolder(const std::string& folderPath, const std::string& folderName);

  HICON m_bigIcon = nullptr, m_smallIcon = nullptr;  // shared, never destroyed here
  NrkCameraBlock m_camera{};
};
