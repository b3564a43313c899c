// The thumbnail pane's model: the grid layout, the pending click and the
// selection rules, as plain data without windows, so that they are tested
// on the host. The acquire window draws the grid and forwards the mouse.
#pragma once
#include <cstdint>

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
