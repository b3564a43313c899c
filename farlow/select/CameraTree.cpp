// The camera tree, filled level by level as its items first expand, and the
// two lists of the Get Camera Pictures dialog.
#include "farlow/select/CameraTree.h"

#include "framework/Module.h"
#include "hestrum/ResourceIds.h"

using namespace camera_select;

bool AddResourceBitmaps(const CImageList& images, UINT first, UINT last, bool masked) {
  bool all = true;
  for (UINT id = first; id <= last; ++id) {
    HBITMAP bitmap = ::LoadBitmapA(AfxGetResourceHandle(), MAKEINTRESOURCEA(id));
    if (!bitmap) {
      all = false;
      continue;
    }
    const int added = masked ? images.AddMasked(bitmap, RGB(0, 0, 0)) : images.Add(bitmap);
    if (added < 0) all = false;
    ::DeleteObject(bitmap);  // the list keeps its own copy
  }
  return all;
}

namespace {
// Loading and adding the eleven bitmaps costs more than the rest of the
// dialog's initialisation: they are read from the resource library once per
// resource library, and each dialog's controls get copies of these lists.
struct ImageSources {
  HINSTANCE resources = nullptr;
  CImageList tree;      // bitmaps 117-126, no mask
  CImageList selected;  // bitmap 116, then 117-126, black masked
};
ImageSources& Sources() {
  static ImageSources sources;
  HINSTANCE resources = AfxGetResourceHandle();
  if (sources.resources != resources) {
    sources.tree.DeleteImageList();
    sources.selected.DeleteImageList();
    sources.resources = resources;
  }
  return sources;
}
}  // namespace

// The tree's and the source list's images: a copy of bitmaps 117-126 as 16 x
// 16 colour images without mask, growth 10.
BOOL TreeImages(CImageList& images) {
  ImageSources& s = Sources();
  if (!s.tree.GetSafeHandle()) {
    if (!s.tree.Create(16, 16, ILC_COLOR24, 0, 10)) return FALSE;
    AddResourceBitmaps(s.tree, IDB_TREE_FIRST, IDB_TREE_LAST, false);
  }
  return images.Duplicate(s.tree.GetSafeHandle());
}

// The selected list's images: bitmap 116 with black as the mask colour, then
// bitmaps 117-126.
BOOL SelectedListImages(CImageList& images) {
  ImageSources& s = Sources();
  if (!s.selected.GetSafeHandle()) {
    if (!s.selected.Create(AfxGetResourceHandle(), IDB_LIST_BASE, 16, 10, RGB(0, 0, 0))) return FALSE;
    AddResourceBitmaps(s.selected, IDB_TREE_FIRST, IDB_TREE_LAST, true);
  }
  return images.Duplicate(s.selected.GetSafeHandle());
}

// ---- The tree -------------------------------------------------------------------

BOOL CCameraTreeCtrl::Initialise(const CameraContents& contents, const MemoryLabels& labels) {
  m_contents = &contents;
  m_labels = &labels;
  if (!TreeImages(m_images)) return FALSE;
  SetImageList(m_images.GetSafeHandle(), TVSIL_NORMAL);
  return TRUE;
}

void CCameraTreeCtrl::FillRoot() { Fill(0, 1, TVI_ROOT); }

void CCameraTreeCtrl::Fill(int level, int count, HTREEITEM parent) {
  if (!m_contents) return;
  const CameraContents& contents = *m_contents;
  HTREEITEM after = TVI_LAST;
  auto insert = [&](const std::string& text, int image, bool children) {
    after = InsertItem(text, image, image + 1, parent, after, 0, children);
    if (!after) after = TVI_LAST;
    return after == TVI_LAST ? nullptr : after;
  };
  switch (level) {
    case 0:
      m_path[0] = insert(AfxLoadString(IDS_TAMBER_CAMERA), kImageCamera, contents.Total() > 0);
      break;
    case 1: {
      const MemoryLabels& labels = *m_labels;
      HTREEITEM memory = insert(labels.cameraMemory, kImageCameraMemory, contents.AlbumsHavePictures(0));
      if (m_currentMemory == 0) m_path[1] = memory;
      HTREEITEM card = insert(labels.memoryCard, kImageMemoryCard, contents.AlbumsHavePictures(1));
      if (m_currentMemory == 1) m_path[1] = card;
      break;
    }
    case 2: {
      const int memory = count >= 0 ? 0 : 1;
      const AlbumItems plan = PlanAlbumItems(contents.AlbumNames(memory), memory == m_currentMemory, m_currentAlbum);
      if (plan.pathIsMemory) m_path[2] = m_path[1];
      for (size_t i = 0; i < plan.inserted.size(); ++i) {
        HTREEITEM album = insert(plan.inserted[i], kImageAlbum, false);
        if (static_cast<int>(i) == plan.pathAlbum) m_path[2] = album;
      }
      break;
    }
    default: break;
  }
}

int CCameraTreeCtrl::ImageOf(HTREEITEM item) const {
  int image = -1, selected = -1;
  return GetItemImage(item, image, selected) ? image : -1;
}

BOOL CCameraTreeCtrl::OnReflectedNotify(NMHDR* header, LRESULT* result) {
  // NMTREEVIEWA and NMTREEVIEWW differ only in the type of the text pointer.
  const auto* tree = reinterpret_cast<const NMTREEVIEWA*>(header);
  switch (header->code) {
    case TVN_ITEMEXPANDINGA:
    case TVN_ITEMEXPANDINGW:
      OnItemExpanding(tree->itemNew.hItem, tree->itemNew.state);
      *result = FALSE;  // let it expand
      return TRUE;
    case TVN_SELCHANGEDA:
    case TVN_SELCHANGEDW:
      OnSelectionChanged(tree->itemNew.hItem);
      *result = 0;
      return TRUE;
    default: return FALSE;
  }
}

void CCameraTreeCtrl::OnItemExpanding(HTREEITEM item, UINT newState) {
  // Children are made only on the first expansion.
  if (!item || (newState & TVIS_EXPANDEDONCE) || (GetItemState(item, TVIS_EXPANDEDONCE) & TVIS_EXPANDEDONCE)) return;
  if (!m_contents) return;
  const CameraContents& contents = *m_contents;
  switch (ImageOf(item)) {
    case kImageCamera: Fill(1, 2, item); break;
    case kImageCameraMemory: Fill(2, contents.GroupCountOf(0), item); break;
    case kImageMemoryCard: Fill(2, -contents.GroupCountOf(1), item); break;
    default: break;
  }
}

void CCameraTreeCtrl::OnSelectionChanged(HTREEITEM item) {
  if (m_rebuilding || !item) return;
  int siblingsBefore = 0;
  for (HTREEITEM i = GetPrevSiblingItem(item); i; i = GetPrevSiblingItem(i)) ++siblingsBefore;
  const TreeChoice choice =
      ChooseTreeItem(ImageOf(item), ImageOf(GetParentItem(item)), siblingsBefore, m_currentMemory, m_currentAlbum);
  if (!choice.fill) return;
  m_currentMemory = choice.currentMemory;
  m_currentAlbum = choice.currentAlbum;
  if (m_list) m_list->Fill(choice.listMemory, choice.listAlbum);
}

// ---- The source list ------------------------------------------------------------

CCameraListCtrl::CCameraListCtrl() : CSelectionList(IDC_SEL_SELECTED) {}

BOOL CCameraListCtrl::Initialise(const CameraContents& contents, const MemoryLabels& labels) {
  m_contents = &contents;
  m_labels = &labels;
  if (!TreeImages(m_images)) return FALSE;
  SetImageList(m_images.GetSafeHandle(), LVSIL_SMALL);
  return TRUE;
}

void CCameraListCtrl::Fill(int memoryType, int album) {
  DeleteAllItems();
  if (!m_contents) return;
  const std::vector<ListEntry> entries = ListEntries(*m_contents, memoryType, album, *m_labels);
  for (size_t i = 0; i < entries.size(); ++i) InsertItem(static_cast<int>(i), entries[i].text, entries[i].image);
}

std::vector<ListEntry> CCameraListCtrl::Entries() const {
  std::vector<ListEntry> out;
  const int count = GetItemCount();
  out.reserve(static_cast<size_t>(count > 0 ? count : 0));
  for (int i = 0; i < count; ++i) out.push_back({GetItemText(i), GetItemImage(i)});
  return out;
}

// ---- The selected list ----------------------------------------------------------

CCameraPTLListCtrl::CCameraPTLListCtrl() : CSelectionList(IDC_SEL_SOURCE) {}

BOOL CCameraPTLListCtrl::Initialise() {
  if (!SelectedListImages(m_images)) return FALSE;
  SetImageList(m_images.GetSafeHandle(), LVSIL_SMALL);
  return TRUE;
}

std::vector<std::string> CCameraPTLListCtrl::Texts() const {
  std::vector<std::string> out;
  const int count = GetItemCount();
  for (int i = 0; i < count; ++i) out.push_back(GetItemText(i));
  return out;
}
