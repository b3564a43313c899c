// The camera functions' status page (CCmLCD, after the camera's liquid
// crystal status display): the settings that display shows, and a live
// imitation of the display put together from parts of six bitmaps.
#include <algorithm>
#include <cstring>

#include "farlow/camfn/CameraPages.h"
#include "farlow/core/CameraConnection.h"
#include "farlow/core/PictureInfo.h"
#include "framework/Module.h"
#include "hestrum/ResourceIds.h"

using namespace camfn;

namespace {
enum { kBackground, kMarks, kIcons, kDigitMarks, kBattery, kDigits };
constexpr UINT kBitmapIds[6] = {IDB_LCD_BACKGROUND, IDB_LCD_MARKS,   IDB_LCD_ICONS,
                                IDB_LCD_DIGIT_MARKS, IDB_LCD_BATTERY, IDB_LCD_DIGITS};
constexpr int kBatterySteps = 3;
}  // namespace

CCmLCD::CCmLCD() : CPropertyPage(IDD_CM_LCD) {
  if (CCameraConnection* c = CameraFunctionsConnection()) m_album = c->m_activeAlbum;
}

BOOL CCmLCD::OnInitDialog() {
  const BOOL result = CPropertyPage::OnInitDialog();
  CBitmap* bitmaps[6] = {&m_background, &m_marks, &m_icons, &m_digitMarks, &m_battery, &m_digits};
  for (int i = 0; i < 6; ++i) m_loaded[i] = bitmaps[i]->LoadBitmap(kBitmapIds[i]) != FALSE;
  m_displayRect = GetChildRect(IDC_LCD_DISPLAY);
  ::ShowWindow(GetDlgItem(IDC_LCD_DISPLAY), SW_HIDE);
  // The parts sit at fixed pixels of the background: with a dialog font
  // smaller than the template's, the placeholder would cut the display off.
  if (m_loaded[kBackground]) {
    const SIZE size = m_background.GetSize();
    m_displayRect.right = std::max<LONG>(m_displayRect.right, m_displayRect.left + size.cx);
    m_displayRect.bottom = std::max<LONG>(m_displayRect.bottom, m_displayRect.top + size.cy);
  }
  const LONG l = m_displayRect.left, t = m_displayRect.top;
  m_digitRect = RECT{l + 10, t + 47, l + 121, t + 96};
  LoadFromCamera();
  return result;
}

void CCmLCD::OnDestroy() {
  for (CBitmap* b : {&m_background, &m_marks, &m_icons, &m_digitMarks, &m_battery, &m_digits}) b->DeleteObject();
  for (bool& loaded : m_loaded) loaded = false;
  CPropertyPage::OnDestroy();
}

void CCmLCD::LoadFromCamera() {
  CCameraConnection* c = CameraFunctionsConnection();
  if (c && c->m_config52) m_config = *c->m_config52;
  if (c && c->m_status60) m_status = *c->m_status60;
  m_shutterIndex = m_config.manualExposure ? ShutterIndexForExposure(m_config.exposureUs) : 0;
  m_compensationIndex = CompensationIndexForValue(m_config.exposureComp);
  if (!m_hWnd) return;
  SetFocusMode(true, 0);
  SetQuality(true, 0);
  SetFlash(true, 0);
  SetSelfTimer(true, 0);
  SetShutter(true);
  FillAlbumCombo();
  SetDisplayMode(0);
  Redraw();
}

int16_t CCmLCD::ApplyAlbumNames(const char* names) {
  if (m_albumNames && names && names != m_albumNames) std::memcpy(m_albumNames, names, kAlbumNamesSize);
  CCameraConnection* c = CameraFunctionsConnection();
  if (!c || !names) return 0;
  const int16_t a = c->m_activeAlbum;
  if (a < 1 || a > NRK_AVAILABLE_ALBUMS) return 0;
  return c->SetActiveAlbum(a, names + NRK_ALBUM_NAME_SIZE * (a - 1));
}

void CCmLCD::FillAlbumCombo() {
  HWND combo = GetDlgItem(IDC_LCD_ALBUM);
  if (!combo) return;
  ::SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  if (!m_albumNames) return;
  const std::string none = AfxLoadString(IDS_NO_ALBUM);
  ::SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(none.c_str()));
  for (int i = 0; i < NRK_AVAILABLE_ALBUMS; ++i) {
    char name[NRK_ALBUM_NAME_SIZE];
    CopyBounded(name, sizeof name, m_albumNames + NRK_ALBUM_NAME_SIZE * i, NRK_ALBUM_NAME_SIZE - 1);
    ::SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  }
  ComboSelection(IDC_LCD_ALBUM, m_album);
}

int CCmLCD::ComboSelection(int id, int index) {
  if (index >= 0) SendDlgItemMessageA(m_hWnd, id, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  return static_cast<int>(SendDlgItemMessageA(m_hWnd, id, CB_GETCURSEL, 0, 0));
}

void CCmLCD::Redraw() const {
  if (m_hWnd) ::InvalidateRect(m_hWnd, &m_displayRect, FALSE);
}

void CCmLCD::SetFocusMode(bool fromRecord, int value) {
  if (fromRecord)
    ::CheckRadioButton(m_hWnd, IDC_LCD_FOCUS_MULTI, IDC_LCD_FOCUS_MACRO, IDC_LCD_FOCUS_MULTI + m_config.focusMode);
  else
    m_config.focusMode = value;
  Redraw();
}

void CCmLCD::SetFlash(bool fromRecord, int value) {
  if (fromRecord)
    ::CheckRadioButton(m_hWnd, IDC_LCD_FLASH_AUTO, IDC_LCD_FLASH_OFF, IDC_LCD_FLASH_AUTO + m_config.flash);
  else
    m_config.flash = value;
  Redraw();
}

void CCmLCD::SetSelfTimer(bool fromRecord, int value) {
  if (fromRecord)
    ::CheckRadioButton(m_hWnd, IDC_LCD_TIMER_OFF, IDC_LCD_TIMER_ON, IDC_LCD_TIMER_OFF + m_config.selfTimer);
  else
    m_config.selfTimer = value;
  Redraw();
}

void CCmLCD::SetQuality(bool fromRecord, int value) {
  if (fromRecord) {
    ::CheckRadioButton(m_hWnd, IDC_LCD_QUALITY_NONE, IDC_LCD_QUALITY_GOOD, IDC_LCD_QUALITY_NONE + m_config.quality);
  } else {
    m_config.quality = value;
    SetDisplayMode(0);
  }
  Redraw();
}

void CCmLCD::SetShutter(bool fromRecord) {
  if (fromRecord) {
    ComboSelection(IDC_LCD_SHUTTER, m_shutterIndex);
  } else {
    int index = ComboSelection(IDC_LCD_SHUTTER);
    if (index < 0) {
      ComboSelection(IDC_LCD_SHUTTER, m_shutterIndex);
      index = 0;
    }
    m_shutterIndex = index;
  }
  const ApertureLabels labels = AperturesForShutter(m_shutterIndex);
  SetDlgItemText(IDC_LCD_APERTURE_WIDE, labels.wide);
  SetDlgItemText(IDC_LCD_APERTURE_TELE, labels.tele);
  m_config.manualExposure = m_shutterIndex != 0 ? 1 : 0;
  SetCompensation(fromRecord, m_shutterIndex == 0);
}

void CCmLCD::SetCompensation(bool fromRecord, bool enabled) {
  if (fromRecord) ComboSelection(IDC_LCD_COMPENSATION, m_compensationIndex);
  ::EnableWindow(GetDlgItem(IDC_LCD_COMPENSATION), enabled);
  if (!fromRecord && enabled) {
    const int index = ComboSelection(IDC_LCD_COMPENSATION);
    if (index >= 0) m_compensationIndex = index;
  }
  Redraw();
  SetDisplayMode(kDisplayShutter);
}

void CCmLCD::SetDisplayMode(int mode) {
  const DisplayState s = ComputeDisplay(mode, m_config.quality, m_shutterIndex, m_compensationIndex,
                                        m_status.cardInUse != 0, m_status.roomInMemory, m_status.roomOnCard);
  m_displayMode = s.mode;
  m_displayValue = s.value;
  // The thousands mark reaches past the digit rectangle: the display is redrawn whole.
  Redraw();
}

void CCmLCD::OnUpdateCamera() {
  CCameraConnection* c = CameraFunctionsConnection();
  if (!c) return;
  if (m_shutterIndex != 0)
    m_config.exposureUs = ExposureForShutterIndex(m_shutterIndex);
  else
    m_config.exposureComp = static_cast<int16_t>(CompensationValueForIndex(m_compensationIndex));
  // The macro position of the zoom belongs to macro focus.
  if (m_config.focusMode != 2 && m_config.zoom == 7) m_config.zoom = 0;
  const int album = m_album >= 0 && m_album <= NRK_AVAILABLE_ALBUMS ? m_album : 0;
  const char* name = m_albumNames ? m_albumNames + NRK_ALBUM_NAME_SIZE * (album > 0 ? album - 1 : 0) : nullptr;
  int16_t rc = c->SetActiveAlbum(static_cast<int16_t>(album), name);
  if (!rc) rc = c->SetConfig(nullptr, &m_config);
  c->ReportError(this, rc);
}

BOOL CCmLCD::OnCommand(UINT id, UINT code, HWND control) {
  if (code == BN_CLICKED) {
    if (id >= IDC_LCD_FOCUS_MULTI && id <= IDC_LCD_FOCUS_MACRO) { SetFocusMode(false, id - IDC_LCD_FOCUS_MULTI); return TRUE; }
    if (id >= IDC_LCD_FLASH_AUTO && id <= IDC_LCD_FLASH_OFF) { SetFlash(false, id - IDC_LCD_FLASH_AUTO); return TRUE; }
    if (id >= IDC_LCD_QUALITY_NONE && id <= IDC_LCD_QUALITY_GOOD) { SetQuality(false, id - IDC_LCD_QUALITY_NONE); return TRUE; }
    if (id >= IDC_LCD_TIMER_OFF && id <= IDC_LCD_TIMER_ON) { SetSelfTimer(false, id - IDC_LCD_TIMER_OFF); return TRUE; }
    if (id == IDC_LCD_UPDATE) { OnUpdateCamera(); return TRUE; }
  }
  if (code == CBN_SELCHANGE) {
    switch (id) {
      case IDC_LCD_SHUTTER: SetShutter(false); return TRUE;
      case IDC_LCD_COMPENSATION: SetCompensation(false, true); return TRUE;
      case IDC_LCD_ALBUM: {
        const int index = ComboSelection(IDC_LCD_ALBUM);
        m_album = index < 0 ? 0 : index;
        return TRUE;
      }
      default: break;
    }
  }
  return CPropertyPage::OnCommand(id, code, control);
}

// ---- Painting ----------------------------------------------------------------

void CCmLCD::DrawBitmapPart(HDC target, HDC source, const CBitmap& bitmap, int sx, int sy, int width, int height,
                            int dx, int dy) {
  CSelectObject select(source, bitmap.GetSafeHandle());
  if (select.Selected()) ::BitBlt(target, dx, dy, width, height, source, sx, sy, SRCCOPY);
}

void CCmLCD::DrawDigits(HDC target, HDC source) {
  // Positions are relative to the display: the composite starts at its corner.
  const int x0 = m_digitRect.left - m_displayRect.left + 15, y0 = m_digitRect.top - m_displayRect.top + 15;
  for (const Glyph& g : LayoutDigits({m_displayMode, m_displayValue}, x0, y0)) {
    if (g.source == kDigitStrip)
      DrawBitmapPart(target, source, m_digits, kDigitWidth * g.index, 0, kDigitWidth, kDigitHeight, g.x, g.y);
    else
      DrawBitmapPart(target, source, m_digitMarks, kMarkWidth * g.index, 0, kMarkWidth, kDigitHeight, g.x, g.y);
  }
}

void CCmLCD::OnPaint() {
  CPaintDC paint(m_hWnd);
  DrawDisplay(paint);
}

LRESULT CCmLCD::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PRINTCLIENT) return CPropertyPage::OnMessage(message, wParam, lParam);
  const LRESULT result = Default();
  DrawDisplay(reinterpret_cast<HDC>(wParam));
  return result;
}

void CCmLCD::DrawDisplay(HDC target) {
  const int w = m_displayRect.right - m_displayRect.left, h = m_displayRect.bottom - m_displayRect.top;
  if (!target || w <= 0 || h <= 0) return;
  // The display is put together off screen and copied in one piece.
  CMemoryDC composite(target), source(target);
  CBitmap canvas;
  if (!composite.GetSafeHdc() || !source.GetSafeHdc() || !canvas.CreateCompatibleBitmap(target, w, h)) return;
  CSelectObject onCanvas(composite, canvas.GetSafeHandle());
  HDC dc = composite;
  if (m_loaded[kBackground]) DrawBitmapPart(dc, source, m_background, 0, 0, w, h, 0, 0);
  if (m_loaded[kMarks]) {
    if (m_config.focusMode == 1 || m_config.focusMode == 2)
      DrawBitmapPart(dc, source, m_marks, m_config.focusMode == 1 ? 0 : 32, 0, 32, 37, 10, 10);
    if (m_shutterIndex != 0)
      DrawBitmapPart(dc, source, m_marks, 70, 37, 35, 37, 47, 10);
    else if (m_compensationIndex < kNoCompensation)
      DrawBitmapPart(dc, source, m_marks, 35, 37, 35, 37, 47, 10);
    else if (m_compensationIndex > kNoCompensation)
      DrawBitmapPart(dc, source, m_marks, 0, 37, 35, 37, 47, 10);
    else
      DrawBitmapPart(dc, source, m_marks, 0, 37, 15, 37, 47, 10);
  }
  if (m_loaded[kIcons]) {
    if (m_config.quality >= 1 && m_config.quality <= 3)
      DrawBitmapPart(dc, source, m_icons, (m_config.quality - 1) * 26, 26, 26, 26, 146, 10);
    if (m_config.flash == 1 || m_config.flash == 2)
      DrawBitmapPart(dc, source, m_icons, m_config.flash == 1 ? 0 : 26, 0, 26, 26, 87, 10);
    if (m_config.selfTimer) DrawBitmapPart(dc, source, m_icons, 0, 52, 24, 27, 148, 46);
    if (m_status.cardInUse) DrawBitmapPart(dc, source, m_icons, 0, 79, 19, 26, 122, 47);
  }
  if (m_loaded[kDigits] && m_loaded[kDigitMarks]) DrawDigits(dc, source);
  if (m_loaded[kBattery] && !m_status.gaugeHidden) {
    const int step = m_status.batteryLevel < 0 ? 0 : m_status.batteryLevel >= kBatterySteps ? kBatterySteps - 1
                                                                                           : m_status.batteryLevel;
    DrawBitmapPart(dc, source, m_battery, 0, 16 * step, 50, 16, 122, 78);
  }
  ::BitBlt(target, m_displayRect.left, m_displayRect.top, w, h, dc, 0, 0, SRCCOPY);
}
