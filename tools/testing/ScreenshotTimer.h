// What every screenshot program shares: it notices when its window first
// shows, reports the window's rectangle to a ready file once it has painted,
// and closes the window when its time is up. Options: --ready FILE, --time MS.
#pragma once
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

class ScreenshotTimer {
 public:
  explicit ScreenshotTimer(DWORD lifetimeMs) : m_lifetime(lifetimeMs) {}

  // Takes --ready FILE or --time MS at argv[i] (moving i past its value).
  bool TakeOption(int argc, char** argv, int& i) {
    if (!std::strcmp(argv[i], "--ready") && i + 1 < argc) {
      m_ready = argv[++i];
      return true;
    }
    if (!std::strcmp(argv[i], "--time") && i + 1 < argc) {
      m_lifetime = static_cast<DWORD>(std::atoi(argv[++i]));
      return true;
    }
    return false;
  }

  // True once, at the first tick that sees the window shown: place and
  // prepare it then.
  bool FirstSight() {
    if (m_seen) return false;
    m_seen = true;
    m_start = GetTickCount();
    return true;
  }

  // At every later tick: the rectangle goes to the ready file once the window
  // has had time to paint, and the window is cancelled when the time is up.
  void ReportAndClose(HWND window) {
    if (!m_reported && GetTickCount() - m_start > 1200) {
      m_reported = true;
      RECT rc;
      GetWindowRect(window, &rc);
      if (m_ready)
        if (FILE* f = std::fopen(m_ready, "w")) {
          std::fprintf(f, "%ld %ld %ld %ld\n", rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
          std::fclose(f);
        }
    }
    if (GetTickCount() - m_start > m_lifetime) PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  }

 private:
  const char* m_ready = nullptr;  // not owned: an argument of the program
  DWORD m_lifetime;
  DWORD m_start = 0;
  bool m_seen = false, m_reported = false;
};
