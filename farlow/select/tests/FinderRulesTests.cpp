// The string rules of the Get Disk Pictures dialog, on the host and under wine.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "farlow/select/FinderRules.h"

namespace {

using namespace finder;

const ShellNames kNames{"C:\\users\\me\\Desktop", "My Computer", "Network Neighborhood", "Recycle Bin"};

// Walks a target through a shell of the usual shape, level by level, as the
// tree records its path: returns the parsing names of the recorded steps.
struct Level {
  std::vector<TreeEntry> entries;  // display and parsing names; step filled here
};

TEST(FinderNextStep, DriveFolderAndSubFolderAreRecordedInTurn) {
  const std::string target = "C:\\Pictures\\Trip";
  struct Case { std::string display, parsing; int step; bool away, want; } cases[] = {
      // The first desktop entry is always the first step; later desktop
      // entries are measured against the drive root.
      {"My Computer", "::{20D04FE0}", 1, false, true},
      {"Recycle Bin", "::{645FF040}", 2, false, false},
      {"C:", "C:\\", 2, true, true},
      {"D:", "D:\\", 3, true, false},
      {"Pictures", "C:\\Pictures", 3, true, true},
      {"pictures", "c:\\PICTURES", 3, true, true},  // compared in upper case
      {"Pict", "C:\\Pict", 3, true, false},
      {"Trip", "C:\\Pictures\\Trip", 4, true, true},
      {"Trip2", "C:\\Pictures\\Trip2", 4, true, false},
      {"Below", "C:\\Pictures\\Trip\\Below", 5, true, false},
  };
  for (const Case& c : cases) {
    bool away = c.away;
    EXPECT_EQ(IsNextStep(target, kNames, {c.display, c.parsing, c.step}, away), c.want) << c.parsing;
    if (c.step == 1) EXPECT_FALSE(away);
  }
}

TEST(FinderNextStep, WantedPrefixByStep) {
  struct Case { const char* target; int step; const char* want; } cases[] = {
      {"C:\\", 2, "C:\\"},         {"C:\\a\\b", 2, "C:\\"},      {"C:\\a\\b", 3, "C:\\a"},
      {"C:\\a\\b", 4, "C:\\a\\b"}, {"C:\\a\\b", 9, "C:\\a\\b"},  {"C:\\a\\b\\", 4, "C:\\a\\b"},
      {"\\\\srv\\share", 2, "\\"}, {"Share", 2, "Share"},        {"", 3, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(WantedPrefix(c.target, c.step), c.want) << c.target << " " << c.step;
  // Backslashes past the 260th character are not counted.
  const std::string longTarget = "C:\\" + std::string(300, 'a') + "\\b";
  EXPECT_EQ(WantedPrefix(longTarget, 3), longTarget);
}

TEST(FinderNextStep, TargetInTheDesktopDirectoryGoesThroughTheDesktopEntries) {
  const std::string target = "C:\\users\\me\\Desktop\\Album\\Day";
  struct Case { std::string parsing; int step; bool want; } cases[] = {
      {"C:\\users\\me\\Desktop\\Album", 2, true},
      {"C:\\users\\me\\Desktop\\Albums", 2, false},
      {"C:\\users\\me\\Desktop\\Album\\Day", 3, true},
      {"C:\\", 3, false},  // the drive, under My Computer, is not the way there
  };
  for (const Case& c : cases) {
    bool away = false;
    EXPECT_EQ(IsNextStep(target, kNames, {"x", c.parsing, c.step}, away), c.want) << c.parsing;
  }
}

TEST(FinderNextStep, SpecialFolders) {
  // Named as the target, at the desktop level.
  bool away = false;
  EXPECT_TRUE(IsNextStep("Recycle Bin", kNames, {"Recycle Bin", "::{645FF040}", 2}, away));
  // Under a special folder, its name is the step and clears the flag; the
  // rest of the target is its last component.
  away = true;
  EXPECT_TRUE(IsNextStep("Network Neighborhood\\srv", kNames, {"Network Neighborhood", "::{net}", 2}, away));
  EXPECT_FALSE(away);
  away = true;
  EXPECT_TRUE(IsNextStep("Network Neighborhood\\srv", kNames, {"srv", "srv", 3}, away));
  EXPECT_TRUE(away);
  away = true;
  EXPECT_TRUE(IsNextStep("C:\\x", kNames, {"My Computer", "::{20D04FE0}", 4}, away));
  EXPECT_FALSE(away);
  // Names the shell did not give match nothing: with no network name every
  // target would otherwise start with it.
  ShellNames noNetwork = kNames;
  noNetwork.network.clear();
  away = true;
  EXPECT_TRUE(IsNextStep("C:\\x", noNetwork, {"C:", "C:\\", 2}, away));
  away = true;
  EXPECT_FALSE(IsNextStep("C:\\x", noNetwork, {"", "", 2}, away));
}

TEST(FinderFilter, MatchesByTheTextAfterTheLastDot) {
  struct Case { const char* filter; const char* name; bool want; } cases[] = {
      {"*.ZPT", "C:\\a\\b.ZPT", true},   {"*.ZPT", "C:\\a\\b.zpt", true},   {"*.ZPT", "C:\\a\\b.zpt.txt", false},
      {"*.ZPT", "C:\\a\\b.txt.zpt", true}, {"*.ZPT", "C:\\a\\b.ZPTX", false}, {"*.ZPT", "C:\\a\\noext", false},
      {"*.ZPT", "C:\\a.b\\noext", false}, {"*.ZPT", "", false},               {"*.*", "::{21EC2020}", true},
      {"*.ZPT", "b.", false},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchesFilter(c.filter, c.name), c.want) << c.name;
}

TEST(FinderFilter, ExtensionsAddedShownAndCut) {
  EXPECT_EQ(FilterExtension("*.ZPT"), ".ZPT");
  EXPECT_EQ(FilterExtension("*.*"), "");
  struct Add { const char* path; const char* want; } adds[] = {
      {"C:\\a\\pic", "C:\\a\\pic.ZPT"}, {"C:\\a\\pic.ZPT", "C:\\a\\pic.ZPT"}, {"C:\\a\\pic.zp", "C:\\a\\pic.zp.ZPT"},
      {"abc", "abc.ZPT"},               {".ZPT", ".ZPT"},                      {"", ".ZPT"},
  };
  for (const Add& a : adds) EXPECT_EQ(WithFilterExtension(a.path, "*.ZPT"), a.want) << a.path;
  EXPECT_EQ(WithFilterExtension("C:\\a\\pic", "*.*"), "C:\\a\\pic");
  struct Shown { const char* text; bool shows; const char* hiddenText; } shown[] = {
      {"PIC.ZPT", true, "PIC"}, {"A.ZPT", true, "A"}, {".ZPT", false, ""}, {"PIC", false, "PIC"}, {"P.ZP", false, "P.ZP"},
  };
  for (const Shown& s : shown) {
    EXPECT_EQ(ShowsExtension(s.text), s.shows) << s.text;
    EXPECT_EQ(SelectedListText(s.text, false), s.hiddenText) << s.text;
    EXPECT_EQ(SelectedListText(s.text, true), s.text) << s.text;
  }
}

TEST(FinderPaths, JoinDriveRootAndUpperCaseComparison) {
  EXPECT_EQ(JoinPath("C:\\", "a.ZPT"), "C:\\a.ZPT");
  EXPECT_EQ(JoinPath("C:\\x", "a.ZPT"), "C:\\x\\a.ZPT");
  EXPECT_EQ(DriveRootTarget("C:"), "C:\\");
  EXPECT_EQ(DriveRootTarget("C:\\"), "C:\\");
  EXPECT_EQ(DriveRootTarget("CD"), "CD");
  const std::vector<std::string> paths{"C:\\Pics\\One.ZPT", "C:\\Pics\\two.zpt"};
  EXPECT_TRUE(ContainsPath(paths, "c:\\pics\\ONE.zpt"));
  EXPECT_TRUE(ContainsPath(paths, "C:\\PICS\\TWO.ZPT"));
  EXPECT_FALSE(ContainsPath(paths, "C:\\Pics\\One.ZPT2"));
  struct Attr { unsigned long attributes; bool want; } attrs[] = {
      {0x80, true}, {0x20, true}, {0x01, true}, {0x21, true}, {0x22, true}, {0x02, false}, {0x10, false}, {0x82, false},
  };
  for (const Attr& a : attrs) EXPECT_EQ(HasFileAttributesOfPicture(a.attributes), a.want) << a.attributes;
}

// A folder tree of files and their sizes standing in for the disk.
struct FakeDisk {
  std::map<std::string, unsigned long long> sizes;  // upper-case path -> bytes
  ResolveContext Context(const std::string& current) const {
    ResolveContext c;
    c.currentFolder = current;
    c.names = kNames;
    c.isPictureFile = [this](const std::string& p) {
      auto it = sizes.find(Upper(p));
      return it != sizes.end() && it->second >= kMinPictureBytes;
    };
    c.resolveWithExtension = [c](const std::string& p, std::string& found) {
      const std::string with = WithFilterExtension(p, "*.ZPT");
      if (!c.isPictureFile(with)) return false;
      found = with;
      return true;
    };
    c.driveDisplayName = [](char letter) {
      if (letter == 'C') return std::string("Local Disk (C:)");
      if (letter == 'D') return std::string("CD-ROM (D:)");
      return std::string();
    };
    return c;
  }
};

TEST(FinderResolve, OrderOfTheRules) {
  FakeDisk disk;
  disk.sizes = {{"C:\\PICS\\BIG.ZPT", 10241},
                {"C:\\PICS\\SMALL.ZPT", 10240},
                {"C:\\PICS\\LOCAL.ZPT", 20000},
                {"C:\\USERS\\ME\\DESKTOP\\ONDESK.ZPT", 20000},
                {"ONDESK2.ZPT", 20000}};
  struct Case { std::string current, entry; bool isFile; std::string path; } cases[] = {
      {"C:\\Pics", "BIG.ZPT", true, "C:\\Pics\\BIG.ZPT"},
      {"C:\\Pics", "BIG", true, "C:\\Pics\\BIG.ZPT"},          // shown without its extension
      {"C:\\Pics", "SMALL.ZPT", false, "C:\\Pics\\SMALL.ZPT"},  // 10240 bytes: a folder
      {"C:\\Pics\\", "BIG.ZPT", true, "C:\\Pics\\BIG.ZPT"},
      {"C:\\Pics", "Sub", false, "C:\\Pics\\Sub"},
      {"C:\\Pics", "My Computer", false, "My Computer"},
      {"C:\\Pics", "Recycle Bin", false, "Recycle Bin"},
      {"C:\\Pics", "Local", true, "C:\\Pics\\Local.ZPT"},  // a file before a drive
      {"C:\\Pics", "Local Disk", false, "C:\\"},            // a prefix of a drive's name
      {"", "ONDESK", true, "C:\\users\\me\\Desktop\\ONDESK.ZPT"},
      {"", "ONDESK2.ZPT", true, "ONDESK2.ZPT"},
      {"", "Folder", false, "Folder"},
  };
  for (const Case& c : cases) {
    const Resolved r = ResolveEntry(disk.Context(c.current), c.entry);
    EXPECT_EQ(r.isFile, c.isFile) << c.current << " | " << c.entry;
    EXPECT_EQ(r.path, c.path) << c.current << " | " << c.entry;
  }
  // Special folder names the shell did not give are no prefix of everything.
  ResolveContext noNames = disk.Context("C:\\Pics");
  noNames.names = ShellNames{};
  EXPECT_EQ(ResolveEntry(noNames, "BIG").path, "C:\\Pics\\BIG.ZPT");
}

}  // namespace
