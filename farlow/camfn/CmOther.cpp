// The other-settings page (time-outs, zoom, date and time display, default
// flash, macro unit, user name and the camera clock) and the album page.
#include <cstring>
#include <ctime>

#include "farlow/camfn/CameraFunctionsDlg.h"
#include "farlow/camfn/CmPages.h"
#include "farlow/core/CameraConnection.h"
#include "farlow/core/DriverApi.h"
#include "farlow/core/PictureInfo.h"
#include "farlow/core/WaitCursor.h"
#include "framework/Module.h"
#include "hestrum/ResourceIds.h"

using namespace camfn;

namespace {
constexpr int16_t kErrAlbumName = -1104;
constexpr int16_t kErrIllegalDate = -1107;
constexpr int kDateEdits[3] = {IDC_OTHER_DATE1, IDC_OTHER_DATE2, IDC_OTHER_DATE3};

ClockWords LocalClock() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  if (const std::tm* local = std::localtime(&now)) tm = *local;
  return {{tm.tm_sec, tm.tm_min, tm.tm_hour, tm.tm_mday, tm.tm_mon, tm.tm_year, tm.tm_wday, tm.tm_yday,
           tm.tm_isdst > 0 ? 1 : 0}};
}

bool IsDateOrTimeEdit(UINT id) { return id >= IDC_OTHER_DATE1 && id <= IDC_OTHER_MINUTE; }
}  // namespace

// ---- Other settings ------------------------------------------------------------

CCmOther::CCmOther() : CPropertyPage(IDD_CM_OTHER) {
  CCameraConnection* c = CameraFunctionsConnection();
  if (c && c->m_config24) {
    m_clock = *c->m_config24;
    if (c->m_config24->userName) CopyBounded(m_userName, sizeof m_userName, c->m_config24->userName, NRK_USER_NAME_SIZE - 1);
  }
  m_clock.userName = m_userName;
  if (c && c->m_config52) m_config = *c->m_config52;
  for (int i = 0; i < 9; ++i) m_cameraClock[i] = m_clock.clock[i];
  m_dateDisplay = m_config.dateDisplay;
  m_timeDisplay = m_config.timeDisplay;
}

BOOL CCmOther::OnInitDialog() {
  const BOOL result = CPropertyPage::OnInitDialog();
  m_am = AfxLoadString(IDS_AM);
  m_pm = AfxLoadString(IDS_PM);
  SetupControls();
  return result;
}

int CCmOther::ComboSelection(int id, int index) {
  if (index >= 0) SendToControl(id, CB_SETCURSEL, static_cast<WPARAM>(index));
  return static_cast<int>(SendToControl(id, CB_GETCURSEL));
}

LRESULT CCmOther::SendToControl(int id, UINT message, WPARAM wParam, LPARAM lParam) {
  return ::SendDlgItemMessageA(m_hWnd, id, message, wParam, lParam);
}

void CCmOther::SetupControls() {
  ComboSelection(IDC_OTHER_POWER_SAVE, m_config.powerSaveTimeout > 60 ? 1 : 0);
  ComboSelection(IDC_OTHER_LCD_SLEEP, m_config.lcdSleepTimeout > 60 ? 1 : 0);
  ComboSelection(IDC_OTHER_MACRO_UNIT, m_config.macroUnit != 0 ? 1 : 0);
  ComboSelection(IDC_OTHER_DATE_DISPLAY, m_dateDisplay);
  ComboSelection(IDC_OTHER_DEFAULT_FLASH, m_config.defaultFlash < 0 ? 0 : m_config.defaultFlash);
  // Two digits show; a third may be typed after a padded digit, and the
  // field keeps the last two (MakeTwoDigits).
  for (int id = IDC_OTHER_DATE1; id <= IDC_OTHER_MINUTE; ++id) SendToControl(id, EM_LIMITTEXT, 3);
  if (m_config.zoom == 7) m_config.zoom = 0;
  ComboSelection(IDC_OTHER_ZOOM, m_config.zoom);
  ComboSelection(IDC_OTHER_TIME_DISPLAY, m_timeDisplay);
  SendToControl(IDC_OTHER_USER_NAME, EM_LIMITTEXT, NRK_USER_NAME_SIZE - 1);
  SetDlgItemText(IDC_OTHER_USER_NAME, m_userName);
  ::CheckDlgButton(m_hWnd, IDC_OTHER_SET_CLOCK, BST_UNCHECKED);
  ExchangeDateTime(false, nullptr);
}

ClockWords CCmOther::SourceClock() const {
  if (::IsDlgButtonChecked(m_hWnd, IDC_OTHER_SET_CLOCK) == BST_CHECKED) return LocalClock();
  ClockWords c{};
  std::memcpy(c.w, m_cameraClock, sizeof c.w);
  return c;
}

void CCmOther::ExchangeDateTime(bool reading, NrkClockConfig* record) {
  const ClockWords source = SourceClock();
  if (!reading) {
    const int day = EditOfDateField(m_dateDisplay, kDay), month = EditOfDateField(m_dateDisplay, kMonth),
              year = EditOfDateField(m_dateDisplay, kYear);
    SendToControl(kDateEdits[day] + 10, UDM_SETRANGE32, 1, 31);
    SendToControl(kDateEdits[month] + 10, UDM_SETRANGE32, 1, 12);
    SendToControl(kDateEdits[year] + 10, UDM_SETRANGE32, 0, 99);
    SendToControl(IDC_OTHER_SPIN_MINUTE, UDM_SETRANGE32, 0, 59);
    ShowHour(source.w[kHour]);
    ::SetDlgItemInt(m_hWnd, kDateEdits[month], static_cast<UINT>(source.w[kMonth0] + 1), FALSE);
    ::SetDlgItemInt(m_hWnd, kDateEdits[day], static_cast<UINT>(source.w[kDayOfMonth]), FALSE);
    ::SetDlgItemInt(m_hWnd, kDateEdits[year], static_cast<UINT>(source.w[kYears] % 100), FALSE);
    ::SetDlgItemInt(m_hWnd, IDC_OTHER_MINUTE, static_cast<UINT>(source.w[kMin]), FALSE);
    return;
  }
  if (!record) return;
  ClockWords read = source;
  if (::IsDlgButtonChecked(m_hWnd, IDC_OTHER_SET_CLOCK) != BST_CHECKED) {
    const std::string dates[3] = {GetDlgItemText(kDateEdits[0]), GetDlgItemText(kDateEdits[1]),
                                  GetDlgItemText(kDateEdits[2])};
    const auto fields = ReadClockFields(source, m_dateDisplay, m_timeDisplay == 1, m_morning != 0, dates,
                                        GetDlgItemText(IDC_OTHER_HOUR), GetDlgItemText(IDC_OTHER_MINUTE));
    if (!fields) return;
    read = *fields;
  }
  for (int i = 0; i < 9; ++i) record->clock[i] = static_cast<int16_t>(read.w[i]);
}

void CCmOther::ShowHour(int hour) {
  const HourDisplay h = camfn::ShowHour(hour, m_timeDisplay == 1);
  SendToControl(IDC_OTHER_SPIN_HOUR, UDM_SETRANGE32, static_cast<WPARAM>(h.spinLow), h.spinHigh);
  if (m_timeDisplay != 1) m_morning = h.morning ? 1 : 0;
  ::SetDlgItemInt(m_hWnd, IDC_OTHER_HOUR, static_cast<UINT>(h.shown), FALSE);
  SetDlgItemText(IDC_OTHER_AMPM, m_timeDisplay == 1 ? "" : m_morning ? m_am : m_pm);
}

void CCmOther::MakeTwoDigits(int id) {
  const std::string text = GetDlgItemText(id);
  const std::string padded = TwoDigits(text);
  if (padded == text) return;
  SetDlgItemText(id, padded);
  SendToControl(id, EM_SETSEL, padded.size(), static_cast<LPARAM>(padded.size()));
}

void CCmOther::OnUpdateCamera() {
  CCameraConnection* c = CameraFunctionsConnection();
  if (!c) return;
  if (c->m_config52) m_config = *c->m_config52;
  const int first = ComboSelection(IDC_OTHER_POWER_SAVE);
  if (first >= 0) {
    m_config.powerSaveTimeout = static_cast<int16_t>(first * 60 + 60);
    const int lcd = ComboSelection(IDC_OTHER_LCD_SLEEP);
    if (lcd >= 0) {
      m_config.lcdSleepTimeout = static_cast<int16_t>(lcd * 60 + 60);
      const int unit = ComboSelection(IDC_OTHER_MACRO_UNIT);
      if (unit >= 0) {
        m_config.macroUnit = unit;
        const int date = ComboSelection(IDC_OTHER_DATE_DISPLAY);
        if (date >= 0) {
          m_config.dateDisplay = date;
          const int flash = ComboSelection(IDC_OTHER_DEFAULT_FLASH);
          if (flash >= 0) m_config.defaultFlash = flash;
        }
      }
    }
  }
  m_config.timeDisplay = m_timeDisplay;
  ExchangeDateTime(true, &m_clock);
  int16_t rc = 0;
  const int zoom = ComboSelection(IDC_OTHER_ZOOM);
  if (zoom < 0) {
    rc = NRK_ERR_PARAM;
  } else {
    m_config.zoom = zoom;
    std::memset(m_userName, 0, sizeof m_userName);
    ::GetDlgItemTextA(m_hWnd, IDC_OTHER_USER_NAME, m_userName, sizeof m_userName);
    m_clock.userName = m_userName;
    ClockWords sent{};
    for (int i = 0; i < 9; ++i) sent.w[i] = m_clock.clock[i];
    // A date that does not exist is refused here, before anything reaches the camera.
    if (!IsRealClock(sent)) {
      rc = kErrIllegalDate;
    } else {
      rc = c->SetConfig(&m_clock, &m_config);
      if (rc == NRK_ERR_PARAM) rc = kErrIllegalDate;
      if (!rc)
        if (auto* sheet = dynamic_cast<CCmSheet*>(Sheet())) sheet->RefreshStatus();
    }
  }
  c->ReportError(this, rc);
}

BOOL CCmOther::OnCommand(UINT id, UINT code, HWND control) {
  if (code == EN_UPDATE && IsDateOrTimeEdit(id)) {
    MakeTwoDigits(static_cast<int>(id));
    return TRUE;
  }
  if (code == BN_CLICKED && id == IDC_OTHER_SET_CLOCK) {
    ExchangeDateTime(false, nullptr);
    return TRUE;
  }
  if (code == BN_CLICKED && id == IDC_OTHER_UPDATE) {
    OnUpdateCamera();
    return TRUE;
  }
  if (code == CBN_SELCHANGE && id == IDC_OTHER_DATE_DISPLAY) {
    const int date = ComboSelection(IDC_OTHER_DATE_DISPLAY);
    if (date >= 0) m_dateDisplay = date;
    ExchangeDateTime(false, nullptr);
    return TRUE;
  }
  if (code == CBN_SELCHANGE && id == IDC_OTHER_TIME_DISPLAY) {
    const int time = ComboSelection(IDC_OTHER_TIME_DISPLAY);
    if (time >= 0) m_timeDisplay = time;
    ShowHour(SourceClock().w[kHour]);
    return TRUE;
  }
  return CPropertyPage::OnCommand(id, code, control);
}

BOOL CCmOther::OnNotify(NMHDR* header, LRESULT* result) {
  if (header->idFrom == IDC_OTHER_SPIN_HOUR && header->code == UDN_DELTAPOS) {
    const auto* step = reinterpret_cast<NMUPDOWN*>(header);
    if (m_timeDisplay != 1 && HourSpinFlipsMorning(step->iPos, step->iDelta)) {
      m_morning = !m_morning;
      SetDlgItemText(IDC_OTHER_AMPM, m_morning ? m_am : m_pm);
    }
    *result = 0;
    return TRUE;
  }
  return CPropertyPage::OnNotify(header, result);
}

// ---- Album names -----------------------------------------------------------------

CCmAlbum::CCmAlbum() : CPropertyPage(IDD_CM_ALBUM) {}

BOOL CCmAlbum::OnInitDialog() {
  const BOOL result = CPropertyPage::OnInitDialog();
  if (m_albumNames) {
    for (int i = 0; i < NRK_AVAILABLE_ALBUMS; ++i) {
      const int id = IDC_ALBUM_NAME1 + i;
      ::SendDlgItemMessageA(m_hWnd, id, EM_LIMITTEXT, NRK_ALBUM_NAME_SIZE - 1, 0);
      char name[NRK_ALBUM_NAME_SIZE];
      CopyBounded(name, sizeof name, m_albumNames + NRK_ALBUM_NAME_SIZE * i, NRK_ALBUM_NAME_SIZE - 1);
      SetDlgItemText(id, name);
    }
  }
  return result;
}

bool CCmAlbum::CheckAlbumName(const char* text, size_t length) { return IsValidAlbumName(text, length); }

void CCmAlbum::OnUpload() {
  CCameraConnection* c = CameraFunctionsConnection();
  if (!c || !c->m_camera) return;
  int16_t rc = 0;
  int refused = -1;
  {
    CWaitCursor wait;
    char names[kAlbumNamesSize] = {};
    for (int i = 0; i < NRK_AVAILABLE_ALBUMS && refused < 0; ++i) {
      // The whole text, so that a name longer than the camera takes is refused, not cut.
      const std::string text = GetDlgItemText(IDC_ALBUM_NAME1 + i);
      if (CheckAlbumName(text.c_str(), text.size()))
        std::memcpy(names + NRK_ALBUM_NAME_SIZE * i, text.data(), text.size());
      else
        refused = i;
    }
    if (refused < 0) {
      rc = Nrk().AlbumSetAvailable(c->m_camera.get(), names);
      if (!rc) rc = Nrk().AlbumGetAvailable(c->m_camera.get(), names);
      if (!rc)
        if (auto* sheet = dynamic_cast<CCmSheet*>(Sheet())) rc = sheet->RefreshAlbums(names);
      if (rc == NRK_ERR_PARAM) rc = kErrAlbumName;
    }
  }
  if (refused >= 0) {
    // Nothing reached the camera; the user corrects the name where it is.
    c->ReportError(this, kErrAlbumName);
    ::SetFocus(GetDlgItem(IDC_ALBUM_NAME1 + refused));
    return;
  }
  c->ReportError(this, rc);
}

BOOL CCmAlbum::OnCommand(UINT id, UINT code, HWND control) {
  if (code == BN_CLICKED && id == IDC_ALBUM_UPLOAD) {
    OnUpload();
    return TRUE;
  }
  return CPropertyPage::OnCommand(id, code, control);
}
