// The thumbnail pane's layout, hit testing, selection rules and scrolling.
#include "farlow/window/ThumbGrid.h"

#include <algorithm>

#include "farlow/core/PictureInfo.h"

int LayoutThumbnails(ThumbGridLayout& layout, const GridRect* rect, int count) {
  using namespace thumbgrid;
  layout.rect = GridRect{};
  layout.relayout = 1;
  layout.scrollRange = 0;
  layout.columns = 0;
  if (!rect || rect->Empty()) return 0;
  layout.rect = *rect;
  const int rows = (rect->bottom - rect->top - kMargin) / kPitchY;
  layout.columns = (rect->right - rect->left - kMargin) / kPitchX;
  layout.firstRow = 0;
  layout.visibleCells = rows * layout.columns;
  if (layout.columns <= 0 || layout.visibleCells >= count) return 0;
  const int totalRows = count / layout.columns + (count % layout.columns ? 1 : 0);
  layout.scrollRange = (totalRows - layout.visibleCells / layout.columns) * kScrollPerRow;
  return 1;
}

namespace thumbgrid {

bool Contains(const GridRect& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

GridRect Inset(const GridRect& r, int by) { return {r.left + by, r.top + by, r.right - by, r.bottom - by}; }

GridRange VisibleRange(const ThumbGridLayout& layout, int count) {
  const int first = std::min(layout.columns * layout.firstRow, count);
  return {first, std::min(first + layout.visibleCells, count)};
}

PaintStart StartPaint(ThumbGridLayout& layout) {
  if (!layout.relayout) return {{layout.rect.right, layout.rect.bottom}, false};
  layout.relayout = 0;
  return {{layout.rect.left + kMargin, layout.rect.top + kMargin}, true};
}

GridRect CellRect(int slot, int x, int y, int columns) {
  const int left = x + kPitchX * (slot % columns);
  const int top = y + kPitchY * (slot / columns);
  return {left, top, left + kCellSize, top + kCellSize};
}

bool CellFits(const GridRect& cell, int right, int bottom) { return cell.bottom <= bottom && cell.right <= right; }

GridRect ThumbnailPlace(const GridRect& cell, int rotation) {
  const bool turned = rotation % 2 != 0;
  const int dx = turned ? 15 : 5, dy = turned ? 5 : 15;
  const int w = turned ? kThumbShort : kThumbLong, h = turned ? kThumbLong : kThumbShort;
  return {cell.left + dx, cell.top + dy, cell.left + dx + w, cell.top + dy + h};
}

GridPoint LabelAnchor(const GridRect& cell) { return {cell.left + kCellSize / 2, cell.bottom + 5}; }

void FormatLabel(char (&label)[kLabelSize], const char* name, size_t nameSize) {
  CopyBounded(label, sizeof label, name ? name : "", name ? nameSize : 0);
}

bool QualifyingPress(int keyFlags) {
  return keyFlags == kLeftButton || keyFlags == (kLeftButton | kShift) || keyFlags == (kLeftButton | kControl);
}

int HitTest(const ThumbGridLayout& layout, const std::vector<GridRect>& cells, int x, int y) {
  if (!Contains(layout.rect, x, y)) return -1;
  const GridRange range = VisibleRange(layout, static_cast<int>(cells.size()));
  for (int i = range.first; i < range.end; ++i)
    if (Contains(cells[i], x, y)) return i;
  return -1;
}

int FirstSelected(const std::vector<int32_t>& selected) {
  for (size_t i = 0; i < selected.size(); ++i)
    if (selected[i]) return static_cast<int>(i);
  return -1;
}

SelectionChange SetAllSelected(std::vector<int32_t>& selected, int state) {
  const int16_t value = static_cast<int16_t>(state);
  SelectionChange change;
  for (int32_t& flag : selected) {
    if (value != -1) flag = value;
    if (flag) ++change.count;
  }
  change.invalidate = value != -1;
  return change;
}

SelectionChange ExtendSelection(std::vector<int32_t>& selected, int selectedCount, int pending, bool canDraw) {
  SelectionChange change;
  const int n = static_cast<int>(selected.size());
  if (selectedCount < 1) {
    change.count = selectedCount;
    return change;
  }
  // A pending position that names no picture (the list changed) extends nothing.
  if (!canDraw || pending < 0 || pending >= n) return change;
  int above = -1, below = -1;
  for (int i = pending; i >= 0; --i) {
    if (!selected[i]) continue;
    if (above < 0) {
      if (i == pending) {
        // Shift+click on a selected picture: it stays, alone when others were.
        if (selectedCount <= 1) {
          change.count = selectedCount;
          return change;
        }
        change = SetAllSelected(selected, 0);
        selected[pending] = 1;
        change.redraw.push_back(pending);
        change.count = 1;
        return change;
      }
      above = i;
    }
    selected[i] = 0;
  }
  for (int i = pending + 1; i < n; ++i) {
    if (!selected[i]) continue;
    if (below < 0) below = i;
    selected[i] = 0;
  }
  int from = pending, to = pending;
  if (below < 0) {
    from = above >= 0 ? above : 0;
  } else if (above < 0) {
    to = below;
  } else if (below - pending >= pending - above) {
    from = above;
  } else {
    to = below;
  }
  for (int i = from; i <= to; ++i) {
    selected[i] = 1;
    ++change.count;
  }
  change.invalidate = true;
  return change;
}

SelectionChange ReleaseClick(std::vector<int32_t>& selected, const std::vector<GridRect>& cells, PendingClick& pending,
                             int selectedCount, int x, int y, bool canDraw) {
  const int n = static_cast<int>(std::min(selected.size(), cells.size()));
  if (!pending.active || !pending.picture) return SetAllSelected(selected, 0);
  const int p = pending.index;
  if (p < 0 || p >= n || !Contains(cells[p], x, y)) {
    // Released off the pressed picture, or the pressed position is no longer listed.
    SelectionChange change = SetAllSelected(selected, 0);
    ClearPendingClick(pending);
    return change;
  }
  SelectionChange change;
  if (pending.keyFlags == (kLeftButton | kShift)) {
    change = ExtendSelection(selected, selectedCount, p, canDraw);
  } else if (pending.keyFlags == (kLeftButton | kControl)) {
    selected[p] = selected[p] ? 0 : 1;
    change = SetAllSelected(selected, -1);
    change.redraw.push_back(p);
  } else {
    const bool was = selected[p] != 0;
    change = SetAllSelected(selected, 0);
    change.count += 1;
    selected[p] = 1;
    if (!was) change.redraw.push_back(p);
  }
  ClearPendingClick(pending);
  return change;
}

void SetPendingClick(PendingClick& pending, int keyFlags, int index, void* picture) {
  pending.active = 1;
  pending.keyFlags = keyFlags;
  pending.index = index;
  pending.picture = picture;
}

void ClearPendingClick(PendingClick& pending) {
  pending.active = 0;
  pending.index = -1;
  pending.picture = nullptr;
}

int ScrollPage(const ThumbGridLayout& layout) {
  return layout.columns > 0 ? layout.visibleCells / layout.columns * kScrollPerRow : 2 * kScrollPerRow;
}

ScrollMove ScrollThumbnails(ThumbGridLayout& layout, int code, int current, int thumbPosition) {
  if (layout.scrollRange <= 0) return {false, current};
  int position = current;
  switch (code) {
    case kLineUp: position -= kScrollPerRow; break;
    case kLineDown: position += kScrollPerRow; break;
    case kPageUp: position -= ScrollPage(layout); break;
    case kPageDown: position += ScrollPage(layout); break;
    case kThumbPosition: position = thumbPosition; break;
    case kTop: position = 0; break;
    case kBottom: position = layout.scrollRange; break;
    default: break;  // the thumb while dragged, the end of a scroll
  }
  position = std::clamp(position, 0, layout.scrollRange);
  if (position == current) return {false, position};
  layout.firstRow = position / kScrollPerRow;
  layout.relayout = 1;
  return {true, position};
}

}  // namespace thumbgrid
