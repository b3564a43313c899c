// The settings file "Farlow.INI" (in the Windows directory): the preferences
// and the last choices of the picture selection dialogs.
#pragma once
#include <string>

#include "farlow/core/SettingsValues.h"
#include "framework/Profile.h"

constexpr char kSettingsFileName[] = "Farlow.INI";

// Reads the preferences with their defaults and corrections.
void ReadPreferences(SettingsRecord& record, const fw::ProfileFile& file);
// Writes them: the integers as decimal text, the colour values with "%f".
void WritePreferences(const SettingsRecord& record, const fw::ProfileFile& file);

// The last choices of the Get Camera Pictures dialog: section [Preferences]
// for fetching, [EraseCamera] for its erase form.
enum class CameraDialogUse { kFetch, kErase };
struct CameraDialogChoices {
  int memoryType;      // PreMemType: 0 camera memory, 1 card
  int album;           // PreAlbum
  bool showThumbnail;  // CameraShowThumbnail
};
CameraDialogChoices ReadCameraDialogChoices(CameraDialogUse use, const fw::ProfileFile& file);
void WriteCameraDialogChoices(CameraDialogUse use, const CameraDialogChoices& choices, const fw::ProfileFile& file);

// The last choices of the Get Disk Pictures dialog.
struct DiskDialogChoices {
  std::string previousPath;  // PreviousPath, up to 259 characters
  bool showThumbnail;        // DiskShowThumbnail
  bool showFileExt;          // ShowFileExt
};
DiskDialogChoices ReadDiskDialogChoices(const fw::ProfileFile& file);
void WriteDiskDialogChoices(const DiskDialogChoices& choices, const fw::ProfileFile& file);
