// String rules of the Get Disk Pictures dialog's tree, file list and Add.
#include "farlow/select/FinderRules.h"

#include <cctype>

namespace finder {

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '\\') return folder + name;
  return folder + "\\" + name;
}

std::string DriveRootTarget(std::string target) {
  if (target.size() == 2 && target[1] == ':') target += '\\';
  return target;
}

std::string WantedPrefix(const std::string& target, int step) {
  // The backslash that ends the part of the path this step stands for: the
  // first one belongs to the drive root ("C:\"), later ones are cut off.
  const int wanted = step - 1;
  int seen = 0;
  const size_t limit = target.size() < kMaxPathChars ? target.size() : kMaxPathChars;
  for (size_t i = 0; i < limit; ++i) {
    if (target[i] != '\\') continue;
    if (++seen != wanted) continue;
    if (seen == 1) {
      if (target.size() == 3 && target[1] == ':') return target;
      return target.substr(0, i + 1);
    }
    return target.substr(0, i);
  }
  return target;
}

namespace {

// A special folder name matches only when the shell gave one: an empty name
// would otherwise be a prefix of every path.
bool SameName(const std::string& a, const std::string& name) { return !name.empty() && a == name; }

bool GeneralTest(const std::string& target, const TreeEntry& entry, bool& away) {
  if (entry.step == 1) {
    away = false;
    return true;
  }
  if (entry.step < 1) return false;
  return Upper(entry.parsingName) == Upper(WantedPrefix(target, entry.step));
}

}  // namespace

bool IsNextStep(const std::string& target, const ShellNames& names, const TreeEntry& entry, bool& away) {
  const std::string& d = names.desktopDirectory;
  const std::string& n = entry.displayName;
  if (!d.empty() && StartsWith(target, d)) {
    if (StartsWith(entry.parsingName, d) && StartsWith(target, entry.parsingName))
      return true;
  }
  if (!away) {
    if (n == target && (SameName(n, names.firstDesktopEntry) || SameName(target, names.network) ||
                        SameName(target, names.recycleBin)))
      return true;
    return GeneralTest(target, entry, away);
  }
  for (const std::string* special : {&names.network, &names.recycleBin}) {
    if (special->empty() || !StartsWith(target, *special)) continue;
    if (n == *special) {
      away = false;
      return true;
    }
    const size_t slash = target.rfind('\\');
    return GeneralTest(slash == std::string::npos ? target : target.substr(slash + 1), entry, away);
  }
  if (SameName(n, names.firstDesktopEntry) || SameName(n, names.network) || SameName(n, names.recycleBin)) {
    away = false;
    return true;
  }
  return GeneralTest(target, entry, away);
}

bool MatchesFilter(const std::string& upperFilter, const std::string& parsingName) {
  if (upperFilter == "*.*") return true;
  const size_t dot = parsingName.rfind('.');
  if (dot == std::string::npos) return false;
  return "*." + Upper(parsingName.substr(dot + 1)) == upperFilter;
}

std::string FilterExtension(const std::string& filter) {
  if (filter == "*.*" || filter.empty()) return {};
  return filter.substr(1);
}

std::string WithFilterExtension(const std::string& path, const std::string& filter) {
  if (path.size() < 4 || path[path.size() - 4] != '.') return path + FilterExtension(filter);
  return path;
}

bool ShowsExtension(const std::string& text) { return text.size() >= 5 && text[text.size() - 4] == '.'; }

std::string SelectedListText(const std::string& entryText, bool extensionsShown) {
  if (!extensionsShown && entryText.size() >= 4 && entryText[entryText.size() - 4] == '.')
    return entryText.substr(0, entryText.size() - 4);
  return entryText;
}

bool ContainsPath(const std::vector<std::string>& paths, const std::string& path) {
  const std::string upper = Upper(path);
  for (const std::string& p : paths)
    if (Upper(p) == upper) return true;
  return false;
}

Resolved ResolveEntry(const ResolveContext& c, const std::string& entry) {
  for (const std::string* special : {&c.names.firstDesktopEntry, &c.names.network, &c.names.recycleBin})
    if (!special->empty() && StartsWith(entry, *special)) return {false, *special};
  std::string found;
  auto asFile = [&](const std::string& candidate) {
    if (c.isPictureFile && c.isPictureFile(candidate)) {
      found = candidate;
      return true;
    }
    return c.resolveWithExtension && c.resolveWithExtension(candidate, found);
  };
  std::string candidate;
  if (c.currentFolder.empty()) {
    if (!c.names.desktopDirectory.empty() && asFile(JoinPath(c.names.desktopDirectory, entry))) return {true, found};
    candidate = entry;
  } else {
    candidate = JoinPath(c.currentFolder, entry);
  }
  if (asFile(candidate)) return {true, found};
  if (c.driveDisplayName && !entry.empty()) {
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      const std::string shown = c.driveDisplayName(letter);
      if (shown.compare(0, entry.size(), entry) == 0) return {false, std::string(1, letter) + ":\\"};
    }
  }
  return {false, candidate};
}

bool HasFileAttributesOfPicture(unsigned long attributes) {
  constexpr unsigned long kReadOnly = 0x1, kArchive = 0x20, kNormal = 0x80;
  return attributes == kNormal || (attributes & (kArchive | kReadOnly)) != 0;
}

}  // namespace finder
