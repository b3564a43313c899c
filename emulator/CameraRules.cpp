// What the emulated camera accepts: its factory settings, the ranges of its
// settings, a real date for its clock, and the characters of an album name.
#include "CameraRules.h"

#include <cstring>
#include <string>

#include "CameraModel.h"

namespace tamber {

NrkCameraConfig DefaultSettings() {
  NrkCameraConfig c{};
  c.powerSaveTimeout = 60;
  c.lcdSleepTimeout = 60;
  c.quality = 1;
  c.exposureUs = 8000;
  c.timeDisplay = 1;
  return c;
}

bool ValidSettings(const NrkCameraConfig& c) {
  auto in = [](long v, long lo, long hi) { return v >= lo && v <= hi; };
  return (c.powerSaveTimeout == 60 || c.powerSaveTimeout == 120) &&
         (c.lcdSleepTimeout == 60 || c.lcdSleepTimeout == 120) && in(c.selfTimer, 0, 1) &&
         in(c.flash, 0, 2) && in(c.quality, 0, 3) && in(c.zoom, 0, 7) && in(c.manualExposure, 0, 1) &&
         (!c.manualExposure || in(c.exposureUs, 1, 16000000)) && in(c.exposureComp, -20, 20) &&
         in(c.focusMode, 0, 2) && in(c.dateDisplay, 0, 2) && in(c.timeDisplay, 0, 1) &&
         in(c.macroUnit, 0, 1) && in(c.defaultFlash, 0, 2);
}

namespace {

bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

}  // namespace

bool ValidClock(const int16_t* w) {
  const int year = w[NRK_CLK_YEAR] + 1900, month = w[NRK_CLK_MONTH], day = w[NRK_CLK_DAY];
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (w[NRK_CLK_SEC] < 0 || w[NRK_CLK_SEC] > 59 || w[NRK_CLK_MIN] < 0 || w[NRK_CLK_MIN] > 59) return false;
  if (w[NRK_CLK_HOUR] < 0 || w[NRK_CLK_HOUR] > 23 || month < 0 || month > 11) return false;
  if (year < 1970 || year > 2099 || day < 1) return false;
  return day <= kDays[month] + (month == 1 && IsLeap(year) ? 1 : 0);
}

bool IsValidAlbumName(const std::string& name) {
  if (name.empty() || name.size() > 14) return false;
  for (char c : name) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
                    std::strchr("./:=>?_", c) != nullptr;
    if (!ok || c == 0) return false;
  }
  return true;
}

}  // namespace tamber
