// CCameraConnection: settings, identities and error reporting.
#include "farlow/core/CameraConnection.h"

#include "farlow/core/ErrorReport.h"
#include "framework/Module.h"
#include "hestrum/ResourceIds.h"

CCameraConnection::CCameraConnection(std::string settingsFile) : m_settingsFile(std::move(settingsFile)) {
  settings::SetFactoryColours(m_saved);
  m_saved.BaudRate = settings::kDefaultBaudRate;
  settings::SetFactoryColours(m_current);
  m_current.BaudRate = settings::kDefaultBaudRate;
}

void CCameraConnection::LoadSettings(SettingsRecord& record) {
  ReadPreferences(record, m_settingsFile);
  m_saved.ComPort = record.ComPort;
  m_saved.BaudRate = record.BaudRate;
  settings::SetFactoryColours(m_saved);
}

void CCameraConnection::SaveSettings(const SettingsRecord& record) { WritePreferences(record, m_settingsFile); }

int16_t CCameraConnection::ParseIdentity(const std::vector<std::string>* list, int index, PictureIdentity& identity) {
  return ::ParseIdentity(list ? *list : m_identities, index, AfxLoadString(IDS_NO_ALBUM), identity);
}

int16_t CCameraConnection::ReportError(CWnd* window, int16_t code) { return ::ReportError(window, code); }
