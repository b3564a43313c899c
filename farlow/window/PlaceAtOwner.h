// Where the Rotate and Enhance dialogs open: on the top-left corner of their
// owner's client area, so that they cover the buttons and not the picture.
#pragma once
#include <windows.h>

#include "farlow/core/AcquireHost.h"
#include "farlow/core/AcquireWindowBase.h"

// Moves the dialog, keeping its size, to the client origin of owner, or of
// the acquire window when there is no owner; without either it stays.
inline void PlaceDialogAtOwner(HWND dialog, HWND owner) {
  if (!owner || !::IsWindow(owner)) {
    CAcquireHost* app = CAcquireHost::Current();
    owner = app && app->m_acquireWindow ? app->m_acquireWindow->m_hWnd : nullptr;
  }
  if (!dialog || !owner || !::IsWindow(owner)) return;
  POINT origin{0, 0};
  ::ClientToScreen(owner, &origin);
  ::SetWindowPos(dialog, nullptr, origin.x, origin.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
