// Host tests of the thumbnail pane's model: grid geometry and scroll ranges,
// the visible range and hit testing, and selection with plain, Shift and
// Ctrl clicks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "farlow/window/ThumbGrid.h"

namespace {

using namespace thumbgrid;

// Flags as text, one digit per picture: "0110" has positions 1 and 2 selected.
std::vector<int32_t> Flags(const std::string& text) {
  std::vector<int32_t> flags;
  for (char c : text) flags.push_back(c - '0');
  return flags;
}
std::string Text(const std::vector<int32_t>& flags) {
  std::string text;
  for (int32_t f : flags) text += static_cast<char>('0' + f);
  return text;
}
std::string Text(const GridRect& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + ")";
}

// A pane of w x h at (10, 20) laid out for count pictures.
ThumbGridLayout Laid(int w, int h, int count, int* result = nullptr) {
  ThumbGridLayout layout;
  const GridRect rect{10, 20, 10 + w, 20 + h};
  const int r = LayoutThumbnails(layout, &rect, count);
  if (result) *result = r;
  return layout;
}

// The cells a numbered paint gives the visible pictures; the others keep
// what they had (here: empty).
std::vector<GridRect> NumberedCells(ThumbGridLayout layout, int count) {
  std::vector<GridRect> cells(count);
  const PaintStart start = StartPaint(layout);
  const GridRange range = VisibleRange(layout, count);
  for (int i = range.first, slot = 0; i < range.end; ++i, ++slot)
    cells[i] = CellRect(slot, start.origin.x, start.origin.y, layout.columns);
  return cells;
}

TEST(ThumbGridLayout, GeometryAndScrollRanges) {
  struct Case {
    int w, h, count;
    int result, columns, visibleCells, scrollRange;
  } cases[] = {
      {117, 400, 5, 0, 0, 0, 0},       // narrower than 13 + 105: no columns, no scrolling
      {118, 133, 1, 0, 1, 1, 0},       // exactly one cell
      {118, 133, 2, 1, 1, 1, 100},
      {328, 253, 7, 1, 3, 6, 100},     // 3 x 2 with 7 pictures: one more row
      {432, 372, 6, 0, 3, 6, 0},       // just short of a fourth column and a third row
      {328, 253, 6, 0, 3, 6, 0},       // everything fits
      {328, 253, 12, 1, 3, 6, 200},
      {328, 253, 13, 1, 3, 6, 300},
      {328, 253, 0, 0, 3, 6, 0},
      {328, 132, 4, 1, 3, 0, 200},     // no whole row fits: every row scrolls
      {12, 12, 3, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    int result = -1;
    const ThumbGridLayout layout = Laid(c.w, c.h, c.count, &result);
    const std::string at = std::to_string(c.w) + " x " + std::to_string(c.h) + ", " + std::to_string(c.count);
    EXPECT_EQ(result, c.result) << at;
    EXPECT_EQ(layout.columns, c.columns) << at;
    EXPECT_EQ(layout.visibleCells, c.visibleCells) << at;
    EXPECT_EQ(layout.scrollRange, c.scrollRange) << at;
    EXPECT_EQ(layout.relayout, 1) << at;
    EXPECT_EQ(Text(layout.rect), Text(GridRect{10, 20, 10 + c.w, 20 + c.h})) << at;
  }
}

TEST(ThumbGridLayout, NoOrEmptyRectangleEmptiesThePane) {
  ThumbGridLayout layout = Laid(328, 253, 12);
  layout.firstRow = 1;
  layout.relayout = 0;
  EXPECT_EQ(LayoutThumbnails(layout, nullptr, 12), 0);
  EXPECT_TRUE(layout.rect.Empty());
  EXPECT_EQ(layout.columns, 0);
  EXPECT_EQ(layout.scrollRange, 0);
  EXPECT_EQ(layout.relayout, 1);
  const GridRect flat{10, 20, 300, 20};
  layout = Laid(328, 253, 12);
  EXPECT_EQ(LayoutThumbnails(layout, &flat, 12), 0);
  EXPECT_TRUE(layout.rect.Empty());
  // Nothing is visible or hit in an empty pane.
  EXPECT_EQ(HitTest(layout, std::vector<GridRect>(12, GridRect{0, 0, 1000, 1000}), 50, 50), -1);
  // A new layout starts at the top again.
  layout.firstRow = 3;
  LayoutThumbnails(layout, &flat, 12);
  const GridRect pane{0, 0, 328, 253};
  LayoutThumbnails(layout, &pane, 12);
  EXPECT_EQ(layout.firstRow, 0);
}

TEST(ThumbGridLayout, PaintsNumberedCellsAfterLayoutAndKeepsThemOtherwise) {
  ThumbGridLayout layout = Laid(328, 253, 7);
  PaintStart start = StartPaint(layout);
  EXPECT_TRUE(start.numbered);
  EXPECT_EQ(start.origin.x, 23);
  EXPECT_EQ(start.origin.y, 33);
  EXPECT_EQ(layout.relayout, 0);
  start = StartPaint(layout);
  EXPECT_FALSE(start.numbered);
  EXPECT_EQ(start.origin.x, 338);  // the pane's bottom-right corner
  EXPECT_EQ(start.origin.y, 273);
}

TEST(ThumbGridLayout, CellsThumbnailsAndLabels) {
  EXPECT_EQ(Text(CellRect(0, 23, 33, 3)), "(23,33,113,123)");
  EXPECT_EQ(Text(CellRect(2, 23, 33, 3)), "(233,33,323,123)");
  EXPECT_EQ(Text(CellRect(4, 23, 33, 3)), "(128,153,218,243)");
  EXPECT_EQ(Text(CellRect(3, 23, 33, 1)), "(23,393,113,483)");
  const GridRect cell{100, 200, 190, 290};
  struct Place { int rotation; const char* place; } places[] = {
      {0, "(105,215,185,275)"}, {1, "(115,205,175,285)"}, {2, "(105,215,185,275)"}, {3, "(115,205,175,285)"},
  };
  for (const auto& p : places) EXPECT_EQ(Text(ThumbnailPlace(cell, p.rotation)), p.place) << p.rotation;
  EXPECT_EQ(LabelAnchor(cell).x, 145);
  EXPECT_EQ(LabelAnchor(cell).y, 295);
  struct Fit { int right, bottom; bool fits; } fits[] = {
      {190, 290, true}, {189, 290, false}, {190, 289, false}, {500, 500, true}, {100, 500, false},
  };
  for (const auto& f : fits) EXPECT_EQ(CellFits(cell, f.right, f.bottom), f.fits) << f.right << "," << f.bottom;
}

TEST(ThumbGridLayout, LabelsAreBoundedAndTerminated) {
  char label[kLabelSize];
  const std::string longName(60, 'N');
  FormatLabel(label, longName.c_str(), longName.size() + 1);
  EXPECT_EQ(std::string(label), std::string(49, 'N'));
  // A name that fills its field unterminated stops at the field's end.
  struct { char name[32]; char next[15]; } record;
  std::memset(record.name, 'A', sizeof record.name);
  std::memset(record.next, 'B', sizeof record.next);
  FormatLabel(label, record.name, sizeof record.name);
  EXPECT_EQ(std::string(label), std::string(32, 'A'));
  FormatLabel(label, "P0000001", 32);
  EXPECT_STREQ(label, "P0000001");
  FormatLabel(label, nullptr, 32);
  EXPECT_STREQ(label, "");
}

TEST(ThumbGridVisible, ScrollingMovesTheVisibleRangeByRows) {
  ThumbGridLayout layout = Laid(328, 253, 7);
  GridRange range = VisibleRange(layout, 7);
  EXPECT_EQ(range.first, 0);
  EXPECT_EQ(range.end, 6);
  const ScrollMove move = ScrollThumbnails(layout, kLineDown, 0, 0);
  EXPECT_TRUE(move.moved);
  EXPECT_EQ(layout.firstRow, 1);
  range = VisibleRange(layout, 7);
  EXPECT_EQ(range.first, 3);  // rows 1-2: the first visible picture is position 3
  EXPECT_EQ(range.end, 7);
  // A list that shrank under a scrolled pane shows nothing past its end.
  layout.firstRow = 5;
  range = VisibleRange(layout, 7);
  EXPECT_EQ(range.first, 7);
  EXPECT_EQ(range.end, 7);
}

TEST(ThumbGridVisible, HitTestingLooksAtVisibleCellsInsideThePane) {
  ThumbGridLayout layout = Laid(328, 253, 7);
  const std::vector<GridRect> cells = NumberedCells(layout, 7);
  struct Case { int x, y, hit; } cases[] = {
      {23, 33, 0}, {112, 122, 0}, {113, 33, -1},  // right edge excluded
      {120, 60, -1},                              // between cells
      {128 + 45, 153 + 45, 4}, {233, 153, 5},
      {23 + 45, 123 + 10, -1},                    // under a cell, on its label
      {5, 5, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(HitTest(layout, cells, c.x, c.y), c.hit) << c.x << "," << c.y;
  // After scrolling, before the next paint places them, the cells of hidden
  // pictures are not hit; positions 3-5 still sit in row 1.
  ScrollThumbnails(layout, kLineDown, 0, 0);
  EXPECT_EQ(HitTest(layout, cells, 23 + 45, 33 + 45), -1);
  EXPECT_EQ(HitTest(layout, cells, 23 + 45, 153 + 45), 3);
  // A cell that reaches outside the pane is not hit there.
  std::vector<GridRect> wide(7, GridRect{0, 0, 2000, 2000});
  EXPECT_EQ(HitTest(layout, wide, 400, 100), -1);
  EXPECT_EQ(HitTest(layout, wide, 300, 100), 3);
}

TEST(ThumbGridScroll, CodesAndClamping) {
  struct Case {
    int code, current, thumb;
    bool moved;
    int position, firstRow;
  } cases[] = {
      {kLineDown, 0, 0, true, 100, 1},   {kLineUp, 0, 0, false, 0, 0},
      {kLineUp, 200, 0, true, 100, 1},   {kPageDown, 0, 0, true, 200, 2},
      {kPageDown, 100, 0, true, 200, 2}, {kPageUp, 200, 0, true, 0, 0},
      {kThumbPosition, 0, 150, true, 150, 1}, {kThumbPosition, 0, 999, true, 200, 2},
      {kThumbTrack, 0, 150, false, 0, 0},  // dragging moves nothing until released
      {kEndScroll, 100, 0, false, 100, 0}, {kTop, 200, 0, true, 0, 0},
      {kBottom, 0, 0, true, 200, 2},     {kBottom, 200, 0, false, 200, 0},
      {kLineDown, 250, 0, true, 200, 2},  // a position beyond the range comes back
  };
  for (const auto& c : cases) {
    ThumbGridLayout layout = Laid(328, 253, 12);  // range 200, a page of 2 rows
    layout.relayout = 0;
    const ScrollMove move = ScrollThumbnails(layout, c.code, c.current, c.thumb);
    const std::string at = "code " + std::to_string(c.code) + " from " + std::to_string(c.current);
    EXPECT_EQ(move.moved, c.moved) << at;
    EXPECT_EQ(move.position, c.position) << at;
    EXPECT_EQ(layout.firstRow, c.firstRow) << at;
    EXPECT_EQ(layout.relayout, c.moved ? 1 : 0) << at;
  }
  ThumbGridLayout fits = Laid(328, 253, 6);
  EXPECT_FALSE(ScrollThumbnails(fits, kLineDown, 0, 0).moved);
  ThumbGridLayout none;
  EXPECT_EQ(ScrollPage(none), 200);
  EXPECT_EQ(ScrollPage(Laid(328, 373, 12)), 300);
}

TEST(ThumbGridSelection, OnlyLeftButtonAloneOrWithShiftOrCtrlPresses) {
  struct Case { int flags; bool qualifies; } cases[] = {
      {1, true}, {5, true}, {9, true}, {13, false}, {0, false}, {4, false}, {3, false}, {17, false}, {2, false},
  };
  for (const auto& c : cases) EXPECT_EQ(QualifyingPress(c.flags), c.qualifies) << c.flags;
}

TEST(ThumbGridSelection, SetAllTakesTheStateAsSixteenBits) {
  struct Case {
    const char* before;
    int state;
    const char* after;
    int count;
    bool invalidate;
  } cases[] = {
      {"0101000", 0, "0000000", 0, true},  {"0101000", 1, "1111111", 7, true},
      {"0101000", -1, "0101000", 2, false}, {"0101000", 0xFFFF, "0101000", 2, false},
      {"0101000", 0x10001, "1111111", 7, true}, {"", 1, "", 0, true},
  };
  for (const auto& c : cases) {
    std::vector<int32_t> flags = Flags(c.before);
    const SelectionChange change = SetAllSelected(flags, c.state);
    EXPECT_EQ(Text(flags), c.after) << c.before << " " << c.state;
    EXPECT_EQ(change.count, c.count) << c.before << " " << c.state;
    EXPECT_EQ(change.invalidate, c.invalidate) << c.before << " " << c.state;
    EXPECT_TRUE(change.redraw.empty());
  }
  EXPECT_EQ(FirstSelected(Flags("0010100")), 2);
  EXPECT_EQ(FirstSelected(Flags("0000000")), -1);
}

// A release on the pane after a press: the flags afterwards, the count given
// to the caption and the controls, the cells redrawn at once.
TEST(ThumbGridSelection, ReleaseAfterPlainShiftAndCtrlPresses) {
  constexpr int kNone = -1;
  struct Case {
    const char* what;
    const char* before;
    int keyFlags, pressed, releasedOn, stored;
    const char* after;
    int count;
    std::vector<int> redraw;
    bool invalidate;
  } cases[] = {
      {"plain click selects alone", "1100000", 1, 2, 2, 2, "0010000", 1, {2}, true},
      {"plain click on a selected one", "1100000", 1, 1, 1, 2, "0100000", 1, {}, true},
      {"ctrl adds", "1000000", 9, 3, 3, 1, "1001000", 2, {3}, false},
      {"ctrl removes", "1001000", 9, 0, 0, 2, "0001000", 1, {0}, false},
      {"shift: earlier is nearer", "0100001", 5, 3, 3, 2, "0111000", 3, {}, true},
      {"shift: a tie goes to the earlier", "0100010", 5, 3, 3, 2, "0111000", 3, {}, true},
      {"shift: later is nearer", "1000100", 5, 3, 3, 2, "0001100", 2, {}, true},
      {"shift: only later ones", "0000011", 5, 2, 2, 2, "0011110", 4, {}, true},
      {"shift: only earlier ones", "1100000", 5, 4, 4, 2, "0111100", 4, {}, true},
      {"shift on the only selected", "0001000", 5, 3, 3, 1, "0001000", 1, {}, false},
      {"shift on one of several", "0101100", 5, 3, 3, 3, "0001000", 1, {3}, true},
      {"shift with nothing selected", "0000000", 5, 3, 3, 0, "0000000", 0, {}, false},
      {"shift with a count but no flags", "0000000", 5, 3, 3, 1, "1111000", 4, {}, true},
      {"shift on the first", "0000100", 5, 0, 0, 1, "1111100", 5, {}, true},
      {"shift on the last", "0010000", 5, 6, 6, 1, "0011111", 5, {}, true},
      {"released on another picture", "0100000", 1, 2, 4, 1, "0000000", 0, {}, true},
      {"ctrl released on another picture", "0100000", 9, 2, 4, 1, "0000000", 0, {}, true},
      {"released on the background", "0110000", 1, kNone, kNone, 2, "0000000", 0, {}, true},
  };
  ThumbGridLayout layout = Laid(800, 253, 7);  // one row of 7
  const std::vector<GridRect> cells = NumberedCells(layout, 7);
  int dummy = 0;
  for (const auto& c : cases) {
    std::vector<int32_t> flags = Flags(c.before);
    PendingClick pending;
    if (c.pressed != kNone) SetPendingClick(pending, c.keyFlags, c.pressed, &dummy);
    const GridRect on = c.releasedOn != kNone ? cells[c.releasedOn] : GridRect{75, 15, 0, 0};
    const SelectionChange change =
        ReleaseClick(flags, cells, pending, c.stored, on.left + 45, on.top + 45, true);
    EXPECT_EQ(Text(flags), c.after) << c.what;
    EXPECT_EQ(change.count, c.count) << c.what;
    EXPECT_EQ(change.redraw, c.redraw) << c.what;
    EXPECT_EQ(change.invalidate, c.invalidate) << c.what;
    EXPECT_EQ(pending.active, 0) << c.what;
    EXPECT_EQ(pending.index, -1) << c.what;
    EXPECT_EQ(pending.picture, nullptr) << c.what;
  }
}

TEST(ThumbGridSelection, StalePendingClicksAndNoDeviceContext) {
  ThumbGridLayout layout = Laid(800, 253, 7);
  const std::vector<GridRect> cells = NumberedCells(layout, 7);
  int dummy = 0;
  // A press on a position the list no longer holds deselects and is dropped.
  std::vector<int32_t> flags = Flags("0110");
  PendingClick pending;
  SetPendingClick(pending, 1, 6, &dummy);
  SelectionChange change = ReleaseClick(flags, std::vector<GridRect>(cells.begin(), cells.begin() + 4), pending, 2,
                                        cells[6].left + 1, cells[6].top + 1, true);
  EXPECT_EQ(Text(flags), "0000");
  EXPECT_EQ(change.count, 0);
  EXPECT_EQ(pending.active, 0);
  // Shift without a device context changes nothing and gives 0.
  flags = Flags("0100001");
  change = ExtendSelection(flags, 2, 3, false);
  EXPECT_EQ(Text(flags), "0100001");
  EXPECT_EQ(change.count, 0);
  EXPECT_FALSE(change.invalidate);
  change = ExtendSelection(flags, 2, 7, true);
  EXPECT_EQ(Text(flags), "0100001");
  EXPECT_EQ(change.count, 0);
  // Clearing keeps the key flags of the press.
  SetPendingClick(pending, 9, 2, &dummy);
  ClearPendingClick(pending);
  EXPECT_EQ(pending.keyFlags, 9);
}

}  // namespace
