// The wait cursor for the length of a scope: every camera operation shows it
// and gives back the cursor it replaced.
#pragma once
#include <windows.h>

class CWaitCursor {
 public:
  CWaitCursor() : m_previous(::SetCursor(::LoadCursorA(nullptr, IDC_WAIT))) { ::ShowCursor(TRUE); }
  CWaitCursor(const CWaitCursor&) = delete;
  CWaitCursor& operator=(const CWaitCursor&) = delete;
  ~CWaitCursor() {
    ::ShowCursor(FALSE);
    ::SetCursor(m_previous);
  }

 private:
  HCURSOR m_previous;
};
