// Reading and writing the settings file through the Windows profile functions.
#include "farlow/core/Settings.h"

#include "diag/DiagLog.h"
#include "framework/TextNumbers.h"

using namespace settings;

void ReadPreferences(SettingsRecord& record, const fw::ProfileFile& file) {
  record.ComPort = CorrectComPort(file.GetInt(kSection, "ComPort", kDefaultComPort));
  record.BaudRate = CorrectBaudRate(file.GetInt(kSection, "BaudRate", kDefaultBaudRate));
  record.TransferSize = CorrectTransferSize(file.GetInt(kSection, "TransferSize", kDefaultTransferSize));
  for (const auto& key : kColourKeys)
    record.*key.field = ColourValueFromText(file.GetString(kSection, key.key, key.defaultText), key.factory);
  // What the Preferences pages would refuse is not kept: it is replaced by its
  // factory value here, and so written back healed.
  std::vector<std::string> corrections;
  HealPreferences(record, corrections);
  for (const std::string& c : corrections) DIAG_LOG("Farlow", "settings: corrected %s", c.c_str());
  DIAG_LOG("Farlow", "settings read: ComPort %d, BaudRate %d, TransferSize %d, RedX %g, RedY %g, GrnX %g, GrnY %g, "
           "BluX %g, BluY %g, CRTGamma %g, WhiteTemp %g", record.ComPort, record.BaudRate, record.TransferSize,
           record.RedX, record.RedY, record.GrnX, record.GrnY, record.BluX, record.BluY, record.CRTGamma,
           record.WhiteTemp);
}

void WritePreferences(const SettingsRecord& record, const fw::ProfileFile& file) {
  file.WriteInt(kSection, "ComPort", record.ComPort);
  file.WriteInt(kSection, "BaudRate", record.BaudRate);
  file.WriteInt(kSection, "TransferSize", record.TransferSize);
  for (const auto& key : kColourKeys) file.WriteString(kSection, key.key, FormatColourValue(record.*key.field));
}

namespace {
// The camera keys are read into 10-character buffers, the disk keys into 260.
constexpr size_t kCameraKeyBuffer = 10;
constexpr size_t kDiskKeyBuffer = 260;

const char* SectionOf(CameraDialogUse use) { return use == CameraDialogUse::kErase ? kEraseSection : kSection; }
}  // namespace

CameraDialogChoices ReadCameraDialogChoices(CameraDialogUse use, const fw::ProfileFile& file) {
  const char* section = SectionOf(use);
  CameraDialogChoices choices;
  choices.memoryType = fw::ParseDecimalInt(file.GetString(section, "PreMemType", "0", kCameraKeyBuffer));
  choices.album = fw::ParseDecimalInt(file.GetString(section, "PreAlbum", "0", kCameraKeyBuffer));
  choices.showThumbnail = fw::ParseDecimalInt(file.GetString(section, "CameraShowThumbnail", "0", kCameraKeyBuffer)) != 0;
  return choices;
}

void WriteCameraDialogChoices(CameraDialogUse use, const CameraDialogChoices& choices, const fw::ProfileFile& file) {
  const char* section = SectionOf(use);
  file.WriteInt(section, "PreMemType", choices.memoryType);
  file.WriteInt(section, "PreAlbum", choices.album);
  file.WriteString(section, "CameraShowThumbnail", choices.showThumbnail ? "1" : "0");
}

DiskDialogChoices ReadDiskDialogChoices(const fw::ProfileFile& file) {
  DiskDialogChoices choices;
  choices.previousPath = file.GetString(kSection, "PreviousPath", "C:\\", kDiskKeyBuffer);
  choices.showThumbnail = fw::ParseDecimalInt(file.GetString(kSection, "DiskShowThumbnail", "0", kDiskKeyBuffer)) != 0;
  choices.showFileExt = fw::ParseDecimalInt(file.GetString(kSection, "ShowFileExt", "1", kDiskKeyBuffer)) != 0;
  return choices;
}

void WriteDiskDialogChoices(const DiskDialogChoices& choices, const fw::ProfileFile& file) {
  file.WriteString(kSection, "PreviousPath", choices.previousPath);
  file.WriteString(kSection, "DiskShowThumbnail", choices.showThumbnail ? "1" : "0");
  file.WriteString(kSection, "ShowFileExt", choices.showFileExt ? "1" : "0");
}
