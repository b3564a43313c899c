// The Get Disk Pictures dialog.
#include "farlow/select/GetDiskPicturesDlg.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "farlow/core/DriverApi.h"
#include "farlow/core/WaitCursor.h"
#include "farlow/select/FinderRules.h"
#include "farlow/select/Pidl.h"
#include "framework/Module.h"
#include "hestrum/ResourceIds.h"

namespace {

constexpr DWORD kHelpContextDiskDialog = 0x20099;

HANDLE OpenForReading(const std::string& path) {
  return ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY, nullptr);
}

}  // namespace

CGetDiskPicturesDlg::CGetDiskPicturesDlg(CWnd* parent, const NrkCameraBlock* camera)
    : CSelectionDlg(IDD_GET_DISK_PICTURES, parent, m_tree, m_source, m_selected) {
  if (camera) m_camera = *camera;
}

CGetDiskPicturesDlg::~CGetDiskPicturesDlg() = default;

INT_PTR CGetDiskPicturesDlg::DoModal() {
  const shellids::ShellApi& shell = shellids::Shell();
  if (!shell.complete) return -1;
  const HRESULT com = shell.CoInitialize(nullptr);
  const INT_PTR result = CDialog::DoModal();
  if (SUCCEEDED(com)) shell.CoUninitialize();
  return result;
}

BOOL CGetDiskPicturesDlg::OnInitDialog() {
  CWaitCursor wait;
  CDialog::OnInitDialog();
  m_bigIcon = static_cast<HICON>(::LoadImageA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDI_MAIN), IMAGE_ICON, 0, 0,
                                              LR_DEFAULTSIZE | LR_SHARED));
  m_smallIcon = static_cast<HICON>(::LoadImageA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDI_MAIN), IMAGE_ICON,
                                                ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON),
                                                LR_SHARED));
  if (m_bigIcon) SetIcon(m_bigIcon, TRUE);
  if (m_smallIcon) SetIcon(m_smallIcon, FALSE);
  m_tree.m_fileList = &m_source;
  if (!m_tree.InitImageList() || !m_tree.FillRoot() || !m_source.ShareImageList(SystemSmallImageList()) ||
      !m_selected.ShareImageList(SystemSmallImageList()))
    return TRUE;
  m_tree.OpenOnPath();
  return TRUE;
}

// ---- The virtual operations ---------------------------------------------------------

int CGetDiskPicturesDlg::GetIconIndex(const std::string& path) {
  SHFILEINFOA info{};
  if (!shellids::FileInfo(path.c_str(), 0, &info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON)) return -1;
  return info.iIcon;
}

DWORD CGetDiskPicturesDlg::GetPathAttributes(const std::string& path) {
  SHFILEINFOA info{};
  if (!shellids::FileInfo(path.c_str(), 0, &info, SHGFI_ATTRIBUTES)) return 0;
  return info.dwAttributes;
}

BOOL CGetDiskPicturesDlg::AddUniquePath(const std::string& path, const std::string& folderLabel) {
  if (finder::ContainsPath(m_paths, path)) return FALSE;
  m_paths.push_back(path);
  m_folderLabels.push_back(folderLabel);
  return TRUE;
}

BOOL CGetDiskPicturesDlg::AddFolderFile(int index, const std::string& folderPath, const std::string& folderName,
                                        const std::string& fileName) {
  const std::string path = finder::JoinPath(folderPath, fileName);
  // The title as the shell shows files: with or without the extension.
  char title[finder::kMaxPathChars] = {};
  std::string shown = fileName;
  const shellids::ShellApi& shell = shellids::Shell();
  if (shell.GetFileTitle && shell.GetFileTitle(path.c_str(), title, sizeof title) == 0)
    shown.assign(title, strnlen(title, sizeof title));
  if (!AddUniquePath(path, folderName)) return FALSE;
  m_selected.InsertItem(index, folderName + "\\" + shown, GetIconIndex(path));
  return TRUE;
}

int CGetDiskPicturesDlg::IsPictureFile(const std::string& path) {
  HANDLE file = OpenForReading(path);
  if (file == INVALID_HANDLE_VALUE) return 0;
  LARGE_INTEGER size{};
  const bool big = ::GetFileSizeEx(file, &size) && static_cast<unsigned long long>(size.QuadPart) >= finder::kMinPictureBytes;
  ::CloseHandle(file);
  return big ? 1 : 0;
}

int CGetDiskPicturesDlg::ResolveWithExtension(const std::string& path, std::string& found, const std::string&) {
  const std::string with = finder::WithFilterExtension(path, m_source.m_filter);
  if (!IsPictureFile(with)) return 0;
  found = with;
  return 1;
}

int CGetDiskPicturesDlg::ResolveEntry(std::string& path, const std::string& entry) {
  finder::ResolveContext context;
  context.currentFolder = m_tree.m_currentFolder;
  context.names = m_tree.Names();
  context.isPictureFile = [this](const std::string& p) { return IsPictureFile(p) != 0; };
  context.resolveWithExtension = [this, &entry](const std::string& p, std::string& found) {
    return ResolveWithExtension(p, found, entry) != 0;
  };
  context.driveDisplayName = [](char letter) {
    const char root[] = {letter, ':', '\\', '\0'};
    SHFILEINFOA info{};
    if (!shellids::FileInfo(root, 0, &info, SHGFI_DISPLAYNAME)) return std::string();
    return std::string(info.szDisplayName, strnlen(info.szDisplayName, sizeof info.szDisplayName));
  };
  const finder::Resolved r = finder::ResolveEntry(context, entry);
  path = r.path;
  return r.isFile ? 1 : 0;
}

int CGetDiskPicturesDlg::ShowFileThumbnail(const std::string& name, BOOL fullPath) {
  std::string path = name;
  if (!fullPath) {
    const std::string& folder = m_tree.m_currentFolder.empty() ? m_tree.Names().desktopDirectory : m_tree.m_currentFolder;
    path = finder::JoinPath(folder, name);
  }
  HANDLE file = OpenForReading(path);
  if (file == INVALID_HANDLE_VALUE) return 0;
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file, &size) || size.QuadPart <= 0 || size.QuadPart > 0x7fffffff) {
    ::CloseHandle(file);
    return 0;
  }
  const DWORD bytes = static_cast<DWORD>(size.QuadPart);
  auto* data = static_cast<uint8_t*>(std::malloc(bytes));
  DWORD read = 0;
  const bool whole = data && ::ReadFile(file, data, bytes, &read, nullptr) && read == bytes;
  ::CloseHandle(file);
  if (!whole) {
    std::free(data);
    return 0;
  }
  NrkBuffer native{data, static_cast<int32_t>(bytes), {0, 0}};
  ThumbnailInfo info{};
  if (Nrk().GetNativePictInfo(&m_camera, &native, 0, &info, nullptr) != 0) {
    std::free(data);
    return 0;
  }
  const int width = info.thumbWidth, height = info.thumbHeight;
  uint8_t* pixels = m_thumbnail.NewBuffer(width, height);
  int shown = 0;
  if (pixels) {
    info = ThumbnailInfo{};
    info.thumbnail = pixels;
    if (Nrk().GetNativePictInfo(&m_camera, &native, 1, &info, nullptr) == 0) {
      m_thumbnail.SetImage(width, height, 24);
      shown = m_thumbnail.GetState() == CThumbnailStatic::kShown ? 1 : 0;
    }
    if (!shown) m_thumbnail.DropBuffer();
  }
  std::free(data);
  return shown;
}

void CGetDiskPicturesDlg::AddFolder(const std::string& folderPath, const std::string& folderName) {
  WIN32_FIND_DATAA found{};
  const std::string pattern = finder::JoinPath(folderPath, m_source.m_filter);
  HANDLE search = ::FindFirstFileA(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  const std::string upperFilter = finder::Upper(m_source.m_filter);
  do {
    const std::string name(found.cFileName, strnlen(found.cFileName, sizeof found.cFileName));
    if (finder::MatchesFilter(upperFilter, name) && finder::HasFileAttributesOfPicture(found.dwFileAttributes))
      AddFolderFile(m_selected.GetItemCount(), folderPath, folderName, name);
  } while (::FindNextFileA(search, &found));
  ::FindClose(search);
}

void CGetDiskPicturesDlg::AddSelection() {
  m_showExtensions = false;
  for (int i = m_source.GetNextItem(-1, LVNI_SELECTED); i != -1; i = m_source.GetNextItem(i, LVNI_SELECTED)) {
    const std::string text = m_source.GetItemText(i);
    if (finder::ShowsExtension(text)) m_showExtensions = true;
    std::string path;
    if (ResolveEntry(path, text)) {
      path = finder::WithFilterExtension(path, m_source.m_filter);
      if (m_selected.FindItemText(text) != -1) continue;
      if (!AddUniquePath(path, std::string())) continue;
      m_selected.InsertItem(m_selected.GetItemCount(), finder::SelectedListText(text, m_showExtensions),
                            GetIconIndex(path));
    } else {
      AddFolder(path, text);
    }
  }
  m_removeAll.EnableWindow(TRUE);
  m_add.EnableWindow(FALSE);
}

// ---- Commands and notifications ---------------------------------------------------

void CGetDiskPicturesDlg::ForgetChosen(int index) {
  if (index >= 0 && index < static_cast<int>(m_paths.size())) {
    m_paths.erase(m_paths.begin() + index);
    m_folderLabels.erase(m_folderLabels.begin() + index);
  }
}

void CGetDiskPicturesDlg::ForgetAllChosen() {
  m_paths.clear();
  m_folderLabels.clear();
}

DWORD CGetDiskPicturesDlg::HelpContext() const { return kHelpContextDiskDialog; }

void CGetDiskPicturesDlg::OnShowThumbnail() {
  // This dialog follows the box in m_showThumbnail from each click, and its
  // clicks on entries ask m_showThumbnail.
  m_showThumbnail = m_showThumbnailBox.GetCheck() == BST_CHECKED;
  m_thumbnail.SetState(CThumbnailStatic::kCleared);
  if (!m_showThumbnail) return;
  if (m_source.GetSelectedCount() > 0) {
    const int focused = m_source.FocusedItem();
    std::string path;
    if (focused != -1 && ResolveEntry(path, m_source.GetItemText(focused))) ShowFileThumbnail(path, TRUE);
  } else if (m_selected.GetSelectedCount() > 0) {
    const int focused = m_selected.FocusedItem();
    if (focused >= 0 && focused < static_cast<int>(m_paths.size())) ShowFileThumbnail(m_paths[focused], TRUE);
  }
}

void CGetDiskPicturesDlg::OnSourceClick() {
  const int focused = m_source.FocusedItem();
  m_add.EnableWindow(focused != -1);
  if (!m_showThumbnail || focused == -1) return;
  std::string path;
  if (ResolveEntry(path, m_source.GetItemText(focused)))
    ShowFileThumbnail(path, TRUE);
  else
    m_thumbnail.Invalidate();
}

void CGetDiskPicturesDlg::OnSelectedClick() {
  const int focused = m_selected.FocusedItem();
  m_remove.EnableWindow(focused != -1);
  if (m_showThumbnail && focused >= 0 && focused < static_cast<int>(m_paths.size()))
    ShowFileThumbnail(m_paths[focused], TRUE);
}

void CGetDiskPicturesDlg::OnSourceDoubleClick() {
  const int first = m_source.GetNextItem(-1, LVNI_SELECTED);
  if (first == -1) return;
  std::string path;
  if (ResolveEntry(path, m_source.GetItemText(first))) {
    AddSelection();
    return;
  }
  CWaitCursor wait;
  m_tree.Rebuild(path);
}

BOOL CGetDiskPicturesDlg::OnNotify(NMHDR* header, LRESULT* result) {
  // A click in the tree tells whether the user left the desktop item, which
  // decides how the next folder path is recorded.
  if (header->idFrom == IDC_SEL_TREE && header->code == NM_CLICK) {
    m_tree.m_awayFromDesktop = !m_tree.IsDesktopItem(m_tree.GetSelectedItem());
    *result = 0;
    return TRUE;
  }
  return CSelectionDlg::OnNotify(header, result);
}
