// The Get Camera Pictures dialog: the tree and the source list browse the
// camera's contents, Add moves entries into the selected list, and the
// thumbnail view shows the picture last clicked.
#include "farlow/select/GetCameraPicturesDlg.h"

#include <algorithm>

#include "farlow/core/DriverApi.h"
#include "farlow/core/WaitCursor.h"
#include "framework/Module.h"
#include "hestrum/ResourceIds.h"

using namespace camera_select;

CGetCameraPicturesDlg::CGetCameraPicturesDlg(CWnd* parent, const NrkCameraBlock& camera, const NrkStatus60& status60)
    : CSelectionDlg(IDD_GET_CAMERA_PICTURES, parent, m_tree, m_source, m_selected),
      m_camera(camera),
      m_status60(status60) {}

int16_t CGetCameraPicturesDlg::FetchCameraContents() {
  CWaitCursor wait;
  ContentsReader reader;
  reader.getStatus = [this](NrkStatus48& s48, NrkStatus60& s60) { return Nrk().GetStatus(&m_camera, &s48, &s60); };
  reader.getAllNames = [this](int32_t memory, NrkAlbumEntry* table) {
    return Nrk().AlbumGetAllName(&m_camera, memory, table);
  };
  reader.getPictureNames = [this](int32_t memory, int32_t album, char* names) {
    return Nrk().AlbumGetPictureName(&m_camera, memory, album, names);
  };
  return m_contents.Fetch(reader, m_status60);
}

int CGetCameraPicturesDlg::ShowCameraThumbnail(int memoryType, int album, int picture) {
  CWaitCursor wait;
  ThumbnailInfo info{};
  if (Nrk().GetCameraPictInfo(&m_camera, memoryType, album, picture, 0, &info, nullptr)) return 0;  // view unchanged
  uint8_t* pixels = m_thumbnail.NewBuffer(info.thumbWidth, info.thumbHeight);  // the old picture goes
  if (!pixels) return 0;
  const int width = info.thumbWidth, height = info.thumbHeight;
  info = ThumbnailInfo{};
  info.thumbnail = pixels;
  if (Nrk().GetCameraPictInfo(&m_camera, memoryType, album, picture, 1, &info, nullptr)) {
    m_thumbnail.DropBuffer();  // an empty view, never the previous picture
    return 0;
  }
  // The buffer was sized by the first answer; a larger second one is not drawn.
  m_thumbnail.SetImage(std::min<int>(width, info.thumbWidth), std::min<int>(height, info.thumbHeight), 24);
  return 1;
}

TreePosition CGetCameraPicturesDlg::TreePlace() const {
  TreePosition p;
  p.memoryType = m_tree.m_currentMemory;
  p.album = m_tree.m_currentAlbum;
  int image = -1, selectedImage = -1;
  if (m_tree.m_hWnd && m_tree.GetItemImage(m_tree.GetSelectedItem(), image, selectedImage))
    p.memorySelected = image == kImageCameraMemory || image == kImageMemoryCard;
  return p;
}

void CGetCameraPicturesDlg::RebuildTree() {
  if (HTREEITEM root = m_tree.GetRootItem()) m_tree.SelectItem(root);
  for (HTREEITEM& item : m_tree.m_path) item = nullptr;
  m_tree.m_rebuilding = true;
  m_tree.DeleteAllItems();
  m_tree.m_rebuilding = false;
  m_tree.FillRoot();
  // Each expansion records the next item of the path: the current memory,
  // then the current album.
  for (int i = 0; m_tree.m_path[i]; ++i) {
    m_tree.SelectItem(m_tree.m_path[i]);
    m_tree.Expand(m_tree.m_path[i], TVE_EXPAND);
    if (i + 1 >= 4) break;
  }
}

std::vector<int> CGetCameraPicturesDlg::SelectedIndices(const CListCtrl& list) {
  std::vector<int> out;
  for (int i = list.GetNextItem(-1, LVNI_SELECTED); i >= 0; i = list.GetNextItem(i, LVNI_SELECTED)) out.push_back(i);
  return out;
}

void CGetCameraPicturesDlg::AddSelection() {
  const std::vector<ListEntry> entries = m_source.Entries();
  std::vector<std::string> texts = m_selected.Texts();
  const size_t before = texts.size();
  AddEntries(m_contents, entries, SelectedIndices(m_source), TreePlace(), m_labels, m_chosen, texts);
  for (size_t i = before; i < texts.size(); ++i)
    m_selected.InsertItem(static_cast<int>(i), texts[i], CCameraPTLListCtrl::kPictureImage);
  m_removeAll.EnableWindow(TRUE);
  m_add.EnableWindow(FALSE);
}

void CGetCameraPicturesDlg::ForgetChosen(int index) {
  if (index >= 0 && static_cast<size_t>(index) < m_chosen.size()) m_chosen.erase(m_chosen.begin() + index);
}

void CGetCameraPicturesDlg::ForgetAllChosen() { m_chosen.clear(); }

void CGetCameraPicturesDlg::ShowSourceThumbnail(int index) {
  const std::vector<ListEntry> entries = m_source.Entries();
  if (index < 0 || index >= static_cast<int>(entries.size())) return;
  if (entries[static_cast<size_t>(index)].image != kImagePicture) {
    m_thumbnail.SetState(CThumbnailStatic::kNoPicture);
    return;
  }
  const PictureRef ref = PictureOfEntry(entries, index, TreePlace());
  ShowCameraThumbnail(ref.memoryType, ref.album, ref.picture);
}

void CGetCameraPicturesDlg::ShowSelectedThumbnail(int index) {
  if (index < 0 || static_cast<size_t>(index) >= m_chosen.size()) return;
  const CameraPictureEntry& e = m_chosen[static_cast<size_t>(index)];
  ShowCameraThumbnail(e.memoryType, e.album, e.picture);
}

void CGetCameraPicturesDlg::OnShowThumbnail() {
  m_thumbnail.SetState(CThumbnailStatic::kCleared);
  if (!ThumbnailsOn()) return;
  if (m_source.GetSelectedCount() > 0)
    ShowSourceThumbnail(m_source.GetNextItem(-1, LVNI_FOCUSED));
  else if (m_selected.GetSelectedCount() > 0)
    ShowSelectedThumbnail(m_selected.GetNextItem(-1, LVNI_FOCUSED));
}

void CGetCameraPicturesDlg::OnSourceClick() {
  const int focused = m_source.GetNextItem(-1, LVNI_FOCUSED);
  m_add.EnableWindow(focused >= 0);
  if (focused >= 0 && ThumbnailsOn()) ShowSourceThumbnail(focused);
}

void CGetCameraPicturesDlg::OnSelectedClick() {
  const int focused = m_selected.GetNextItem(-1, LVNI_FOCUSED);
  m_remove.EnableWindow(focused >= 0);
  if (focused >= 0 && ThumbnailsOn()) ShowSelectedThumbnail(focused);
}

void CGetCameraPicturesDlg::OnSourceDoubleClick() {
  const int first = m_source.GetNextItem(-1, LVNI_SELECTED);
  if (first < 0) return;
  const std::vector<ListEntry> entries = m_source.Entries();
  const int image = entries[static_cast<size_t>(first)].image;
  if (image == kImageCameraMemory || image == kImageMemoryCard) {
    // Into that memory, as if it had been opened from the tree's camera.
    m_tree.m_currentMemory = image == kImageCameraMemory ? 0 : 1;
    m_tree.m_currentAlbum = -1;
    RebuildTree();
  } else if (image == kImageAlbum) {
    int album = 0;
    for (int i = 0; i <= first; ++i)
      if (entries[static_cast<size_t>(i)].image == kImageAlbum) ++album;
    m_tree.m_currentAlbum = album;
    RebuildTree();
  } else if (image == kImagePicture) {
    AddSelection();
  }
}

// ---- Messages -------------------------------------------------------------------

int CGetCameraPicturesDlg::OnCreate(CREATESTRUCTA* cs) {
  if (CDialog::OnCreate(cs) == -1) return -1;
  if (FetchCameraContents()) return -1;  // DoModal answers -1 and nothing shows
  if (!m_showThumbnail) m_thumbnail.SetState(CThumbnailStatic::kCleared);
  return 0;
}

BOOL CGetCameraPicturesDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_labels.cameraMemory = AfxLoadString(IDS_CAMERA_MEMORY);
  m_labels.memoryCard = AfxLoadString(IDS_MEMORY_CARD);
  if (m_erase) {
    m_caption = AfxLoadString(IDS_CAPTION_ERASE);
    if (!m_caption.empty()) SetWindowText(m_caption);
  }
  m_icon = ::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDI_MAIN));
  SetIcon(m_icon, TRUE);
  SetIcon(m_icon, FALSE);
  m_tree.m_model = m_model;
  m_tree.m_list = &m_source;
  if (!m_tree.Initialise(m_contents, m_labels) || !m_source.Initialise(m_contents, m_labels) || !m_selected.Initialise())
    return TRUE;
  m_tree.m_currentMemory = m_memoryType;
  m_tree.m_currentAlbum = m_album;
  RebuildTree();
  return TRUE;
}

void CGetCameraPicturesDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  ClearNoAlbumMarkers(m_chosen);
  EndDialog(IDOK);
}

void CGetCameraPicturesDlg::OnCancel() {
  m_chosen.clear();
  EndDialog(IDCANCEL);
}

void CGetCameraPicturesDlg::OnPaint() {
  CDialog::OnPaint();
  // The thumbnail repaints with the dialog.
  if (m_thumbnail.m_hWnd && m_thumbnail.GetState() == CThumbnailStatic::kShown) m_thumbnail.Invalidate(TRUE);
}

void CGetCameraPicturesDlg::OnDestroy() {
  if (m_tree.m_hWnd) {
    m_memoryType = m_tree.m_currentMemory;
    m_album = m_tree.m_currentAlbum;
  }
  m_contents.Clear();
  CDialog::OnDestroy();
}
