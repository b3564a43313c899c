// The camera connection's window-free rules.
#include "farlow/core/ConnectionRules.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "farlow/core/PictureIdentity.h"
#include "framework/TextNumbers.h"
#include "hestrum/ResourceIds.h"

namespace rules {

int OutputWidthFor(int transferSize, int currentWidth) {
  switch (transferSize) {
    case 0: return 1280;
    case 1: return 960;
    case 2: return 640;
    case 3: return 320;
    default: return currentWidth;
  }
}

int TransferSizeForWidth(int width) {
  switch (width) {
    case 320: return 3;
    case 640: return 2;
    case 960: return 1;
    default: return 0;
  }
}

FontSpec ParseFontSpec(std::string_view spec) {
  FontSpec font;
  for (size_t eq = spec.find('='); eq != std::string_view::npos; eq = spec.find('=', eq + 1)) {
    if (eq == 0) continue;
    const size_t end = std::min(spec.find(',', eq + 1), spec.size());
    const int value = fw::ParseDecimalInt(spec.substr(eq + 1, end - eq - 1));
    switch (spec[eq - 1]) {
      case 'H': font.height = (value >= 0 && value <= 20) ? value : 8; break;
      case 'W': font.weight = (value >= 0 && value <= 900 && value % 100 == 0) ? value : 400; break;
      case 'C': {
        static constexpr int kSets[] = {0, 1, 2, 128, 129, 136, 255};
        font.charset = std::find(std::begin(kSets), std::end(kSets), value) != std::end(kSets) ? value : 0;
        break;
      }
      default: break;
    }
  }
  return font;
}

std::vector<std::string> EraseIdentities(const std::vector<CameraPictureEntry>& chosen) {
  // Keyed so that the highest picture of each album, the card before camera
  // memory, goes first; a picture chosen twice keeps its first entry.
  std::map<int64_t, const CameraPictureEntry*, std::greater<int64_t>> byKey;
  for (const CameraPictureEntry& e : chosen) {
    const int64_t key = int64_t{e.album} * 1000 + e.picture + (e.memoryType == 1 ? 100000 : 0);
    byKey.emplace(key, &e);
  }
  std::vector<std::string> out;
  out.reserve(byKey.size());
  for (const auto& [key, e] : byKey) {
    const std::string_view album(e->albumName, strnlen(e->albumName, sizeof e->albumName));
    const std::string_view name(e->pictureName, strnlen(e->pictureName, sizeof e->pictureName));
    out.push_back(FormatEraseIdentity(e->memoryType, e->album, e->picture, album, name));
  }
  return out;
}

std::vector<int16_t> SelectedPositions(const std::vector<bool>& selected, int selectedCount) {
  std::vector<int16_t> out;
  for (size_t i = 0; i < selected.size() && static_cast<int>(out.size()) < selectedCount; ++i)
    if (selected[i]) out.push_back(static_cast<int16_t>(i + 1));
  return out;
}

ProgressKind ProgressKindFor(int kind, int part) {
  switch (kind) {
    case 0: return {IDS_PROGRESS_GETTING, IDS_PROGRESS_GETTING, 0, false};
    case 1: return {part == 1 ? unsigned{IDS_PROGRESS_PROCESSING} : unsigned{IDS_PROGRESS_GETTING}, IDS_PROGRESS_PROCESSING, 0, true};
    case 2: return {IDS_PROGRESS_PROCESSING, IDS_PROGRESS_PROCESSING, 0, false};
    case 3: return {IDS_PROGRESS_TRANSFERRING, IDS_PROGRESS_TRANSFERRING, 0, true};
    case 4: return {IDS_PROGRESS_TRANSFERRING, IDS_PROGRESS_TRANSFERRING, 0, false};
    case 8: return {IDS_PROGRESS_ERASING, IDS_PROGRESS_ERASING, IDS_MSG_DO_NOT_EJECT, false};
    default: return {0, 0, 0, false};
  }
}

}  // namespace rules
