// The camera contents model of the Get Camera Pictures dialog and its rules:
// reading the album groups, listing them, and turning list entries into
// chosen pictures.
#include "farlow/select/CameraContents.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "farlow/core/PictureInfo.h"

namespace camera_select {

namespace {
// A group's count is kept as a 16-bit word: a table that claims more pictures
// than that ends the loading as a failed allocation would.
constexpr int32_t kMaxGroupPictures = 0x7FFF;
}  // namespace

void CameraContents::Clear() {
  m_groups.clear();
  m_total = 0;
}

// Callers must add groups in a fixed order, the camera memory's first and then the card's, with a
// memory's album 0 ahead of its albums, because GroupForListAlbum finds a group by its position
// alone.
void CameraContents::AddGroup(int memoryType, int album, std::string name, std::vector<char> names) {
  AlbumGroup g;
  g.memoryType = static_cast<int16_t>(memoryType);
  g.album = static_cast<int16_t>(album);
  g.name = std::move(name);
  g.names = std::move(names);
  // The count is taken before the move below, which empties g.names.
  m_total += g.Count();
  m_groups.push_back(std::move(g));
}

// The old contents go first, so a failing getStatus leaves the model empty. A later failing
// getPictureNames returns its error but keeps the groups already added.
NrkStatus CameraContents::Fetch(const ContentsReader& reader, NrkStatus60& status60) {
  Clear();
  NrkStatus48 status48{};
  NrkStatus rc = reader.getStatus(status48, status60);
  if (rc) return rc;
  try {
    for (int memory = 0; memory < 2; ++memory) {
      const int albums = memory == 0 ? status60.albumsInMemory : status60.albumsOnCard;
      // A negative count has to be caught before the cast below: -2, for instance, would wrap to
      // an enormous table size.
      if (albums < 0) continue;
      // One entry more than there are albums, since entry 0 describes the pictures outside any
      // album. Three albums need entries 0 to 3, and a memory with no albums still needs entry 0.
      std::vector<NrkAlbumEntry> table(static_cast<size_t>(albums) + 1);
      std::memset(table.data(), 0, table.size() * sizeof(NrkAlbumEntry));
      if (reader.getAllNames(memory, table.data())) continue;  // that memory shows no groups
      for (int i = 0; i <= albums; ++i) {
        const NrkAlbumEntry& e = table[static_cast<size_t>(i)];
        const int32_t count = std::max<int32_t>(e.count, 0);
        // Only an empty entry 0 is dropped. An empty album still becomes a group, so the position
        // of an album in the list stays equal to its index in the table.
        if (i == 0 && count < 1) continue;  // no pictures outside the albums
        // This leaves the whole function, not just this memory: the groups so far are kept, the
        // caller sees success, and an oversized group in the camera memory means that the card is
        // not read.
        if (count > kMaxGroupPictures) return NRK_OK;
        std::vector<char> names(static_cast<size_t>(count) * kNameSize, '\0');
        // For an empty album the call is still made, with a null buffer, and an error from it ends
        // the loading like any other.
        rc = reader.getPictureNames(memory, i, names.empty() ? nullptr : names.data());
        if (rc) return rc;
        // The length is bounded because a name that fills its field may have no terminator.
        const std::string name = i == 0 ? kNoAlbumName : std::string(e.name, strnlen(e.name, sizeof e.name));
        AddGroup(memory, i, name, std::move(names));
      }
    }
  } catch (const std::bad_alloc&) {
    // Loading stops; the groups loaded so far stay.
  }
  return NRK_OK;
}

std::vector<std::string> CameraContents::AlbumNames(int memoryType) const {
  std::vector<std::string> out;
  for (const AlbumGroup& g : m_groups)
    if (g.memoryType == memoryType) out.push_back(g.name);
  return out;
}

int CameraContents::GroupCountOf(int memoryType) const {
  return static_cast<int>(std::count_if(m_groups.begin(), m_groups.end(),
                                        [&](const AlbumGroup& g) { return g.memoryType == memoryType; }));
}

bool CameraContents::HasNoAlbumGroup(int memoryType) const { return FindGroup(memoryType, 0) != nullptr; }

bool CameraContents::AlbumsHavePictures(int memoryType) const {
  int pictures = 0;
  for (const AlbumGroup& g : m_groups)
    if (g.memoryType == memoryType && g.album != 0) pictures += g.Count();
  return pictures > 0;
}

const AlbumGroup* CameraContents::FindGroup(int memoryType, int album) const {
  for (const AlbumGroup& g : m_groups)
    if (g.memoryType == memoryType && g.album == album) return &g;
  return nullptr;
}

// Works out a position in m_groups: the camera memory's groups if the card is meant, then one for
// a no-album group, then the album. With three camera memory groups and a no-album group on the
// card, card album 2 is at 3 + 1 + 2 - 1 = 5. The pointer is good only until the groups next
// change.
const AlbumGroup* CameraContents::GroupForListAlbum(int memoryType, int album) const {
  if (album < 1 || (memoryType != 0 && memoryType != 1)) return nullptr;
  const size_t index = static_cast<size_t>((memoryType == 1 ? GroupCountOf(0) : 0) + (HasNoAlbumGroup(memoryType) ? 1 : 0) +
                                           album - 1);
  // An album the memory does not have (a remembered one that is gone) must
  // not reach into the other memory's groups.
  if (index >= m_groups.size() || m_groups[index].memoryType != memoryType || m_groups[index].album == 0) return nullptr;
  return &m_groups[index];
}

std::string CameraContents::PictureName(int memoryType, int album, int picture) const {
  const AlbumGroup* g = FindGroup(memoryType, album);
  if (!g || picture < 1 || picture > g->Count()) return std::string();
  // Pictures count from 1 and names lie 15 bytes apart, so picture 3 starts at byte 30.
  const char* name = g->names.data() + static_cast<size_t>(picture - 1) * kNameSize;
  return std::string(name, strnlen(name, kNameSize));
}

// The order of the entries carries meaning: EntriesFor gets an album's number by counting album
// entries, and PictureOfEntry gets a picture's number from its distance to the first picture
// entry.
std::vector<ListEntry> ListEntries(const CameraContents& contents, int memoryType, int album, const MemoryLabels& labels) {
  std::vector<ListEntry> out;
  if (memoryType < 0) {
    out.push_back({labels.cameraMemory, kImageCameraMemory});
    out.push_back({labels.memoryCard, kImageMemoryCard});
    return out;
  }
  auto pictures = [&](const AlbumGroup& g) {
    for (int p = 1; p <= g.Count(); ++p) out.push_back({contents.PictureName(memoryType, g.album, p), kImagePicture});
  };
  if (album == 0) {
    for (const AlbumGroup& g : contents.Groups())
      if (g.memoryType == memoryType && g.album != 0) out.push_back({g.name, kImageAlbum});
    for (const AlbumGroup& g : contents.Groups())
      if (g.memoryType == memoryType && g.album == 0) pictures(g);
  } else if (const AlbumGroup* g = contents.GroupForListAlbum(memoryType, album)) {
    pictures(*g);
  }
  return out;
}

// Choosing a memory lists its album 0 but leaves currentAlbum as it was, so the current album
// alone does not tell what the list shows; TreePosition carries memorySelected for that. Choosing
// the camera changes neither current value.
TreeChoice ChooseTreeItem(int image, int parentImage, int siblingsBefore, int currentMemory, int currentAlbum) {
  TreeChoice c;
  c.currentMemory = currentMemory;
  c.currentAlbum = currentAlbum;
  switch (image) {
    case kImageCamera: c.fill = true; c.listMemory = -1; c.listAlbum = 0; break;
    case kImageCameraMemory: c.fill = true; c.listMemory = c.currentMemory = 0; c.listAlbum = 0; break;
    case kImageMemoryCard: c.fill = true; c.listMemory = c.currentMemory = 1; c.listAlbum = 0; break;
    case kImageAlbum:
      c.fill = true;
      c.listMemory = c.currentMemory = parentImage == kImageCameraMemory ? 0 : 1;
      // Album items are numbered by place: one with two siblings before it is album 3. This holds
      // because PlanAlbumItems never inserts the no-album group as an item.
      c.listAlbum = c.currentAlbum = 1 + siblingsBefore;
      break;
    default: break;
  }
  return c;
}

AlbumItems PlanAlbumItems(const std::vector<std::string>& names, bool isCurrentMemory, int currentAlbum) {
  AlbumItems plan;
  bool sawNoAlbum = false;
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == kNoAlbumName) {
      sawNoAlbum = true;
      if (isCurrentMemory && currentAlbum == 0) plan.pathIsMemory = true;
      continue;
    }
    plan.inserted.push_back(names[i]);
    // Turns the index into an album number, leaving out the marker if it came earlier. For the
    // marker, A and B, with current album 2, B at index 2 gives 2 + 1 - 1 = 2, and pathAlbum
    // becomes 1.
    if (isCurrentMemory && static_cast<int>(i) + 1 - (sawNoAlbum ? 1 : 0) == currentAlbum)
      plan.pathAlbum = static_cast<int>(plan.inserted.size()) - 1;
  }
  return plan;
}

CameraPictureEntry MakeEntry(int memoryType, int album, const std::string& albumName, int picture,
                             const std::string& pictureName) {
  CameraPictureEntry e;
  // SameEntry compares raw bytes, so those that the name copies leave unwritten must be zero, or
  // two records of one picture could differ.
  std::memset(&e, 0, sizeof e);
  e.model = kModelTamber;
  e.memoryType = memoryType;
  e.album = album;
  CopyBounded(e.albumName, sizeof e.albumName, albumName.c_str(), 14);
  e.picture = picture;
  CopyBounded(e.pictureName, sizeof e.pictureName, pictureName.c_str(), 15);
  return e;
}

std::string SelectedText(const CameraPictureEntry& e, const MemoryLabels& labels) {
  std::string text = labels.Of(e.memoryType) + "\\";
  if (e.album != 0) text += std::string(e.albumName, strnlen(e.albumName, sizeof e.albumName)) + "\\";
  return text + std::string(e.pictureName, strnlen(e.pictureName, sizeof e.pictureName));
}

bool SameEntry(const CameraPictureEntry& a, const CameraPictureEntry& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

PictureRef PictureOfEntry(const std::vector<ListEntry>& list, int index, const TreePosition& tree) {
  // If the list has no picture entry, first stays at index and the result is picture 1. With two
  // albums listed ahead of the pictures, index 4 gives 4 - 2 + 1 = 3.
  int first = index;
  for (int i = 0; i < static_cast<int>(list.size()); ++i)
    if (list[static_cast<size_t>(i)].image == kImagePicture) {
      first = i;
      break;
    }
  const int album = tree.album < 0 || tree.memorySelected ? 0 : tree.album;
  return {tree.memoryType, album, index - first + 1};
}

std::vector<ChosenEntry> EntriesFor(const CameraContents& contents, const std::vector<ListEntry>& list, int index,
                                    const TreePosition& tree, const MemoryLabels& labels) {
  std::vector<ChosenEntry> out;
  if (index < 0 || index >= static_cast<int>(list.size())) return out;
  auto add = [&](int memory, int album, const std::string& albumName, int picture) {
    // Album 0 gets the marker name whatever the caller passed, so its records agree whether they
    // come from a memory entry or a picture entry.
    CameraPictureEntry e = MakeEntry(memory, album, album == 0 ? kNoAlbumName : albumName, picture,
                                     contents.PictureName(memory, album, picture));
    out.push_back({e, SelectedText(e, labels)});
  };
  const int image = list[static_cast<size_t>(index)].image;
  if (image == kImageCameraMemory || image == kImageMemoryCard) {
    const int memory = image == kImageCameraMemory ? 0 : 1;
    for (const AlbumGroup& g : contents.Groups())
      if (g.memoryType == memory)
        for (int p = 1; p <= g.Count(); ++p) add(memory, g.album, g.name, p);
  } else if (image == kImageAlbum) {
    // Counts the album entries up to and including this one, which gives the number from 1 that
    // GroupForListAlbum expects.
    int album = 0;
    for (int i = 0; i <= index; ++i)
      if (list[static_cast<size_t>(i)].image == kImageAlbum) ++album;
    if (const AlbumGroup* g = contents.GroupForListAlbum(tree.memoryType, album))
      for (int p = 1; p <= g->Count(); ++p) add(tree.memoryType, album, g->name, p);
  } else if (image == kImagePicture) {
    const PictureRef ref = PictureOfEntry(list, index, tree);
    const AlbumGroup* g = contents.FindGroup(ref.memoryType, ref.album);
    // A missing group does not stop the entry: it is made with an empty picture name and, unless
    // the album is 0, an empty album name.
    add(ref.memoryType, ref.album, g ? g->name : std::string(), ref.picture);
  }
  return out;
}

size_t AddEntries(const CameraContents& contents, const std::vector<ListEntry>& list, const std::vector<int>& selected,
                  const TreePosition& tree, const MemoryLabels& labels, std::vector<CameraPictureEntry>& chosen,
                  std::vector<std::string>& selectedTexts) {
  size_t added = 0;
  try {
    for (int index : selected) {
      // The index is checked here as well because list is read before EntriesFor makes its own
      // check.
      const bool pictureEntry = index >= 0 && index < static_cast<int>(list.size()) &&
                                list[static_cast<size_t>(index)].image == kImagePicture;
      for (const ChosenEntry& c : EntriesFor(contents, list, index, tree, labels)) {
        // The search also covers records added earlier in this call, so selecting an album
        // together with its memory adds each picture once.
        if (std::any_of(chosen.begin(), chosen.end(), [&](const CameraPictureEntry& e) { return SameEntry(e, c.record); }))
          continue;
        // Pictures reached through an album or memory entry skip this test, so two of them with
        // the same name but different numbers are both added.
        if (pictureEntry && std::find(selectedTexts.begin(), selectedTexts.end(), c.text) != selectedTexts.end()) continue;
        selectedTexts.push_back(c.text);
        try {
          chosen.push_back(c.record);
        } catch (...) {
          selectedTexts.pop_back();  // the list and the records stay parallel
          throw;
        }
        ++added;
      }
    }
  } catch (const std::bad_alloc&) {
    // An entry that cannot be stored ends the Add with those added so far.
  }
  return added;
}

// After this, a no-album record no longer equals the one EntriesFor makes for the same picture, so
// SameEntry cannot match the two. The album number stays 0 and still tells that the picture is in
// no album.
void ClearNoAlbumMarkers(std::vector<CameraPictureEntry>& chosen) {
  for (CameraPictureEntry& e : chosen)
    if (std::string(e.albumName, strnlen(e.albumName, sizeof e.albumName)) == kNoAlbumName)
      std::memset(e.albumName, 0, sizeof e.albumName);
}

}  // namespace camera_select
