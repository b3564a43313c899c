// Fetching pictures from the camera and from ZPT files into the acquire
// library (the Get Pictures command, the thumbnail list, a picture at full
// size), their information, and rendering any listed picture as a packed
// bitmap at the transfer size for the data source.
#include <windows.h>

#include <cstring>
#include <algorithm>
#include <memory>
#include <new>

#include "farlow/core/AcquireWindowBase.h"
#include "farlow/core/CameraConnection.h"
#include "farlow/core/DriverApi.h"
#include "farlow/core/UserInterface.h"
#include "farlow/core/WaitCursor.h"
#include "framework/Module.h"
#include "hestrum/ResourceIds.h"

namespace {

constexpr size_t kThumbnailBytes = 80 * 60 * 3;
constexpr size_t kOlderThumbnailBytes = 96 * 64 * 3;

// A zero-filled buffer that frees itself; null when it cannot be had.
using Buffer = std::unique_ptr<uint8_t[]>;
Buffer NewBuffer(size_t n) { return Buffer(new (std::nothrow) uint8_t[n]()); }

bool IsDisk(const PictureIdentity& identity) { return identity.memoryType == kMemoryDiskFile; }

// The identity of a listed picture, rebuilt from its information.
PictureIdentity IdentityOf(const PictureInfo& info) {
  PictureIdentity identity{};
  identity.memoryType = info.memoryType;
  identity.pictureNumber = info.pictureNumber;
  identity.albumNumber = info.albumNumber;
  identity.rotation = info.rotation;
  identity.whiteBalanceMode = info.whiteBalanceMode;
  std::copy_n(info.factors, 3, identity.whiteBalanceFactors);
  CopyBounded(identity.albumName, sizeof identity.albumName, info.albumName, 14);
  CopyBounded(identity.pictureName, sizeof identity.pictureName, info.pictureName, 259);
  return identity;
}

}  // namespace

// ---- Picture information ------------------------------------------------------

int16_t CCameraConnection::GetCameraPictureInfo(const PictureIdentity* identity, BOOL thumbnail, ThumbnailInfo* ti,
                                                ExtendedInfo* ext) {
  if (!identity || IsDisk(*identity) || !ti || m_recordsFailed) return NRK_ERR_PARAM;
  const double* f = identity->whiteBalanceFactors;
  if (thumbnail) SetPictureProcessing(1, identity->rotation, identity->whiteBalanceMode, f[0], f[1], f[2]);
  const int16_t rc = Nrk().GetCameraPictInfo(m_camera.get(), identity->memoryType, identity->albumNumber,
                                             identity->pictureNumber, thumbnail ? 1 : 0, ti, ext);
  if (!rc) FillPictureInfo(*identity, ti, ext);
  if (thumbnail) ReadImageProcessing();
  return rc;
}

int16_t CCameraConnection::GetNativePictureInfo(const PictureIdentity* identity, BOOL thumbnail, NrkBuffer* data,
                                                ThumbnailInfo* ti, ExtendedInfo* ext) {
  if (!identity || !data || !data->data || !ti || m_recordsFailed) return NRK_ERR_PARAM;
  int32_t type = 0;
  if (Nrk().GetNativeCameraType(m_camera.get(), data, &type) || (type != 100 && type != 101 && type != 104))
    return kErrUnreadableFile;
  if (thumbnail) {
    // The caller frees the thumbnail with delete[].
    ti->thumbnail = new (std::nothrow) uint8_t[type == 104 ? kThumbnailBytes : kOlderThumbnailBytes]();
    if (!ti->thumbnail) return NRK_ERR_NO_MEMORY;
    const double* f = identity->whiteBalanceFactors;
    SetPictureProcessing(1, identity->rotation, identity->whiteBalanceMode, f[0], f[1], f[2]);
  }
  ExtendedInfo older{};
  int16_t rc = Nrk().GetNativePictInfo(m_camera.get(), data, thumbnail ? 1 : 0, ti, type == 104 ? ext : &older);
  // A file of a known type that the driver cannot read (cut short, damaged)
  // is as unreadable to the user as one of another type; the driver's own
  // code for it would be reported silently.
  if (rc == NRK_ERR_NOT_ZPT) rc = kErrUnreadableFile;
  if (!rc && type != 104 && ext) {
    // The older cameras' drivers filled records of their own.
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&older);
    if (type == 100) {
      std::memcpy(&ext->flash, b + 4, 4);
      std::memcpy(&ext->exposureUs, b + 0, 4);
      std::memcpy(&ext->aperture, b + 8, 2);
      ext->quality = ClassifyOlderFile(static_cast<const uint8_t*>(data->data), static_cast<size_t>(data->size)) == 1
                         ? 5
                         : 4;
    } else {
      ext->flash = older.flash;
      ext->exposureUs = older.exposureUs;
      ext->aperture = older.aperture;
      ext->quality = older.quality + 1;
    }
  }
  if (!rc) FillPictureInfo(*identity, ti, ext);
  if (thumbnail) ReadImageProcessing();
  return rc;
}

// ---- Get Pictures --------------------------------------------------------------

INT_PTR CCameraConnection::RunCameraPicturesDialog(CWnd* owner, bool erase, CameraDialogChoices& choices,
                                                   std::vector<CameraPictureEntry>& chosen) {
  if (!m_camera || !m_status60) return -1;  // no open camera to read
  return User().ChooseCameraPictures(owner, erase, *m_camera, *m_status60, choices, chosen);
}

INT_PTR CCameraConnection::RunDiskPicturesDialog(CWnd* owner, const std::string& filter, DiskDialogChoices& choices,
                                                 std::vector<std::string>& paths) {
  return User().ChooseDiskPictures(owner, m_camera.get(), filter, choices, paths);
}

int16_t CCameraConnection::GetPictures(CAcquireWindowBase* window, int mode) {
  if (!window) window = AcquireWindow();
  if (!window) return NRK_ERR_PARAM;
  if (window->HasDisplayedPictures()) {
    if (!User().ConfirmDiscard(window)) return kErrUserCancelled;
    window->ClearDisplay();
  }
  int16_t rc = EnsureOpen(TRUE, mode == kGetFromDisk);
  if (rc) return rc;
  const bool neutral = SetPictureProcessing(1, 0, 0, 1.0, 1.0, 1.0) == 0;
  switch (mode) {
    case kGetTakePicture: {
      rc = GetStatus();
      PictureIdentity identity{};
      if (!rc) rc = TakePicture(&identity);
      if (!rc)
        m_identities.assign(1, FormatCameraIdentity(identity.memoryType, identity.albumNumber,
                                                     identity.pictureNumber, identity.albumName));
      break;
    }
    case kGetFromCamera: {
      rc = GetStatus();
      if (rc) break;
      if (m_status48->picturesInMemory == 0 && m_status48->picturesOnCard == 0) {
        rc = kErrNoPictures;
        break;
      }
      CameraDialogChoices choices = ReadCameraDialogChoices(CameraDialogUse::kFetch, m_settingsFile);
      std::vector<CameraPictureEntry> chosen;
      const INT_PTR answer = RunCameraPicturesDialog(window, false, choices, chosen);
      if (answer == IDOK) {
        if (!chosen.empty()) {
          m_identities.clear();
          for (const CameraPictureEntry& e : chosen)
            m_identities.push_back(FormatCameraIdentity(
                e.memoryType, e.album, e.picture, std::string_view(e.albumName, strnlen(e.albumName, 16))));
        }
        WriteCameraDialogChoices(CameraDialogUse::kFetch, choices, m_settingsFile);
      } else {
        rc = answer == -1 ? NRK_ERR_LINE_CUT : kErrUserCancelled;
      }
      break;
    }
    default: {
      std::string filter = AfxLoadString(IDS_ZPT_FILTER);
      if (filter.empty()) filter = "*.ZPT";
      DiskDialogChoices choices = ReadDiskDialogChoices(m_settingsFile);
      std::vector<std::string> paths;
      const INT_PTR answer = RunDiskPicturesDialog(window, filter, choices, paths);
      if (answer == IDOK) {
        m_identities = std::move(paths);
        WriteDiskDialogChoices(choices, m_settingsFile);
      } else {
        rc = answer == -1 ? NRK_ERR_LINE_CUT : kErrUserCancelled;
      }
      break;
    }
  }
  if (neutral) ReadImageProcessing();
  if (rc) return rc;
  if (m_identities.empty()) {
    MessageBeep(static_cast<UINT>(-1));
    return 0;
  }
  CFullPicture full;
  if (m_identities.size() == 1) {
    rc = LoadFullPicture(window, full, nullptr);
    if (!rc) window->ShowSinglePicture(&full);
  } else {
    rc = LoadThumbnails(window);
    if (m_pictures.size() == 1) {
      const int16_t one = LoadFullPicture(window, full, m_pictures.front());
      if (!one) window->ShowSinglePicture(&full);
      ClearPictures();
      if (!rc) rc = one;
    } else if (!m_pictures.empty()) {
      window->ShowThumbnails();
    }
  }
  return rc;
}

int16_t CCameraConnection::LoadThumbnails(CWnd* window) {
  const size_t n = m_identities.size();
  if (n == 0) return 0;
  CWaitCursor wait;
  const std::string format = AfxLoadString(IDS_COUNTER_FMT);
  ClearPictures();
  const bool neutral = SetPictureProcessing(1, 0, 0, 1.0, 1.0, 1.0) == 0;
  int16_t rc = 0;
  for (size_t i = 0; i < n; ++i) {
    const int percent = static_cast<int>(i * 100 / n);
    char text[64];
    std::snprintf(text, sizeof text, format.c_str(), static_cast<int>(i + 1), static_cast<int>(n));
    SetProgressText(text, kProgressThumbnails, GetPicture(static_cast<int>(i)));
    if (!Progress(i == 0 ? NRK_PROGRESS_START : NRK_PROGRESS_STEP, percent)) {
      rc = NRK_ERR_CANCELLED;
      break;
    }
    rc = AddThumbnail(window, static_cast<int>(i));
    if (rc) break;
  }
  Progress(rc ? NRK_PROGRESS_FAILED : NRK_PROGRESS_DONE, 100);
  if (neutral) ReadImageProcessing();
  return rc;
}

int16_t CCameraConnection::AddThumbnail(CWnd* window, int index) {
  PictureIdentity identity{};
  int16_t rc = ParseIdentity(nullptr, index, identity);
  if (rc) return rc;
  ThumbnailInfo ti{};
  ExtendedInfo ext{};
  Buffer cameraThumb;
  if (IsDisk(identity)) {
    size_t size = 0;
    Buffer file(ReadFile(m_identities[static_cast<size_t>(index)], size));
    if (!file) return NRK_ERR_NO_MEMORY;
    NrkBuffer data{file.get(), static_cast<int32_t>(size), {0, 0}};
    rc = GetNativePictureInfo(&identity, TRUE, &data, &ti, &ext);
  } else {
    cameraThumb = NewBuffer(kThumbnailBytes);
    if (!cameraThumb) return NRK_ERR_NO_MEMORY;
    ti.thumbnail = cameraThumb.get();
    rc = GetCameraPictureInfo(&identity, TRUE, &ti, &ext);
  }
  // A disk picture's thumbnail was allocated by the information call.
  Buffer diskThumb(IsDisk(identity) ? ti.thumbnail : nullptr);
  if (rc) return rc;
  auto picture = std::unique_ptr<CThumbnailPicture>(new (std::nothrow) CThumbnailPicture);
  if (!picture) return NRK_ERR_NO_MEMORY;
  if (window) {
    if (picture->Create(window, TRUE, *m_info, &m_palette, m_paletteDisplay, ti.thumbnail)) return NRK_ERR_NO_MEMORY;
  } else {
    picture->SetPictureInfo(*m_info);
  }
  m_pictures.push_back(picture.release());
  return 0;
}

int16_t CCameraConnection::LoadFullPicture(CWnd* window, CFullPicture& full, CThumbnailPicture* listPicture) {
  CWaitCursor wait;
  PictureIdentity identity{};
  int16_t rc = 0;
  if (listPicture) {
    identity = IdentityOf(listPicture->m_info);
  } else {
    rc = ParseIdentity(nullptr, 0, identity);
    if (rc) return rc;
  }
  ThumbnailInfo ti{};
  ExtendedInfo ext{};
  if (IsDisk(identity)) {
    const size_t index = static_cast<size_t>(identity.pictureNumber);
    if (identity.pictureNumber < 0 || index >= m_identities.size()) return NRK_ERR_PARAM;
    size_t size = 0;
    Buffer file(ReadFile(m_identities[index], size));
    if (!file) return NRK_ERR_NO_MEMORY;
    NrkBuffer data{file.get(), static_cast<int32_t>(size), {0, 0}};
    const BOOL withThumbnail = listPicture == nullptr;
    rc = GetNativePictureInfo(&identity, withThumbnail, &data, &ti, &ext);
    Buffer thumb(withThumbnail ? ti.thumbnail : nullptr);
    if (rc) return rc;
    if (withThumbnail) m_currentThumbnail.Create(window, TRUE, *m_info, &m_palette, m_paletteDisplay, thumb.get());
    CThumbnailPicture* source = listPicture ? listPicture : &m_currentThumbnail;
    PictureInfo info = *m_info;
    return full.SetNative(window, TRUE, &info, info.nativeSize, file.get(), kProgressDiskPicture, source);
  }
  Buffer thumb = listPicture ? Buffer() : NewBuffer(kThumbnailBytes);
  ti.thumbnail = thumb.get();
  rc = GetCameraPictureInfo(&identity, thumb != nullptr, &ti, &ext);
  if (rc) return rc;
  CThumbnailPicture* source = listPicture;
  if (thumb) {
    m_currentThumbnail.Create(window, TRUE, *m_info, &m_palette, m_paletteDisplay, thumb.get());
    source = &m_currentThumbnail;
  }
  SetProgressText(m_info->pictureName, kProgressCameraPicture, source);
  // A picture without data is a camera answer that does not fit, not a memory shortage.
  if (ti.nativeSize <= 0) return NRK_ERR_PROTOCOL;
  Buffer native = NewBuffer(static_cast<size_t>(ti.nativeSize));
  if (!native) return NRK_ERR_NO_MEMORY;
  NrkBuffer data{native.get(), ti.nativeSize, {0, 0}};
  rc = Nrk().GetNativePicture(m_camera.get(), identity.memoryType, identity.albumNumber, &ti, &data, &m_hook);
  if (rc) return rc;
  PictureInfo info = *m_info;
  return full.SetNative(window, TRUE, &info, info.nativeSize, native.get(), kProgressCameraPicture, source);
}

// ---- Transfer rendering ----------------------------------------------------------

int16_t CCameraConnection::FillBitmapHeader(BITMAPINFOHEADER* header, int bits, int32_t width, int32_t height) {
  if (!header) return NRK_ERR_PARAM;
  CWaitCursor wait;
  *header = BITMAPINFOHEADER{};
  header->biSize = sizeof(BITMAPINFOHEADER);
  header->biWidth = width;
  header->biHeight = height;
  header->biPlanes = 1;
  header->biBitCount = static_cast<WORD>(bits);
  header->biCompression = BI_RGB;
  header->biSizeImage = static_cast<DWORD>(((width * bits + 31) / 32) * 4 * height);
  if (bits == 8) {
    auto* table = reinterpret_cast<RGBQUAD*>(header + 1);
    for (int i = 0; i < 256; ++i) table[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
  }
  return 0;
}

namespace {

// A moveable, zero-filled block locked for the length of a scope; it is freed
// unless it was released to the caller.
class TransferBitmap {
 public:
  explicit TransferBitmap(SIZE_T size) : m_memory(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size)) {
    m_data = m_memory ? static_cast<uint8_t*>(GlobalLock(m_memory)) : nullptr;
  }
  ~TransferBitmap() {
    if (m_data) GlobalUnlock(m_memory);
    if (m_memory) GlobalFree(m_memory);
  }
  uint8_t* Data() const { return m_data; }
  HGLOBAL Release() {
    if (m_data) GlobalUnlock(m_memory);
    m_data = nullptr;
    HGLOBAL h = m_memory;
    m_memory = nullptr;
    return h;
  }

 private:
  HGLOBAL m_memory;
  uint8_t* m_data = nullptr;
};

// The bitmap a transfer hands over: the header (with a grey table for 8 bits)
// and the rows decode writes, at the picture's quarter turn, made with the
// picture's processing; the connection's own processing is read back after.
// On success *handle takes the unlocked block.
template <class Decode>
int16_t BuildTransferBitmap(CCameraConnection& c, const PictureInfo& info, const ThumbnailInfo& ti, BOOL colour,
                            int32_t kind, CThumbnailPicture* source, Decode decode, HGLOBAL* handle) {
  const size_t headerSize = sizeof(BITMAPINFOHEADER) + (colour ? 0 : 256 * sizeof(RGBQUAD));
  const size_t imageSize = size_t(ti.width) * size_t(ti.height) * (colour ? 3 : 1);
  TransferBitmap bitmap(headerSize + imageSize);
  if (!bitmap.Data()) return NRK_ERR_NO_MEMORY;
  c.SetProgressText(info.pictureName, kind, source);
  int16_t rc = c.SetPictureProcessing(colour, info.rotation, info.whiteBalanceMode, info.factors[0], info.factors[1],
                                      info.factors[2]);
  NrkBuffer output{bitmap.Data() + headerSize, static_cast<int32_t>(imageSize), {0, 0}};
  const bool turned = info.rotation == 1 || info.rotation == 3;
  const int32_t width = turned ? ti.height : ti.width;
  const int32_t height = turned ? ti.width : ti.height;
  if (!rc) rc = decode(output);
  if (!rc) rc = c.FillBitmapHeader(reinterpret_cast<BITMAPINFOHEADER*>(bitmap.Data()), colour ? 24 : 8, width, height);
  c.ReadImageProcessing();
  if (!rc) *handle = bitmap.Release();
  return rc;
}

}  // namespace

int16_t CCameraConnection::RenderListPicture(CThumbnailPicture& picture, BOOL colour, HGLOBAL* handle) {
  if (!handle || m_recordsFailed) return NRK_ERR_PARAM;
  *handle = nullptr;
  const PictureInfo& info = picture.m_info;
  ThumbnailInfo ti{};
  Buffer file, raw;
  size_t fileSize = 0;
  NrkBuffer zpt{};
  int16_t rc = 0;
  int32_t kind = 0;
  if (info.memoryType == kMemoryDiskFile) {
    const size_t index = static_cast<size_t>(info.pictureNumber);
    if (info.pictureNumber < 0 || index >= m_identities.size()) return NRK_ERR_PARAM;
    file.reset(ReadFile(m_identities[index], fileSize));
    if (!file) return NRK_ERR_NO_MEMORY;
    zpt = NrkBuffer{file.get(), static_cast<int32_t>(fileSize), {0, 0}};
    rc = Nrk().GetNativePictInfo(m_camera.get(), &zpt, 0, &ti, nullptr);
    kind = kProgressTransferNative;
  } else {
    rc = Nrk().GetCameraPictInfo(m_camera.get(), info.memoryType, info.albumNumber, info.pictureNumber, 0, &ti, nullptr);
    if (!rc && ti.rawSize > 0) raw = NewBuffer(static_cast<size_t>(ti.rawSize));
    kind = kProgressTransferCamera;
  }
  if (rc) return rc;
  if (!file && ti.rawSize <= 0) return NRK_ERR_PROTOCOL;  // a camera picture without data
  if (!file && !raw) return NRK_ERR_NO_MEMORY;
  if (ti.width <= 0 || ti.height <= 0) return NRK_ERR_PROCESSING;
  return BuildTransferBitmap(*this, info, ti, colour, kind, &picture, [&](NrkBuffer& output) -> int16_t {
    if (file) return DecodeNative(&zpt, &output);
    NrkBuffer rawBuffer{raw.get(), ti.rawSize, {0, 0}};
    return Nrk().GetCameraPicture(m_camera.get(), info.memoryType, info.albumNumber, &ti, &rawBuffer, &output,
                                  &m_hook);
  }, handle);
}

int16_t CCameraConnection::RenderPicture(CFullPicture& picture, BOOL colour, HGLOBAL* handle) {
  if (!handle || m_recordsFailed) return NRK_ERR_PARAM;
  *handle = nullptr;
  const PictureInfo& info = picture.m_info;
  if (!picture.m_native || info.nativeSize <= 0) return NRK_ERR_NO_MEMORY;
  NrkBuffer zpt{picture.m_native, info.nativeSize, {0, 0}};
  ThumbnailInfo ti{};
  int16_t rc = Nrk().GetNativePictInfo(m_camera.get(), &zpt, 0, &ti, nullptr);
  if (rc) return rc;
  if (ti.width <= 0 || ti.height <= 0) return NRK_ERR_PROCESSING;
  return BuildTransferBitmap(*this, info, ti, colour, kProgressTransferNative, &m_currentThumbnail,
                             [&](NrkBuffer& output) { return DecodeNative(&zpt, &output); }, handle);
}
