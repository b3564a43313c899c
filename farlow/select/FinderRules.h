// The rules of the Get Disk Pictures dialog that only compare and build
// strings: which tree entry is the next step towards the folder to open on,
// which shell entries the file list shows, how a list entry's text becomes a
// file or folder path, and how extensions are added and cut. Free of the
// Windows headers, so that they also build and run natively.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace finder {

// The tree records at most this many items from the desktop to the target.
constexpr int kMaxPathItems = 255;
// Paths and names are handled in buffers of this many characters.
constexpr size_t kMaxPathChars = 260;

std::string Upper(std::string text);
// Whether `text` begins with `prefix` (case-sensitive).
bool StartsWith(const std::string& text, const std::string& prefix);
// `folder` and `name` joined by one backslash.
std::string JoinPath(const std::string& folder, const std::string& name);

// A drive given as "C:" means its root "C:\".
std::string DriveRootTarget(std::string target);

// The special folder names the tree learns once, and the desktop directory.
struct ShellNames {
  std::string desktopDirectory;  // parsing name of the desktop directory
  std::string firstDesktopEntry; // display name of the first desktop entry (My Computer)
  std::string network;           // display name of Network Neighborhood
  std::string recycleBin;        // display name of the Recycle Bin
};

// One entry just inserted into the tree.
struct TreeEntry {
  std::string displayName;
  std::string parsingName;
  int step;  // path items recorded when the entry was inserted
};

// Whether the entry is the next item of the path from the desktop towards
// `target`. `awayFromDesktop` is the tree's flag: cleared when a special
// folder or the first desktop entry is taken.
bool IsNextStep(const std::string& target, const ShellNames& names, const TreeEntry& entry, bool& awayFromDesktop);
// The part of the target that the entry at `step` must be, compared in
// upper case by IsNextStep's general test.
std::string WantedPrefix(const std::string& target, int step);

// The file list's filter: "*.*" shows everything; otherwise an entry whose
// parsing name's text after its last '.' is, in upper case, the filter's
// extension. `upperFilter` is already in upper case.
bool MatchesFilter(const std::string& upperFilter, const std::string& parsingName);
// The extension the filter adds to names shown without one (".ZPT"), or
// nothing for "*.*".
std::string FilterExtension(const std::string& filter);
// `path` with the filter's extension appended unless it already has a '.'
// four characters from its end.
std::string WithFilterExtension(const std::string& path, const std::string& filter);
// Whether an entry text shows a three-character extension (".ZPT").
bool ShowsExtension(const std::string& text);
// The text a directly added file gets in the selected list.
std::string SelectedListText(const std::string& entryText, bool extensionsShown);

// Whether `path` is among `paths`, compared in upper case.
bool ContainsPath(const std::vector<std::string>& paths, const std::string& path);

// What the dialog knows when it turns an entry text into a path.
struct ResolveContext {
  std::string currentFolder;  // the tree's current folder path
  ShellNames names;
  // Whether the file at this path can be added (readable, big enough).
  std::function<bool(const std::string& path)> isPictureFile;
  // The same, after adding the filter's extension; sets the found path.
  std::function<bool(const std::string& path, std::string& found)> resolveWithExtension;
  // The shell's display name of the root of drive `letter`, or "".
  std::function<std::string(char letter)> driveDisplayName;
};
struct Resolved {
  bool isFile = false;
  std::string path;
};
// A special folder, a file of the current folder (as shown or with the
// filter's extension), a drive whose display name begins with the text, or
// else a folder of the current folder.
Resolved ResolveEntry(const ResolveContext& context, const std::string& entryText);

// Whether a file found by a folder search has attributes a picture may
// have: exactly normal, or archive or read-only set.
bool HasFileAttributesOfPicture(unsigned long attributes);
// Files of this size or less are not pictures.
constexpr unsigned long long kMinPictureBytes = 10241;

}  // namespace finder
