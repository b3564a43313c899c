// CUserInterface: everything the camera-and-pictures core asks of the person
// at the screen: progress, busy notices, errors and the choice of pictures.
// The window layer implements it with dialogs; tests give their own answers.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "farlow/core/ConnectionRules.h"
#include "farlow/core/Settings.h"
#include "norrik/Norrik.h"

class CWnd;

// A busy notice on screen; destroying the object takes it down.
class CUserNotice {
 public:
  virtual ~CUserNotice() = default;
};

class CUserInterface {
 public:
  virtual ~CUserInterface() = default;

  // ---- Progress of one operation of the camera driver or the core.
  // Opens the progress window (once) over owner: 1 when it is up afterwards.
  virtual int OpenProgress(CWnd* owner, const std::string& caption, const std::string& message) = 0;
  // New caption and (when not empty) message for an open progress window.
  virtual void RetitleProgress(const std::string& caption, const std::string& message) = 0;
  // Moves the bar: 1 going on, 0 when no progress window is up, -1 when the
  // person cancelled.
  virtual int StepProgress(int percent, bool showThumbnail) = 0;
  // Takes the progress window down; a finished operation first shows its
  // final position for a moment.
  virtual void CloseProgress(CWnd* owner, BOOL finished, int percent) = 0;

  // ---- Notices.
  // Connecting, Taking a Picture or Updating (their template ids); null when
  // the notice cannot be shown.
  virtual std::unique_ptr<CUserNotice> ShowNotice(UINT templateId) = 0;
  // "Displayed pictures will be discarded": true to go on.
  virtual bool ConfirmDiscard(CWnd* owner) = 0;

  // ---- Errors. A null owner means the acquire window.
  // Shows what a status code means (or nothing); returns the code unchanged.
  virtual int16_t ReportError(CWnd* owner, int16_t code) = 0;
  // An information box; an empty caption means the product caption.
  virtual void InfoBox(CWnd* owner, const std::string& caption, const std::string& text) = 0;

  // ---- Choosing pictures. The choices answer IDOK, IDCANCEL, or -1 when
  // the choice cannot be offered.
  virtual INT_PTR ChooseCameraPictures(CWnd* owner, bool erase, const NrkCameraBlock& camera,
                                       const NrkStatus60& status, CameraDialogChoices& choices,
                                       std::vector<CameraPictureEntry>& chosen) = 0;
  virtual INT_PTR ChooseDiskPictures(CWnd* owner, const NrkCameraBlock* camera, const std::string& filter,
                                     DiskDialogChoices& choices, std::vector<std::string>& paths) = 0;
  // Whether count chosen pictures may be erased: IDOK or IDCANCEL.
  virtual int ConfirmErase(CWnd* owner, size_t count) = 0;
};

// The answers when nobody is at the screen (no application object): nothing
// is shown, no progress window is up, every choice is one that cannot be
// offered and every question is answered Cancel.
CUserInterface& NoUserInterface();
