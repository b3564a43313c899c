// Helpers of the acquire library's tests under wine: settings files in the
// Windows directory, a guard for the real Farlow.INI, and a watcher that reads
// and dismisses the message boxes and dialogs a call shows.
#pragma once
#include <windows.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

std::string WindowsDirectory();
std::string ReadWholeFile(const std::string& path, bool* exists = nullptr);
void WriteWholeFile(const std::string& path, const std::string& bytes);

// A settings file of this test process only, in the Windows directory: the
// name carries the process id, so tests may run in parallel. Removed at the end.
class TestIniFile {
 public:
  TestIniFile();
  ~TestIniFile();
  const std::string& Name() const { return m_name; }  // without a folder
  std::string Path() const { return WindowsDirectory() + "\\" + m_name; }
  void SetContent(const std::string& bytes) const;  // raw bytes; flushes the profile cache
  void Remove() const;
  std::string Read(const char* section, const char* key, const char* def = "<missing>") const;

 private:
  std::string m_name;
};

// Holds the lock that every test touching C:\windows\Farlow.INI takes, and
// puts the file's previous content (or its absence) back at the end.
class RealFarlowIniGuard {
 public:
  RealFarlowIniGuard();
  ~RealFarlowIniGuard();
  std::string Path() const { return WindowsDirectory() + "\\Farlow.INI"; }

 private:
  HANDLE m_mutex;
  bool m_existed = false;
  std::string m_saved;
};

// One window that appeared while the watcher ran.
struct SeenWindow {
  std::string caption;
  HWND owner;
  std::vector<std::pair<int, std::string>> controls;  // id and text of each child
  std::vector<std::string> staticTexts;               // non-empty texts of static children
  bool probeEnabled;                                  // the probe window's state meanwhile
  HICON icon;                                         // of an icon static, if any
  std::string Control(int id) const;
  bool Has(int id) const;
};

// While it lives, a thread timer looks for new top-level dialogs of this
// thread (message boxes and our dialogs), records them, clicks the buttons
// of `clicks` in turn and finally the button `dismiss`. With `only`, dialogs
// of other captions (a progress dialog that comes and goes) are left alone.
class DialogWatcher {
 public:
  explicit DialogWatcher(int dismiss = IDOK, std::vector<int> clicks = {}, HWND probe = nullptr,
                         std::string only = {});
  ~DialogWatcher();
  std::vector<SeenWindow> seen;

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);
  void Look();
  int m_dismiss;
  std::vector<int> m_clicks;
  HWND m_probe;
  std::string m_only;
  std::set<HWND> m_known;
  UINT_PTR m_timer = 0;
};

#include "acquire/AcquireRecords.h"
#include "farlow/core/AcquireWindowBase.h"

// The data source's side of the acquire callback: the picture ids of every
// transfer the library announced, and how often it said its window closed.
extern std::vector<std::vector<int16_t>> g_announced;
extern int g_closeCodes;
void WINAPI DataSourceCallback(uint16_t code, TransferReadyRecord* record, uint32_t reserved);

// A stand-in for the acquire window: a real dialog window of any template
// that records what the camera connection and the exports ask of it.
class StandInAcquireWindow : public CAcquireWindowBase {
 public:
  explicit StandInAcquireWindow(UINT templateId);
  void SetStatus(UINT stringId) override { statuses.push_back(stringId); }
  void SetStatusText(const std::string& text) override { statusTexts.push_back(text); }
  BOOL HasDisplayedPictures() override { return displayed; }
  void ClearDisplay() override;
  void ShowThumbnails() override;
  void ShowSinglePicture(CFullPicture* picture) override;
  void RefreshPictureNumbers() override { ++refreshed; }

  BOOL displayed = FALSE;
  std::vector<UINT> statuses;
  std::vector<std::string> statusTexts;
  int cleared = 0, thumbnailsShown = 0, singleShown = 0, refreshed = 0;
};
