// The three pages of the Camera Functions window's sheet (the CCm classes,
// "camera functions" pages): the status display and its settings (CCmLCD,
// StatusPage.cpp), the other settings with the clock and the user name
// (CCmOther, SettingsPage.cpp), and the album names (CCmAlbum,
// AlbumPage.cpp). Each page edits copies of the camera connection's records
// and writes them back only with its own Update Camera or Upload button;
// what the other pages must learn of it goes through the sheet that holds
// them, as a CCameraPagesHost.
#pragma once
#include <windows.h>

#include <cstdint>

#include "farlow/camfn/CameraFunctionRules.h"
#include "framework/Gdi.h"
#include "framework/PropertySheet.h"
#include "norrik/Norrik.h"

class CCameraConnection;

// What a page asks of the sheet that holds it, after it changed the camera.
class CCameraPagesHost {
 public:
  // New album names reach the status page, which shows them in its list;
  // the camera's answer to setting the active album again.
  virtual int16_t RefreshAlbums(const char* names) = 0;
  // The status page reloads the connection's records.
  virtual void RefreshStatus() = 0;

 protected:
  ~CCameraPagesHost() = default;
};

// The album-name buffer: eight 15-byte names.
constexpr size_t kAlbumNamesSize = NRK_AVAILABLE_ALBUMS * NRK_ALBUM_NAME_SIZE;

class CCmLCD : public CPropertyPage {
 public:
  CCmLCD();

  virtual void SetAlbumNames(char* names) { m_albumNames = names; }
  // Takes newly uploaded names and sets the camera's active album again
  // under its new name; returns the camera's answer (0 without an active album).
  virtual int16_t ApplyAlbumNames(const char* names);
  virtual void FillAlbumCombo();
  virtual void LoadFromCamera();
  virtual void SetDisplayMode(int mode);
  // Draws one part of a bitmap into the display.
  virtual void DrawBitmapPart(HDC target, HDC source, const CBitmap& bitmap, int sx, int sy, int width, int height,
                              int dx, int dy);
  virtual void DrawDigits(HDC target, HDC source);
  // The whole display, put together from the bitmaps, at the display rectangle of target.
  virtual void DrawDisplay(HDC target);
  // Selects index in a combo box (index >= 0) and returns the selection.
  virtual int ComboSelection(int id, int index = -1);
  // Each takes a value into the record (fromRecord false) or shows the
  // record's value in its controls (fromRecord true).
  virtual void SetFocusMode(bool fromRecord, int value);
  virtual void SetCompensation(bool fromRecord, bool enabled);
  virtual void SetShutter(bool fromRecord);
  virtual void SetFlash(bool fromRecord, int value);
  virtual void SetSelfTimer(bool fromRecord, int value);
  virtual void SetQuality(bool fromRecord, int value);
  virtual void OnUpdateCamera();

  BOOL OnInitDialog() override;
  BOOL OnCommand(UINT id, UINT code, HWND control) override;
  void OnPaint() override;
  void OnDestroy() override;
  // WM_PRINTCLIENT draws the display too.
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

  // State, readable by the sheet and the tests.
  char* m_albumNames = nullptr;  // not owned: the caller's 120 bytes; null: no album list
  NrkCameraConfig m_config{};
  NrkStatus60 m_status{};
  RECT m_displayRect{};
  CBitmap m_background, m_marks, m_icons, m_digitMarks, m_battery, m_digits;
  bool m_loaded[6] = {};  // in the order above
  int32_t m_compensationIndex = camfn::kNoCompensation;
  int32_t m_shutterIndex = 0;
  int32_t m_album = 0;
  int16_t m_displayMode = 0;
  int16_t m_displayValue = 0;
  RECT m_digitRect{};

 private:
  void Redraw() const;
};

class CCmOther : public CPropertyPage {
 public:
  CCmOther();

  virtual int ComboSelection(int id, int index = -1);
  virtual LRESULT SendToControl(int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  // Shows the date and time (reading false), or reads them into the record
  // (reading true; the record stays as it was when an edit holds no number).
  virtual void ExchangeDateTime(bool reading, NrkClockConfig* record);
  virtual void ShowHour(int hour);
  virtual void SetupControls();
  virtual void MakeTwoDigits(int id);
  virtual void OnUpdateCamera();

  BOOL OnInitDialog() override;
  BOOL OnCommand(UINT id, UINT code, HWND control) override;
  BOOL OnNotify(NMHDR* header, LRESULT* result) override;

  std::string m_am, m_pm;
  int32_t m_dateDisplay = 0;
  int32_t m_timeDisplay = 0;
  int32_t m_morning = 1;
  NrkClockConfig m_clock{};  // points at m_userName
  NrkCameraConfig m_config{};
  int32_t m_cameraClock[9] = {};
  // The user name sent with the clock: the page's own, so that a refused
  // update leaves the connection's copy as the camera has it.
  char m_userName[NRK_USER_NAME_SIZE] = {};

 private:
  // The nine words of the local time, or of the camera clock.
  camfn::ClockWords SourceClock() const;
};

class CCmAlbum : public CPropertyPage {
 public:
  CCmAlbum();
  virtual void SetAlbumNames(char* names) { m_albumNames = names; }
  virtual bool CheckAlbumName(const char* text, size_t length);
  virtual void OnUpload();

  BOOL OnInitDialog() override;
  BOOL OnCommand(UINT id, UINT code, HWND control) override;

  char* m_albumNames = nullptr;  // not owned
};

// The camera connection of the library (null while there is none).
CCameraConnection* CameraFunctionsConnection();
