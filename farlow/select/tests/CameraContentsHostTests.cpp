// The Get Camera Pictures dialog's window-free rules: reading the contents
// from a scripted camera, the source list of each tree choice, the tree's
// selection and reopening rules, and the entries an Add makes.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "farlow/select/CameraContents.h"

using namespace camera_select;

namespace {

// A camera scripted by its album tables: per memory, entry 0 (no album) and
// the albums, each with its picture names.
struct FakeAlbum {
  std::string name;
  std::vector<std::string> pictures;
};
struct FakeCamera {
  // Index 0 is the camera memory and index 1 the card, the same numbers the reader's callbacks
  // receive.
  std::vector<FakeAlbum> memories[2];
  NrkStatus statusRc = 0;
  NrkStatus allNamesRc[2] = {0, 0};
  // Keyed by memory and album. A pair found here makes that name table return the given code
  // instead of names.
  std::map<std::pair<int, int>, NrkStatus> pictureNamesRc;
  int32_t claimedCount = -1;  // >= 0: album 1 of the camera memory claims this many pictures
  // Each request for a name table in call order, recorded before a scripted failure is returned.
  std::vector<std::pair<int, int>> nameCalls;

  // The callbacks capture this, so the camera must outlive the reader, and later changes to the
  // script show up in it.
  ContentsReader Reader() {
    ContentsReader r;
    r.getStatus = [this](NrkStatus48&, NrkStatus60& s60) {
      // Entry 0 is not an album, hence size - 1: the fresh camera reports 1 and 2. The empty test
      // keeps the unsigned subtraction from wrapping.
      s60.albumsInMemory = static_cast<int16_t>(memories[0].empty() ? 0 : memories[0].size() - 1);
      s60.albumsOnCard = static_cast<int16_t>(memories[1].empty() ? 0 : memories[1].size() - 1);
      // The counts are filled in even for a failing status, so a test of that failure shows that
      // the return code alone must stop the loading.
      return statusRc;
    };
    r.getAllNames = [this](int32_t m, NrkAlbumEntry* table) {
      if (allNamesRc[m]) return allNamesRc[m];
      for (size_t i = 0; i < memories[m].size(); ++i) {
        // strncpy writes no terminator for a name of 15 or more characters, so a scripted name
        // should stay shorter.
        std::strncpy(table[i].name, memories[m][i].name.c_str(), 15);
        table[i].count = static_cast<int32_t>(memories[m][i].pictures.size());
        if (m == 0 && i == 1 && claimedCount >= 0) table[i].count = claimedCount;
      }
      return NrkStatus(0);
    };
    r.getPictureNames = [this](int32_t m, int32_t album, char* names) {
      nameCalls.push_back({m, album});
      auto rc = pictureNamesRc.find({m, album});
      if (rc != pictureNamesRc.end()) return rc->second;
      const auto& pictures = memories[m][static_cast<size_t>(album)].pictures;
      // Names lie 15 bytes apart, the second one at byte 15. At most 14 characters are copied and
      // the last byte of the slot is not written.
      for (size_t i = 0; i < pictures.size(); ++i) std::strncpy(names + 15 * i, pictures[i].c_str(), 14);
      return NrkStatus(0);
    };
    return r;
  }
};

// The emulator's fresh camera: two pictures outside any album and two in
// HOLIDAY in camera memory; on the card one in HOLIDAY and one in PARTY and
// none outside.
FakeCamera FreshCamera() {
  FakeCamera c;
  c.memories[0] = {{"", {"TMB00001.ZPT", "TMB00002.ZPT"}}, {"HOLIDAY", {"TMB00003.ZPT", "TMB00004.ZPT"}}};
  c.memories[1] = {{"", {}}, {"HOLIDAY", {"TMB00005.ZPT"}}, {"PARTY", {"TMB00006.ZPT"}}};
  return c;
}

// Takes the camera by reference because fetching records the calls in nameCalls, which tests read
// afterwards. A failed fetch is reported, but the contents are still returned.
CameraContents Load(FakeCamera& camera) {
  CameraContents contents;
  NrkStatus60 s60{};
  EXPECT_EQ(contents.Fetch(camera.Reader(), s60), 0);
  return contents;
}

std::string Describe(const std::vector<ListEntry>& list) {
  std::string out;
  for (const ListEntry& e : list) out += e.text + "/" + std::to_string(e.image) + " ";
  return out;
}

// Writes memory:album:picture:name and a space after each entry, so expected strings end in a
// space as well.
std::string Describe(const std::vector<CameraPictureEntry>& chosen) {
  std::string out;
  for (const CameraPictureEntry& e : chosen)
    out += std::to_string(e.memoryType) + ":" + std::to_string(e.album) + ":" + std::to_string(e.picture) + ":" +
           e.pictureName + " ";
  return out;
}

const MemoryLabels kLabels;

}  // namespace

TEST(CameraContents, FetchBuildsGroupsInLoadOrder) {
  FakeCamera camera = FreshCamera();
  CameraContents c = Load(camera);
  ASSERT_EQ(c.Groups().size(), 4u);  // the card's empty entry 0 is not taken
  EXPECT_EQ(c.Total(), 6);
  EXPECT_EQ(c.AlbumNames(0), (std::vector<std::string>{kNoAlbumName, "HOLIDAY"}));
  EXPECT_EQ(c.AlbumNames(1), (std::vector<std::string>{"HOLIDAY", "PARTY"}));
  // The groups come as (0,0), (0,1), (1,1), (1,2), so index 3 is the card's PARTY. The album
  // number stays 2 although the card's entry 0 was left out.
  EXPECT_EQ(c.Groups()[3].memoryType, 1);
  EXPECT_EQ(c.Groups()[3].album, 2);
  // Picture numbers start at 1, so number 2 of HOLIDAY is its last picture and numbers 0 and 3
  // below find nothing.
  EXPECT_EQ(c.PictureName(0, 1, 2), "TMB00004.ZPT");
  EXPECT_EQ(c.PictureName(1, 2, 1), "TMB00006.ZPT");
  EXPECT_EQ(c.PictureName(1, 0, 1), "");  // no such group
  EXPECT_EQ(c.PictureName(0, 1, 3), "");  // past the group
  EXPECT_EQ(c.PictureName(0, 1, 0), "");
  // Entry 0 of the card is not read (no pictures); every album is.
  EXPECT_EQ(camera.nameCalls, (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {1, 1}, {1, 2}}));
  // A second fetch replaces the first.
  NrkStatus60 s60{};
  ASSERT_EQ(c.Fetch(camera.Reader(), s60), 0);
  EXPECT_EQ(c.Groups().size(), 4u);
  EXPECT_EQ(c.Total(), 6);
}

TEST(CameraContents, FetchFailures) {
  struct Case {
    const char* what;
    void (*arrange)(FakeCamera&);
    NrkStatus rc;
    // Groups and total show what survives. Losing the camera memory leaves the card's 1 + 1
    // pictures, and losing the card leaves 2 + 2. In the last two cases only the group before
    // HOLIDAY remains, with its 2 pictures, and the card is not loaded either.
    size_t groups;
    int total;
  } cases[] = {
      {"status fails: nothing loaded", [](FakeCamera& c) { c.statusRc = -1006; }, -1006, 0, 0},
      {"camera memory's album table fails: that memory is empty", [](FakeCamera& c) { c.allNamesRc[0] = -1015; }, 0, 2, 2},
      {"card's album table fails (no card)", [](FakeCamera& c) { c.allNamesRc[1] = -1005; }, 0, 2, 4},
      {"a picture-name table fails: returned at once", [](FakeCamera& c) { c.pictureNamesRc[{0, 1}] = -1007; }, -1007, 1, 2},
      {"an album claiming more pictures than a count holds stops the loading",
       [](FakeCamera& c) { c.claimedCount = 0x40000000; }, 0, 1, 2},
  };
  for (const Case& k : cases) {
    // Built anew for each case, so one case's failure codes do not reach the next.
    FakeCamera camera = FreshCamera();
    k.arrange(camera);
    CameraContents c;
    NrkStatus60 s60{};
    EXPECT_EQ(c.Fetch(camera.Reader(), s60), k.rc) << k.what;
    EXPECT_EQ(c.Groups().size(), k.groups) << k.what;
    EXPECT_EQ(c.Total(), k.total) << k.what;
  }
}

TEST(CameraContents, ListForEachTreeChoice) {
  FakeCamera camera = FreshCamera();
  CameraContents c = Load(camera);
  struct Case {
    // Memory -1 stands for the camera itself and album 0 for the memory itself. After the slash
    // comes the image: 2 and 4 for the two memories, 6 for an album, 8 for a picture.
    int memory, album;
    std::string expected;
  } cases[] = {
      {-1, 0, "Camera Memory/2 Memory Card/4 "},
      {0, 0, "HOLIDAY/6 TMB00001.ZPT/8 TMB00002.ZPT/8 "},  // albums first, then the pictures outside
      {0, 1, "TMB00003.ZPT/8 TMB00004.ZPT/8 "},
      {1, 0, "HOLIDAY/6 PARTY/6 "},                       // no pictures outside: the first album is album 1
      {1, 1, "TMB00005.ZPT/8 "},
      {1, 2, "TMB00006.ZPT/8 "},
      {1, 3, ""},
      {0, 2, ""},  // an album the camera memory lacks does not list the card's groups
      {0, -1, ""},
  };
  for (const Case& k : cases)
    EXPECT_EQ(Describe(ListEntries(c, k.memory, k.album, kLabels)), k.expected) << k.memory << "/" << k.album;

  // Albums that are all empty still list, and the memory shows no children.
  FakeCamera empty;
  empty.memories[0] = {{"", {}}, {"A", {}}, {"B", {}}};
  CameraContents e = Load(empty);
  EXPECT_EQ(Describe(ListEntries(e, 0, 0, kLabels)), "A/6 B/6 ");
  EXPECT_FALSE(e.AlbumsHavePictures(0));
  EXPECT_TRUE(c.AlbumsHavePictures(0));
  EXPECT_EQ(e.Total(), 0);
}

TEST(CameraContents, TreeSelectionRules) {
  struct Case {
    // The first three values describe the clicked item, the next two the place current before the
    // click. An album's number is siblingsBefore + 1, so two siblings before it make album 3, and
    // its memory follows from parentImage.
    int image, parentImage, siblingsBefore, memory, album;
    bool fill;
    int listMemory, listAlbum, newMemory, newAlbum;
  } cases[] = {
      {kImageCamera, -1, 0, 1, 3, true, -1, 0, 1, 3},           // the camera keeps the current place
      {kImageCameraMemory, kImageCamera, 0, 1, 2, true, 0, 0, 0, 2},  // a memory keeps the album number
      {kImageMemoryCard, kImageCamera, 1, 0, 1, true, 1, 0, 1, 1},
      {kImageAlbum, kImageCameraMemory, 0, 1, 2, true, 0, 1, 0, 1},
      {kImageAlbum, kImageMemoryCard, 2, 0, 0, true, 1, 3, 1, 3},
      {kImagePicture, kImageAlbum, 0, 0, 1, false, -1, 0, 0, 1},
  };
  for (const Case& k : cases) {
    const TreeChoice t = ChooseTreeItem(k.image, k.parentImage, k.siblingsBefore, k.memory, k.album);
    EXPECT_EQ(t.fill, k.fill) << k.image;
    // A picture item asks for no refill, so its list fields carry no expectation; the current
    // place is still checked and must be unchanged.
    if (t.fill) {
      EXPECT_EQ(t.listMemory, k.listMemory) << k.image;
      EXPECT_EQ(t.listAlbum, k.listAlbum) << k.image;
    }
    EXPECT_EQ(t.currentMemory, k.newMemory) << k.image;
    EXPECT_EQ(t.currentAlbum, k.newAlbum) << k.image;
  }
}

TEST(CameraContents, AlbumItemsAndTheReopeningPath) {
  const std::vector<std::string> withOutside = {kNoAlbumName, "HOLIDAY", "PARTY", "FAMILY"};
  const std::vector<std::string> albumsOnly = {"HOLIDAY", "PARTY"};
  struct Case {
    const std::vector<std::string>* names;
    bool current;
    int album;
    // A zero-based position among the inserted album items, or -1 for none. Album 3 gives 3 - 1 =
    // 2 whether or not the names begin with the no-album marker, while album 4 of three finds no
    // item.
    int pathAlbum;
    // Expected true only for album 0 in the current memory when the names include the no-album
    // marker; with albums alone, album 0 gives false.
    bool pathIsMemory;
  } cases[] = {
      {&withOutside, true, 3, 2, false},  // album 3 is FAMILY, the third item
      {&withOutside, true, 1, 0, false},
      {&withOutside, true, 0, -1, true},  // album 0: the path stays at the memory
      {&withOutside, false, 1, -1, false},
      {&withOutside, true, 4, -1, false},  // a remembered album that is gone: the memory
      {&albumsOnly, true, 1, 0, false},
      {&albumsOnly, true, 2, 1, false},
      {&albumsOnly, true, 0, -1, false},
      {&albumsOnly, true, -1, -1, false},
  };
  for (const Case& k : cases) {
    const AlbumItems plan = PlanAlbumItems(*k.names, k.current, k.album);
    // The marker gets no tree item of its own: four names with it insert three items, two names
    // without it insert two.
    EXPECT_EQ(plan.inserted.size(), k.names->size() - (k.names == &withOutside ? 1 : 0));
    EXPECT_EQ(plan.pathAlbum, k.pathAlbum) << k.names->size() << " names, album " << k.album;
    EXPECT_EQ(plan.pathIsMemory, k.pathIsMemory) << k.names->size() << " names, album " << k.album;
  }
}

TEST(CameraContents, EntriesAreZeroFilledAndComparedWhole) {
  const CameraPictureEntry a = MakeEntry(1, 2, "ABCDEFGHIJKLMNOPQRST", 7, "0123456789ABCDEFGH");
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&a);
  EXPECT_EQ(a.model, 104);
  EXPECT_STREQ(a.albumName, "ABCDEFGHIJKLMN");  // 14 characters
  // albumName starts at byte 12, so these two checks cover albumName[14], the terminator, and
  // albumName[15], the spare byte.
  EXPECT_EQ(bytes[12 + 14], 0);
  EXPECT_EQ(bytes[12 + 15], 0);
  EXPECT_STREQ(a.pictureName, "0123456789ABCDE");  // 15 characters and the terminator
  // A record built over garbage equals one built over zeros.
  CameraPictureEntry b;
  std::memset(&b, 0xA5, sizeof b);
  b = MakeEntry(1, 2, "ABCDEFGHIJKLMNOPQRST", 7, "0123456789ABCDEFGH");
  EXPECT_TRUE(SameEntry(a, b));
  b.albumName[15] = 1;  // a spare byte differs: another record
  EXPECT_FALSE(SameEntry(a, b));
  // Only the memory differs here: the shorter names equal what the longer ones were cut to, so the
  // text cannot cause the mismatch.
  EXPECT_FALSE(SameEntry(a, MakeEntry(0, 2, "ABCDEFGHIJKLMN", 7, "0123456789ABCDE")));
}

TEST(CameraContents, SelectedTextsAndTheMarkerOnOk) {
  const MemoryLabels labels;
  struct Case {
    CameraPictureEntry e;
    const char* text;
  } cases[] = {
      {MakeEntry(0, 0, kNoAlbumName, 1, "TMB00001.ZPT"), "Camera Memory\\TMB00001.ZPT"},
      {MakeEntry(0, 1, "HOLIDAY", 2, "TMB00004.ZPT"), "Camera Memory\\HOLIDAY\\TMB00004.ZPT"},
      {MakeEntry(1, 2, "PARTY", 1, "TMB00006.ZPT"), "Memory Card\\PARTY\\TMB00006.ZPT"},
  };
  for (const Case& k : cases) EXPECT_EQ(SelectedText(k.e, labels), k.text);
  std::vector<CameraPictureEntry> chosen = {cases[0].e, cases[1].e};
  ClearNoAlbumMarkers(chosen);
  // SameEntry compares the spare bytes too, so clearing has to zero the whole marker; ending the
  // name at its first byte would leave the rest of it and fail here.
  EXPECT_TRUE(SameEntry(chosen[0], MakeEntry(0, 0, "", 1, "TMB00001.ZPT")));
  EXPECT_STREQ(chosen[1].albumName, "HOLIDAY");
}

TEST(CameraContents, AddMakesEntriesInOrderWithoutDuplicates) {
  FakeCamera camera = FreshCamera();
  // Gives the camera memory a second album, so that album numbers above 1 are tried there. The
  // camera now holds 7 pictures.
  camera.memories[0].push_back({"PARTY", {"TMB00007.ZPT"}});
  CameraContents c = Load(camera);
  const auto cameraList = ListEntries(c, -1, 0, kLabels);
  const auto memory0 = ListEntries(c, 0, 0, kLabels);  // HOLIDAY, PARTY, TMB00001, TMB00002
  const auto holiday = ListEntries(c, 0, 1, kLabels);
  const TreePosition atMemory0{0, 0, true};
  const TreePosition atHoliday{0, 1, false};
  struct Step {
    const std::vector<ListEntry>* list;
    // Indices into the list, handled in the order given. In memory0 two albums come first, so {3,
    // 2} gives picture 3 - 2 + 1 = 2 and then picture 1.
    std::vector<int> selected;
    TreePosition tree;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    // In the case of repeated pictures the second step adds nothing, HOLIDAY adds only its picture
    // 1, and the whole memory adds the three pictures still absent, which makes five entries.
    std::string expected;
  } cases[] = {
      {"a memory entry: group by group, pictures in number order",
       {{&cameraList, {0}, {0, 0, false}}},
       "0:0:1:TMB00001.ZPT 0:0:2:TMB00002.ZPT 0:1:1:TMB00003.ZPT 0:1:2:TMB00004.ZPT 0:2:1:TMB00007.ZPT "},
      {"an album entry: its position among the album entries is its number",
       {{&memory0, {1}, atMemory0}}, "0:2:1:TMB00007.ZPT "},
      {"picture entries: numbered from the first picture entry, album 0 at the memory",
       {{&memory0, {3, 2}, atMemory0}}, "0:0:2:TMB00002.ZPT 0:0:1:TMB00001.ZPT "},
      {"a picture entry while the current album is negative is outside any album",
       {{&memory0, {2}, {0, -1, false}}}, "0:0:1:TMB00001.ZPT "},
      {"pictures of an album", {{&holiday, {1}, atHoliday}}, "0:1:2:TMB00004.ZPT "},
      {"the same picture twice, by picture, album and memory, stays one entry",
       {{&holiday, {1}, atHoliday}, {&holiday, {1}, atHoliday}, {&memory0, {0}, atMemory0}, {&cameraList, {0}, {0, 0, false}}},
       "0:1:2:TMB00004.ZPT 0:1:1:TMB00003.ZPT 0:0:1:TMB00001.ZPT 0:0:2:TMB00002.ZPT 0:2:1:TMB00007.ZPT "},
      {"the card and the camera memory both", {{&cameraList, {1, 0}, {0, 0, false}}},
       "1:1:1:TMB00005.ZPT 1:2:1:TMB00006.ZPT 0:0:1:TMB00001.ZPT 0:0:2:TMB00002.ZPT 0:1:1:TMB00003.ZPT "
       "0:1:2:TMB00004.ZPT 0:2:1:TMB00007.ZPT "},
      {"an index outside the list adds nothing", {{&holiday, {5, -1}, atHoliday}}, ""},
  };
  for (const Case& k : cases) {
    // Shared by all steps of one case, so a later step meets the entries of the earlier ones; a
    // new case starts empty.
    std::vector<CameraPictureEntry> chosen;
    std::vector<std::string> texts;
    for (const Step& s : k.steps) AddEntries(c, *s.list, s.selected, s.tree, kLabels, chosen, texts);
    EXPECT_EQ(Describe(chosen), k.expected) << k.what;
    // Must hold before the loop, which indexes texts by the size of chosen.
    ASSERT_EQ(texts.size(), chosen.size()) << k.what;
    for (size_t i = 0; i < chosen.size(); ++i) EXPECT_EQ(texts[i], SelectedText(chosen[i], kLabels)) << k.what;
  }
}

TEST(CameraContents, AlbumNamesCarriedByTheEntries) {
  FakeCamera camera = FreshCamera();
  CameraContents c = Load(camera);
  std::vector<CameraPictureEntry> chosen;
  std::vector<std::string> texts;
  // Selects both memories at once. Entries 0 and 1 lie outside any album, 2 and 3 are the camera
  // memory's HOLIDAY, 4 is the card's HOLIDAY and 5 its PARTY.
  AddEntries(c, ListEntries(c, -1, 0, kLabels), {0, 1}, {0, 0, false}, kLabels, chosen, texts);
  ASSERT_EQ(chosen.size(), 6u);
  EXPECT_EQ(std::string(chosen[0].albumName), kNoAlbumName);
  EXPECT_STREQ(chosen[2].albumName, "HOLIDAY");
  EXPECT_STREQ(chosen[5].albumName, "PARTY");
  EXPECT_EQ(texts[0], "Camera Memory\\TMB00001.ZPT");
  EXPECT_EQ(texts[5], "Memory Card\\PARTY\\TMB00006.ZPT");
  // A picture entry whose text the selected list already shows is skipped.
  std::vector<std::string> shown = {"Memory Card\\HOLIDAY\\TMB00005.ZPT"};
  std::vector<CameraPictureEntry> none;
  // The chosen list is empty here, so only the text already in shown can cause the skip; the
  // returned 0 is the number of entries added.
  EXPECT_EQ(AddEntries(c, ListEntries(c, 1, 1, kLabels), {0}, {1, 1, false}, kLabels, none, shown), 0u);
}
