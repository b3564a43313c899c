// CCameraConnection: the one object through which every window of the acquire
// library reaches the camera. It owns the settings, the identity strings of
// the chosen pictures and the error reporter.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "farlow/core/PictureIdentity.h"
#include "farlow/core/Settings.h"
#include "framework/Object.h"
#include "framework/Profile.h"

class CWnd;

class CCameraConnection : public CObject {
 public:
  // settingsFile names the settings file; tests give their own name.
  explicit CCameraConnection(std::string settingsFile = kSettingsFileName);

  // Reads the preferences into record; the saved settings then take its port
  // and speed and the factory colour values.
  virtual void LoadSettings(SettingsRecord& record);
  virtual void SaveSettings(const SettingsRecord& record);
  // Decodes the identity at index of list, or of the connection's own list
  // when list is null. Returns 0 or -1000.
  virtual int16_t ParseIdentity(const std::vector<std::string>* list, int index, PictureIdentity& identity);
  // Shows what status code means to the user (or nothing) and returns the
  // code unchanged. A null window means the acquire window.
  virtual int16_t ReportError(CWnd* window, int16_t code);

  const fw::ProfileFile& SettingsFile() const { return m_settingsFile; }

  SettingsRecord m_current{};  // used for every camera operation
  SettingsRecord m_saved{};    // colour values always the factory ones
  std::vector<std::string> m_identities;

 private:
  fw::ProfileFile m_settingsFile;
};
