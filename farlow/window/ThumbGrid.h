// The thumbnail pane's model: the grid layout, the pending click and the
// selection rules, as plain data without windows, so that they are tested
// on the host. The acquire window draws the grid and forwards the mouse.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// A rectangle in the dialog's client coordinates (left, top inclusive).
struct GridRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool Empty() const { return right <= left || bottom <= top; }
};

struct ThumbGridLayout {
  GridRect rect;          // the pane; empty until laid out
  int relayout = 0;       // 1 when the next paint must assign cell positions
  int columns = 0;        // cells per row
  int firstRow = 0;       // first visible row
  int visibleCells = 0;   // rows that fit, times columns
  int scrollRange = 0;    // maximum scroll position; 0 when everything fits
};

struct PendingClick {
  int active = 0;
  int index = -1;              // list position, -1 when none
  int keyFlags = 0;            // MK_ flags of the press
  void* picture = nullptr;     // the pressed picture, none when inactive
};

// Lays the grid out over rect for count pictures: 1 when it needs scrolling,
// else 0. Without a rectangle, or with an empty one, the pane is empty.
int LayoutThumbnails(ThumbGridLayout& layout, const GridRect* rect, int count);

namespace thumbgrid {

// The grid's geometry, in pixels.
constexpr int kMargin = 13;          // pane's top-left corner to the first cell
constexpr int kPitchX = 105;         // horizontal cell pitch
constexpr int kPitchY = 120;         // row height, with room for the label
constexpr int kCellSize = 90;        // cells are square
constexpr int kThumbLong = 80;       // a thumbnail is 80 x 60, or 60 x 80 turned
constexpr int kThumbShort = 60;
constexpr int kScrollPerRow = 100;   // scroll units per row
constexpr int kBackgroundInset = 2;  // the pane's background inside the frame
constexpr int kRepaintInset = 5;     // what a selection change or scroll repaints
constexpr size_t kLabelSize = 50;    // label buffer, terminator included

// Win32's mouse key flags and scroll bar codes, for code without windows.h.
enum KeyFlag : int { kLeftButton = 0x1, kShift = 0x4, kControl = 0x8 };
enum ScrollCode : int {
  kLineUp = 0, kLineDown = 1, kPageUp = 2, kPageDown = 3, kThumbPosition = 4,
  kThumbTrack = 5, kTop = 6, kBottom = 7, kEndScroll = 8,
};

struct GridPoint {
  int x = 0, y = 0;
};
// Positions first <= i < end of the picture list.
struct GridRange {
  int first = 0, end = 0;
};

bool Contains(const GridRect& r, int x, int y);  // right and bottom excluded
GridRect Inset(const GridRect& r, int by);

// The pictures a paint or a hit test looks at.
GridRange VisibleRange(const ThumbGridLayout& layout, int count);

// Where a paint starts: with relayout set, at the first cell's corner with
// numbered cells (relayout is cleared); otherwise at the pane's bottom-right
// corner, the limit for cells that keep their place.
struct PaintStart {
  GridPoint origin;
  bool numbered = false;
};
PaintStart StartPaint(ThumbGridLayout& layout);

// The cell of a numbered slot counted from origin (x, y); columns > 0.
GridRect CellRect(int slot, int x, int y, int columns);
// A cell that keeps its place is drawn only inside the corner (right, bottom).
bool CellFits(const GridRect& cell, int right, int bottom);
// The thumbnail's area in its cell: 80 x 60, or 60 x 80 for odd rotations.
GridRect ThumbnailPlace(const GridRect& cell, int rotation);
// The label's anchor: centred under the cell.
GridPoint LabelAnchor(const GridRect& cell);
// The label of a name held in a field of nameSize bytes, which need not be
// terminated: at most kLabelSize - 1 characters, always terminated.
void FormatLabel(char (&label)[kLabelSize], const char* name, size_t nameSize);

// A press that may select: the left button alone, with Shift or with Ctrl.
bool QualifyingPress(int keyFlags);
// The first visible picture, in list order, whose cell holds the point; -1
// when the point is outside the pane or on no cell.
int HitTest(const ThumbGridLayout& layout, const std::vector<GridRect>& cells, int x, int y);
// The first selected position, or -1.
int FirstSelected(const std::vector<int32_t>& selected);

// What a selection rule did besides changing the flags: the selected count
// it gives, the cells to redraw at once where they are, and whether the pane
// (shrunk by kRepaintInset) is to be repainted without erasing.
struct SelectionChange {
  int count = 0;
  std::vector<int> redraw;
  bool invalidate = false;
};

// Sets every flag to state taken as a 16-bit value and counts the selected
// ones; state -1 only counts.
SelectionChange SetAllSelected(std::vector<int32_t>& selected, int state);
// Shift+click on position pending with selectedCount pictures selected:
// selects the run from the nearer selected picture (the earlier on a tie) to
// pending and nothing else. canDraw is false when there is no device context.
SelectionChange ExtendSelection(std::vector<int32_t>& selected, int selectedCount, int pending, bool canDraw);
// A release at (x, y) in the pane after pending was pressed: plain, Shift
// and Ctrl clicks, or deselecting everything when the release is not on the
// pressed picture or nothing was pressed. Clears the pending click it used.
SelectionChange ReleaseClick(std::vector<int32_t>& selected, const std::vector<GridRect>& cells, PendingClick& pending,
                             int selectedCount, int x, int y, bool canDraw);
void SetPendingClick(PendingClick& pending, int keyFlags, int index, void* picture);
void ClearPendingClick(PendingClick& pending);  // leaves the key flags

// Scroll units of one page: the visible rows, or 2 rows without columns.
int ScrollPage(const ThumbGridLayout& layout);
// A scroll bar code from position current: the new position, and whether it
// moved (then firstRow is its row and relayout is set). thumbPosition is the
// message's thumb position. Nothing moves while everything fits.
struct ScrollMove {
  bool moved = false;
  int position = 0;
};
ScrollMove ScrollThumbnails(ThumbGridLayout& layout, int code, int current, int thumbPosition);

}  // namespace thumbgrid
