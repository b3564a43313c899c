// The thumbnail pane's drawing: the grid of the camera connection's picture
// list over the acquire window's picture frame, with the connection's shared
// pen, brushes, label font and palette.
#pragma once
#include <windows.h>

#include "farlow/window/ThumbGrid.h"

class CThumbnailPicture;

// Paints the pane: its background, then every visible picture's cell. After
// a layout or a scroll the cells are numbered from the first corner and take
// their places; otherwise they are drawn where they are.
void PaintThumbnails(HDC dc, ThumbGridLayout& layout);

// Draws one picture's cell: at slot of a grid with columns starting at
// (x, y), or, with slot -1, where the cell already is, skipped when it does
// not fit inside the corner (x, y). Returns 1 when skipped, else 0. Pictures
// without a thumbnail are not drawn.
int DrawThumbnailCell(HDC dc, CThumbnailPicture* picture, int slot, int x, int y, int columns);

inline GridRect ToGridRect(const RECT& r) {
  return {static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right), static_cast<int>(r.bottom)};
}
inline RECT ToRect(const GridRect& r) { return {r.left, r.top, r.right, r.bottom}; }
