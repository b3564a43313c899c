// Changing the pictures the camera holds: taking a picture, erasing chosen
// pictures (highest number first), and finding a picture again by album and
// name after the camera renumbered its pictures.
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>

#include "farlow/core/AcquireWindowBase.h"
#include "farlow/core/CameraConnection.h"
#include "farlow/core/DriverApi.h"
#include "farlow/core/UserInterface.h"
#include "farlow/core/WaitCursor.h"
#include "framework/Module.h"
#include "hestrum/ResourceIds.h"

namespace {

// A name of a fixed camera field, which may fill the field unterminated.
template <size_t N>
std::string FieldText(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

bool Occurs(const std::string& name, const char* in) { return !name.empty() && std::strstr(in, name.c_str()); }

}  // namespace

int16_t CCameraConnection::FetchAlbumTable(int memoryType, std::vector<NrkAlbumEntry>& table) {
  const int count = memoryType == kMemoryCard ? m_status60->albumsOnCard : m_status60->albumsInMemory;
  table.assign(static_cast<size_t>(std::max(count, 0)) + 1, NrkAlbumEntry{});
  return Nrk().AlbumGetAllName(m_camera.get(), memoryType, table.data());
}

int16_t CCameraConnection::TakePicture(PictureIdentity* identity) {
  if (!identity || m_recordsFailed) return NRK_ERR_NO_MEMORY;
  CWaitCursor wait;
  std::unique_ptr<CUserNotice> notice = m_quiet ? nullptr : User().ShowNotice(IDD_TAKING_PICTURE);
  const BOOL card = m_status60->cardInUse != 0;
  ThumbnailInfo ti{};
  ExtendedInfo ext{};
  int16_t rc = Nrk().AlbumSetActive(m_camera.get(), m_activeAlbum);
  if (!rc) rc = Nrk().TakePicture(m_camera.get(), card, 0, &ti, &ext);
  std::memset(identity, 0, sizeof *identity);
  if (!rc) rc = GetStatus();
  if (!rc) rc = IdentifyNewPicture(*identity, card, &ext);
  if (rc == NRK_ERR_PARAM) rc = NRK_ERR_LINE_CUT;
  notice.reset();
  return rc;
}

int16_t CCameraConnection::IdentifyNewPicture(PictureIdentity& identity, BOOL card, ExtendedInfo*) {
  std::vector<NrkAlbumEntry> table;
  const int16_t rc = FetchAlbumTable(card ? kMemoryCard : kMemoryCamera, table);
  if (rc) return rc;
  size_t index = 0;
  if (m_activeAlbum) {
    for (size_t i = 0; i < table.size(); ++i)
      if (Occurs(FieldText(table[i].name), m_activeAlbumName)) {
        index = i;
        break;
      }
  }
  identity.memoryType = card ? kMemoryCard : kMemoryCamera;
  identity.pictureNumber = static_cast<int16_t>(table[index].count);  // the newest is last
  identity.albumNumber = static_cast<int16_t>(index);
  const std::string name = FieldText(table[index].name);
  CopyBounded(identity.albumName, sizeof identity.albumName, name.c_str(), 14);
  return 0;
}

int16_t CCameraConnection::LocatePicture(const PictureIdentity& identity, int16_t& album, int16_t& picture) {
  if (identity.memoryType == kMemoryDiskFile || m_recordsFailed) return NRK_ERR_PARAM;
  int16_t rc = GetStatus();
  if (rc) return rc;
  std::vector<NrkAlbumEntry> table;
  rc = FetchAlbumTable(identity.memoryType, table);
  if (rc) return rc;
  if (!identity.albumName[0]) return NRK_ERR_PARAM;
  const std::string noAlbum = AfxLoadString(IDS_NO_ALBUM);
  for (size_t i = 0; i < table.size(); ++i) {
    const std::string name = i == 0 ? noAlbum : FieldText(table[i].name);
    if (table[i].count <= 0 || !Occurs(name, identity.albumName)) continue;
    album = static_cast<int16_t>(i);
    std::vector<NrkName15> names(static_cast<size_t>(table[i].count));
    rc = Nrk().AlbumGetPictureName(m_camera.get(), identity.memoryType, static_cast<int32_t>(i), names[0]);
    if (rc) return rc;
    for (size_t j = 0; j < names.size(); ++j)
      if (Occurs(FieldText(names[j]), identity.pictureName)) {
        picture = static_cast<int16_t>(j + 1);
        break;
      }
    break;
  }
  return 0;
}

int CCameraConnection::AskEraseConfirmation(CWnd* owner, size_t count) { return User().ConfirmErase(owner, count); }

int16_t CCameraConnection::ErasePictures(CWnd* window, BOOL confirm) {
  const bool neutral = SetPictureProcessing(1, 0, 0, 1.0, 1.0, 1.0) == 0;
  CameraDialogChoices choices = ReadCameraDialogChoices(CameraDialogUse::kErase, m_settingsFile);
  std::vector<CameraPictureEntry> chosen;
  const INT_PTR answer = RunCameraPicturesDialog(window, true, choices, chosen);
  int16_t rc = 0;
  if (answer == IDOK) {
    if (!chosen.empty()) {
      if (window && window->m_hWnd) window->UpdateWindow();
      if (confirm && AskEraseConfirmation(window, chosen.size()) != IDOK) rc = kErrUserCancelled;
    }
    if (!rc) {
      const std::vector<std::string> list = rules::EraseIdentities(chosen);
      WriteCameraDialogChoices(CameraDialogUse::kErase, choices, m_settingsFile);
      if (!list.empty()) rc = EraseList(window, list);
    }
  } else {
    rc = answer == -1 ? NRK_ERR_LINE_CUT : kErrUserCancelled;
  }
  if (neutral) ReadImageProcessing();
  return rc;
}

int16_t CCameraConnection::EraseList(CWnd* window, const std::vector<std::string>& list) {
  const size_t n = list.size();
  const std::string format = AfxLoadString(IDS_COUNTER_FMT);
  int16_t rc = 0;
  bool removed = false;
  for (size_t i = 0; i < n; ++i) {
    std::string text;
    if (n == 1) {
      PictureIdentity identity{};
      if (!ParseIdentity(&list, 0, identity)) text = identity.pictureName;
    } else {
      char counter[64];
      std::snprintf(counter, sizeof counter, format.c_str(), static_cast<int>(i + 1), static_cast<int>(n));
      text = counter;
    }
    SetProgressText(text, kProgressErase, nullptr);
    if (!Progress(i == 0 ? NRK_PROGRESS_START : NRK_PROGRESS_STEP, static_cast<int>(i * 100 / n))) {
      rc = kErrUserCancelled;
      break;
    }
    BOOL changed = FALSE;
    rc = DeletePicture(list, static_cast<int>(i), changed);
    if (changed) removed = true;
    if (rc) break;
  }
  Progress(rc ? NRK_PROGRESS_FAILED : NRK_PROGRESS_DONE, 100);
  CWaitCursor wait;
  CAcquireWindowBase* acquire = AcquireWindow();
  if (GetStatus() == 0 && removed && acquire) {
    std::unique_ptr<CUserNotice> notice = User().ShowNotice(IDD_UPDATING);
    acquire->RefreshPictureNumbers();
    notice.reset();
  }
  return rc;
}

int16_t CCameraConnection::DeletePicture(const std::vector<std::string>& list, int index, BOOL& changed) {
  PictureIdentity identity{};
  int16_t rc = ParseIdentity(&list, index, identity);
  if (rc) return rc;
  if (identity.memoryType == kMemoryDiskFile || m_recordsFailed) return NRK_ERR_PARAM;
  rc = Nrk().DeletePicture(m_camera.get(), identity.memoryType, identity.albumNumber, identity.pictureNumber);
  if (rc || m_displayMode != 1) return rc;
  for (char* c = identity.pictureName; *c; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  for (auto it = m_pictures.begin(); it != m_pictures.end(); ++it) {
    if ((*it)->m_info.memoryType == kMemoryDiskFile) break;
    if (Occurs((*it)->m_info.pictureName, identity.pictureName)) {
      delete *it;
      m_pictures.erase(it);
      changed = TRUE;
      if (CAcquireWindowBase* acquire = AcquireWindow()) acquire->m_bPicturesRemoved = 1;
      break;
    }
  }
  return 0;
}
