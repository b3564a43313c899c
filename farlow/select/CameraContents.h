// The camera's contents as the Get Camera Pictures dialog shows them (album
// groups of each memory, with their picture names), and the rules of that
// dialog that need no window: what the source list holds for a tree choice,
// what the tree does on a selection, and which entries an Add makes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "farlow/core/ConnectionRules.h"
#include "norrik/Norrik.h"

static_assert(sizeof(CameraPictureEntry) == 48 && offsetof(CameraPictureEntry, albumName) == 12 &&
                  offsetof(CameraPictureEntry, picture) == 28 && offsetof(CameraPictureEntry, pictureName) == 32,
              "CameraPictureEntry layout");

namespace camera_select {

// The album name that marks the pictures of a memory that are in no album.
inline const std::string kNoAlbumName = "\xFF";
constexpr int kModelTamber = 104;
constexpr size_t kNameSize = 15;  // one picture name in a name block

// Image indices of the tree and the source list: a tree item's or an
// entry's kind is told by its image alone.
enum Image : int {
  kImageCamera = 0, kImageCameraSelected = 1,
  kImageCameraMemory = 2, kImageCameraMemorySelected = 3,
  kImageMemoryCard = 4, kImageMemoryCardSelected = 5,
  kImageAlbum = 6, kImageAlbumSelected = 7,
  kImagePicture = 8,
};

// The pictures of one album of one memory, or of one memory outside any album.
struct AlbumGroup {
  int16_t memoryType = 0;  // 0 camera memory, 1 card
  int16_t album = 0;       // 0 no album, else its index in the driver's album table
  std::string name;        // the album's name, kNoAlbumName for album 0
  std::vector<char> names; // count x 15 bytes, one terminated name a picture
  int Count() const { return static_cast<int>(names.size() / kNameSize); }
};

// The driver calls the contents are read with (the dialog's copy of the
// camera block stands behind them).
struct ContentsReader {
  std::function<NrkStatus(NrkStatus48&, NrkStatus60&)> getStatus;
  std::function<NrkStatus(int32_t memory, NrkAlbumEntry* table)> getAllNames;
  std::function<NrkStatus(int32_t memory, int32_t album, char* names)> getPictureNames;
};

class CameraContents {
 public:
  // Frees the previous contents and reads them again: the camera memory's
  // groups, then the card's. A failing status or picture-name call is
  // returned at once; a failing album table leaves that memory empty.
  NrkStatus Fetch(const ContentsReader& reader, NrkStatus60& status60);
  void Clear();

  // Appends a group (what Fetch does for each taken album-table entry).
  void AddGroup(int memoryType, int album, std::string name, std::vector<char> names);

  const std::vector<AlbumGroup>& Groups() const { return m_groups; }
  int Total() const { return m_total; }
  // The album names of one memory, in group order (kNoAlbumName for album 0).
  std::vector<std::string> AlbumNames(int memoryType) const;
  int GroupCountOf(int memoryType) const;
  bool HasNoAlbumGroup(int memoryType) const;
  // Whether the album groups (album not 0) of a memory hold a picture.
  bool AlbumsHavePictures(int memoryType) const;
  // The first group with this memory and album number, or null.
  const AlbumGroup* FindGroup(int memoryType, int album) const;
  // The group listed for album a (from 1) of a memory, or null when the
  // memory has no such album.
  const AlbumGroup* GroupForListAlbum(int memoryType, int album) const;
  // The name of picture (from 1) of the first group with this memory and
  // album; empty when there is none.
  std::string PictureName(int memoryType, int album, int picture) const;

 private:
  std::vector<AlbumGroup> m_groups;  // all of the camera memory first, then the card's
  int m_total = 0;
};

// One entry of the source list.
struct ListEntry {
  std::string text;
  int image;
  bool operator==(const ListEntry& o) const { return text == o.text && image == o.image; }
};

// The labels of the two memories (strings 57817 and 57818).
struct MemoryLabels {
  std::string cameraMemory = "Camera Memory";
  std::string memoryCard = "Memory Card";
  const std::string& Of(int memoryType) const { return memoryType == 1 ? memoryCard : cameraMemory; }
};

// The source list for a tree choice: memory -1 lists the two memories;
// album 0 a memory's albums, then its pictures outside any album; album a
// the pictures of that album.
std::vector<ListEntry> ListEntries(const CameraContents& contents, int memoryType, int album, const MemoryLabels& labels);

// What a selection in the tree does: the list to fill and the new current
// memory and album.
struct TreeChoice {
  bool fill = false;  // false: the item's kind does nothing
  int listMemory = -1, listAlbum = 0;
  int currentMemory = 0, currentAlbum = 0;
};
// image: of the newly selected item; parentImage: of its parent;
// siblingsBefore: items before it under the same parent.
TreeChoice ChooseTreeItem(int image, int parentImage, int siblingsBefore, int currentMemory, int currentAlbum);

// The album items of one memory in the tree, and which becomes the path's
// album item when the dialog reopens there.
struct AlbumItems {
  std::vector<std::string> inserted;  // names of the items, in order
  int pathAlbum = -1;                 // index into inserted of the current album, -1 none
  bool pathIsMemory = false;          // the current album is 0: the path stays at the memory
};
AlbumItems PlanAlbumItems(const std::vector<std::string>& names, bool isCurrentMemory, int currentAlbum);

// Where the tree stands when an Add or a click asks about a picture entry.
struct TreePosition {
  int memoryType = 0;
  int album = 0;
  bool memorySelected = false;  // the tree's selected item is the memory itself
};

// One entry to add, with the text the selected list shows for it.
struct ChosenEntry {
  CameraPictureEntry record;
  std::string text;
};

// A zero-filled record of one picture; the album name is cut to 14
// characters and the picture name to 15.
CameraPictureEntry MakeEntry(int memoryType, int album, const std::string& albumName, int picture,
                             const std::string& pictureName);
// "Camera Memory\HOLIDAY\TMB00003.ZPT"; no album part for a picture outside any album.
std::string SelectedText(const CameraPictureEntry& e, const MemoryLabels& labels);
// Equal over the whole record.
bool SameEntry(const CameraPictureEntry& a, const CameraPictureEntry& b);

// The album and picture number a picture entry at `index` of the list stands for.
struct PictureRef {
  int memoryType, album, picture;
};
PictureRef PictureOfEntry(const std::vector<ListEntry>& list, int index, const TreePosition& tree);

// The pictures one source-list entry stands for, in add order: a memory
// entry every picture of that memory (group by group), an album entry every
// picture of that album, a picture entry that picture.
std::vector<ChosenEntry> EntriesFor(const CameraContents& contents, const std::vector<ListEntry>& list, int index,
                                    const TreePosition& tree, const MemoryLabels& labels);

// Adds the selected entries (list order) to the chosen ones and the
// selected list's texts, skipping records already chosen and picture entries
// whose text the selected list already shows. Returns how many were added.
size_t AddEntries(const CameraContents& contents, const std::vector<ListEntry>& list, const std::vector<int>& selected,
                  const TreePosition& tree, const MemoryLabels& labels, std::vector<CameraPictureEntry>& chosen,
                  std::vector<std::string>& selectedTexts);

// OK: the pictures outside any album lose their marker album name.
void ClearNoAlbumMarkers(std::vector<CameraPictureEntry>& chosen);

}  // namespace camera_select
