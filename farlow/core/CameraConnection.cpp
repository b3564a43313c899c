// CCameraConnection: the driver records, opening and closing driver and
// camera, status and configuration, image processing and the output window,
// the shared GDI objects, the progress function and the transfer list.
#include "farlow/core/CameraConnection.h"

#include <mmsystem.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "farlow/core/AcquireHost.h"
#include "farlow/core/AcquireWindowBase.h"
#include "farlow/core/DriverApi.h"
#include "farlow/core/UserInterface.h"
#include "farlow/core/WaitCursor.h"
#include "farlow/core/imaging/OlderFiles.h"
#include "diag/DiagLog.h"
#include "framework/Module.h"
#include "hestrum/ResourceIds.h"

namespace {

template <class T>
std::unique_ptr<T> NewZeroed() {
  return std::unique_ptr<T>(new (std::nothrow) T());
}

// The eight colour values of the driver's processing record, in the order of
// the settings' colour keys.
constexpr double ImageProcessingRecord::*kProcessingColours[8] = {
    &ImageProcessingRecord::redX, &ImageProcessingRecord::redY, &ImageProcessingRecord::grnX,
    &ImageProcessingRecord::grnY, &ImageProcessingRecord::bluX, &ImageProcessingRecord::bluY,
    &ImageProcessingRecord::gamma, &ImageProcessingRecord::whiteTemp};

settings::ColourValues ColoursOf(const ImageProcessingRecord& record) {
  settings::ColourValues values{};
  for (size_t i = 0; i < values.size(); ++i) values[i] = record.*kProcessingColours[i];
  return values;
}

void SetColours(ImageProcessingRecord& record, const settings::ColourValues& values) {
  for (size_t i = 0; i < values.size(); ++i) record.*kProcessingColours[i] = values[i];
}

std::unique_ptr<char[]> NewZeroedText(size_t size) { return std::unique_ptr<char[]>(new (std::nothrow) char[size]()); }

}  // namespace

CCameraConnection::CCameraConnection(std::string settingsFile) : m_settingsFile(std::move(settingsFile)) {
  settings::SetFactoryColours(m_saved);
  m_saved.BaudRate = settings::kDefaultBaudRate;
  settings::SetFactoryColours(m_current);
  m_current.BaudRate = settings::kDefaultBaudRate;

  m_driver = NewZeroed<NrkDriverBlock>();
  m_cameraId = NewZeroedText(NRK_ID_BUFFER_SIZE);
  m_camera = NewZeroed<NrkCameraBlock>();
  m_info = NewZeroed<PictureInfo>();
  m_processing = NewZeroed<ImageProcessingRecord>();
  m_status48 = NewZeroed<NrkStatus48>();
  m_status60 = NewZeroed<NrkStatus60>();
  m_userName = NewZeroedText(NRK_USER_NAME_SIZE);
  m_config24 = NewZeroed<NrkClockConfig>();
  m_config52 = NewZeroed<NrkCameraConfig>();
  if (!m_driver || !m_cameraId || !m_camera || !m_info || !m_processing || !m_status48 || !m_status60 ||
      !m_userName || !m_config24 || !m_config52) {
    m_recordsFailed = 1;
    FreeDriverRecords();
    return;
  }
  m_driver->model = NRK_MODEL_TAMBER;
  m_camera->driver = m_driver.get();
  m_camera->identity = m_cameraId.get();
  m_config24->userName = m_userName.get();
}

CCameraConnection::~CCameraConnection() {
  FreeDriverRecords();
  ClearPictures();
  m_identities.clear();
  m_palette.DeleteObject();
  m_currentThumbnail.Reset();
  ReleaseGdi();
}

// m_transferList.ids points into the locked block, so the record is reset together with it. A
// second call finds a null handle and frees nothing.
void CCameraConnection::FreeTransferList() {
  if (m_transferMemory) {
    GlobalUnlock(m_transferMemory);
    GlobalFree(m_transferMemory);
  }
  m_transferMemory = nullptr;
  m_transferList = TransferReadyRecord{};
}

void CCameraConnection::FreeDriverRecords() {
  FreeTransferList();
  m_driver.reset();
  m_cameraId.reset();
  m_camera.reset();
  m_info.reset();
  m_processing.reset();
  m_status48.reset();
  m_status60.reset();
  m_userName.reset();
  m_config24.reset();
  m_config52.reset();
}

void CCameraConnection::ReleaseGdi() {
  m_pen.reset();
  m_whiteBrush.reset();
  m_greyBrush.reset();
  m_font.reset();
}

CAcquireWindowBase* CCameraConnection::AcquireWindow() {
  CAcquireHost* app = CAcquireHost::Current();
  return app ? app->m_acquireWindow : nullptr;
}

void CCameraConnection::CloseFailedProgress() {
  User().CloseProgress(AcquireWindow(), FALSE, 50);
}

CUserInterface& CCameraConnection::User() {
  CAcquireHost* app = CAcquireHost::Current();
  return app ? app->User() : NoUserInterface();
}

// ---- Settings, fonts, palette, GDI ---------------------------------------

void CCameraConnection::LoadSettings(SettingsRecord& record) {
  ReadPreferences(record, m_settingsFile);
  m_saved.ComPort = record.ComPort;
  m_saved.BaudRate = record.BaudRate;
  settings::SetFactoryColours(m_saved);
}

void CCameraConnection::SaveSettings(const SettingsRecord& record) { WritePreferences(record, m_settingsFile); }

BOOL CCameraConnection::CreateFontFromSpec(CFont& font, const std::string& face, const char* spec, size_t length) {
  // A null spec is parsed as empty text and its length ignored, so ParseFontSpec decides the
  // values in that case too.
  const rules::FontSpec s = rules::ParseFontSpec(std::string_view(spec ? spec : "", spec ? length : 0));
  LOGFONTA lf{};
  lf.lfHeight = s.height;
  lf.lfWeight = s.weight;
  lf.lfCharSet = static_cast<BYTE>(s.charset);
  lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
  lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  lf.lfQuality = DEFAULT_QUALITY;
  lf.lfPitchAndFamily = 49;  // variable pitch, Swiss
  // Cuts a longer face name to the field's 31 characters and still ends it with a zero.
  lstrcpynA(lf.lfFaceName, face.c_str(), LF_FACESIZE);
  return font.CreateFontIndirect(lf);
}

HPALETTE CCameraConnection::DisplayPalette() const {
  return m_paletteDisplay && m_palette.m_created ? m_palette.GetSafeHandle() : nullptr;
}

// Blocks the calling thread and handles no window messages meanwhile. The unsigned subtraction
// stays right when the millisecond clock wraps: from 0xFFFFFF00 to 0x00000100 it gives 0x200, that
// is 512 ms.
void CCameraConnection::Wait(DWORD milliseconds) {
  const DWORD start = timeGetTime();
  while (timeGetTime() - start < milliseconds) Sleep(0);
}

// Call this before the operation it describes. ConnectionProgress reads the text at each call and
// picks titles by the kind, which Progress takes from the hook. The source picture is only
// remembered, so it must outlive its use.
void CCameraConnection::SetProgressText(const std::string& text, int32_t kind, CThumbnailPicture* source) {
  m_progressText = text;
  m_hook.kind = kind;
  m_progressSource = source;
}

BOOL CCameraConnection::InitGdi(CWnd* window) {
  if (m_recordsFailed) {
    User().InfoBox(window, "", AfxLoadString(IDS_MSG_INSUFFICIENT_MEMORY));
    return FALSE;
  }
  {
    CClientDC dc(CWnd::SafeHwnd(window));
    if (dc.GetSafeHdc() && GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES) <= 8)
      m_paletteDisplay = m_palette.CreateDisplayPalette(window);
  }
  ReleaseGdi();
  m_pen.reset(new (std::nothrow) CPen);
  m_whiteBrush.reset(new (std::nothrow) CBrush);
  m_greyBrush.reset(new (std::nothrow) CBrush);
  m_font.reset(new (std::nothrow) CFont);
  const std::string spec = AfxLoadString(IDS_LABEL_FONT_SPEC);
  const bool ok = m_pen && m_whiteBrush && m_greyBrush && m_font && m_pen->CreatePen(PS_SOLID, 2, RGB(255, 0, 0)) &&
                  m_whiteBrush->CreateSolidBrush(RGB(255, 255, 255)) &&
                  m_greyBrush->CreateSolidBrush(RGB(218, 218, 218)) &&
                  CreateFontFromSpec(*m_font, AfxLoadString(IDS_LABEL_FONT_FACE), spec.c_str(), spec.size());
  if (!ok) {
    ReleaseGdi();
    return FALSE;
  }
  m_hook.function = &ConnectionProgress;
  return TRUE;
}

void CCameraConnection::Shutdown() {
  const int16_t rc = Close();
  if (rc) ReportError(nullptr, rc);
  if (m_dataSourceCallback && !m_closeNotified) {
    m_closeNotified = 1;
    DIAG_LOG("Farlow", "callback to the data source: code %u (window closed)", kAcquireWindowClosed);
    m_dataSourceCallback(kAcquireWindowClosed, nullptr, 0);
  }
  ReleaseGdi();
}

void CCameraConnection::DetachWindow(CWnd* window, BOOL destroy) {
  Shutdown();
  if (destroy && window && window->m_hWnd) window->DestroyWindow();
}

void CCameraConnection::ProbePorts() {
  // Only the camera driver touches a port: it lists and probes the system's.
  if (Nrk().ProbePorts(m_portAvailable, kPortEntries) != 0) {
    std::fill(std::begin(m_portAvailable), std::end(m_portAvailable), 0);
    m_portAvailable[0] = 1;
  }
}

void CCameraConnection::NotifyWindow(int code) {
  if (CAcquireWindowBase* w = AcquireWindow()) w->OnConnectionNotify(code);
}

// ---- Pictures and records -------------------------------------------------

void CCameraConnection::ClearPictures() {
  for (CThumbnailPicture* p : m_pictures) delete p;
  m_pictures.clear();
}

// Picture numbers start at 1: number 1 is element 0, and with 12 pictures number 12 is the last.
// 0, negative numbers and 13 give null.
CThumbnailPicture* CCameraConnection::GetPicture(int number) {
  if (number <= 0 || static_cast<size_t>(number) > m_pictures.size()) return nullptr;
  return m_pictures[static_cast<size_t>(number - 1)];
}

// The result points into the window object itself, so it must not be kept beyond the window's
// life. A window without a loaded picture gives null.
CFullPicture* CCameraConnection::GetWindowPicture() {
  CAcquireWindowBase* w = AcquireWindow();
  return w && w->m_picture.Loaded() ? &w->m_picture : nullptr;
}

void CCameraConnection::ClearPictureInfo(PictureInfo& info) { std::memset(&info, 0, sizeof info); }

void CCameraConnection::FillPictureInfo(const PictureIdentity& identity, const ThumbnailInfo* ti,
                                        const ExtendedInfo* ext) {
  if (m_info) ::FillPictureInfo(*m_info, identity, ti, ext);
}

// Both records are replaced or neither, so the stored pair comes from the same call.
void CCameraConnection::StoreStatus(const NrkStatus48& status48, const NrkStatus60& status60) {
  if (!m_status48 || !m_status60) return;
  *m_status48 = status48;
  *m_status60 = status60;
}

void CCameraConnection::StoreConfig(const NrkClockConfig& config24, const NrkCameraConfig& config52) {
  if (!m_config24 || !m_config52) return;
  // The record keeps pointing at the connection's own user-name buffer; the
  // name is copied into it.
  std::copy_n(config24.clock, 9, m_config24->clock);
  m_config24->reserved = config24.reserved;
  if (config24.userName && config24.userName != m_userName.get())
    CopyBounded(m_userName.get(), NRK_USER_NAME_SIZE, config24.userName, NRK_USER_NAME_SIZE - 1);
  *m_config52 = config52;
}

int CCameraConnection::ClassifyOlderFile(const uint8_t* data, size_t size) {
  return imaging::ClassifyOlderFile(data, size);
}

int32_t CCameraConnection::ReadInt16(const uint8_t* data, size_t size, size_t offset, bool littleEndian) {
  return imaging::ReadInt16(data, size, offset, littleEndian);
}

uint32_t CCameraConnection::ReadInt32(const uint8_t* data, size_t size, size_t offset, bool littleEndian) {
  return imaging::ReadInt32(data, size, offset, littleEndian);
}

uint32_t CCameraConnection::FindStripOffset(const uint8_t* data, uint32_t directoryOffset, bool littleEndian,
                                            size_t size) {
  return imaging::FindStripOffset(data, directoryOffset, littleEndian, size);
}

int16_t CCameraConnection::ParseIdentity(const std::vector<std::string>* list, int index, PictureIdentity& identity) {
  return ::ParseIdentity(list ? *list : m_identities, index, AfxLoadString(IDS_NO_ALBUM), identity);
}

int16_t CCameraConnection::ReportError(CWnd* window, int16_t code) { return User().ReportError(window, code); }

uint8_t* CCameraConnection::ReadFile(const std::string& path, size_t& size) {
  size = 0;
  // Mode 0 lets the system show its own message for critical errors, such as a drive without a
  // disk. The mode belongs to the whole process, so the previous one is put back on every path
  // below.
  const UINT previousMode = SetErrorMode(0);
  uint8_t* data = nullptr;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    LARGE_INTEGER length{};
    // Picture files are far below 2 GB; anything larger is not one of them.
    if (GetFileSizeEx(file, &length) && length.QuadPart > 0 && length.QuadPart < 0x7FFFFFFF) {
      const DWORD n = static_cast<DWORD>(length.QuadPart);
      data = new (std::nothrow) uint8_t[n];
      DWORD got = 0;
      // Only a complete read counts. A short read frees the buffer and gives null, and size stays
      // 0 in that case as it does for an empty file.
      if (data && ::ReadFile(file, data, n, &got, nullptr) && got == n) {
        size = n;
      } else {
        delete[] data;
        data = nullptr;
      }
    }
    CloseHandle(file);
  }
  SetErrorMode(previousMode);
  return data;
}

// ---- Transfer list ----------------------------------------------------------

int16_t CCameraConnection::AllocTransferList(int32_t count) {
  if (count <= 0) return NRK_ERR_NO_MEMORY;
  FreeTransferList();
  // One zeroed entry more than asked for, so a 0 follows the last number: a count of 3 takes 4 x 2
  // = 8 bytes.
  m_transferMemory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, (static_cast<SIZE_T>(count) + 1) * sizeof(int16_t));
  if (!m_transferMemory) return NRK_ERR_NO_MEMORY;
  // The block is movable, so ids is valid only while it is locked. The lock is held until
  // FreeTransferList.
  m_transferList.ids = static_cast<int16_t*>(GlobalLock(m_transferMemory));
  if (!m_transferList.ids) {
    FreeTransferList();
    return NRK_ERR_NO_MEMORY;
  }
  m_transferList.count = count;
  return 0;
}

int16_t CCameraConnection::CallDataSource(uint16_t code) {
  DIAG_LOG("Farlow", "callback to the data source: code %u, %ld pictures", code, static_cast<long>(m_transferList.count));
  if (m_dataSourceCallback) m_dataSourceCallback(code, &m_transferList, 0);
  return 0;
}

// Returns its error without showing it, unlike TransferOne, so the caller has to report it. A
// selected count of 0 ends with AllocTransferList's error.
int16_t CCameraConnection::TransferSelected() {
  int16_t rc = AllocTransferList(m_selectedCount);
  if (rc) return rc;
  std::vector<bool> selected;
  selected.reserve(m_pictures.size());
  for (const CThumbnailPicture* p : m_pictures) selected.push_back(p->m_selected != 0);
  // The block was sized by m_selectedCount, so the same number is passed here as the limit: the
  // copy below relies on getting no more positions than that.
  const std::vector<int16_t> positions = rules::SelectedPositions(selected, m_selectedCount);
  std::copy(positions.begin(), positions.end(), m_transferList.ids);
  // The record announces exactly the numbers stored: fewer marked pictures
  // than the selected count never announce empty entries.
  m_transferList.count = static_cast<int32_t>(positions.size());
  return CallDataSource(kAcquireTransfer);
}

int16_t CCameraConnection::TransferOne(int16_t number) {
  int16_t rc = AllocTransferList(1);
  if (!rc) {
    m_transferList.ids[0] = number;
    rc = CallDataSource(kAcquireTransfer);
  }
  return ReportError(nullptr, rc);
}

// ---- Opening and closing ------------------------------------------------------

int16_t CCameraConnection::Open(BOOL noCamera) {
  if (m_recordsFailed) return NRK_ERR_NO_MEMORY;
  CWaitCursor wait;
  Close();
  int16_t version = NRK_VERSION;
  int16_t rc = 0;
  if (m_state == kClosed) {
    rc = Nrk().OpenDriver(&version, m_driver.get());
    if (!rc) m_state = kDriverOpen;
  }
  std::unique_ptr<CUserNotice> notice;
  if (!rc && m_state == kDriverOpen) {
    if (noCamera) {
      m_camera->mode = NRK_MODE_NO_CAMERA;
      rc = Nrk().OpenCamera(m_camera.get());
      if (!rc) m_state = kDriverNoCamera;
    } else {
      if (!m_quiet) notice = User().ShowNotice(IDD_CONNECTING);
      m_camera->mode = NRK_MODE_CAMERA;
      m_camera->port = m_current.ComPort;
      m_camera->speed = m_current.BaudRate;
      Wait(500);
      // Whatever the driver says, a camera that cannot be opened is reported
      // as one that does not answer.
      rc = Nrk().OpenCamera(m_camera.get()) ? NRK_ERR_NO_ANSWER : 0;
      if (!rc) {
        m_state = kCameraOpen;
        rc = GetStatus();
        if (!rc) rc = GetConfig();
        SetActiveAlbum(0, nullptr);
      }
    }
  }
  if (!rc) rc = ApplyDisplaySettings(0);
  if (notice) {
    notice.reset();
    ReadImageProcessing();
  }
  return rc;
}

int16_t CCameraConnection::Close() {
  if (m_recordsFailed) return 0;
  CWaitCursor wait;
  int16_t rc = 0;
  if (m_state == kCameraOpen || m_state == kDriverNoCamera) {
    rc = Nrk().CloseCamera(m_camera.get());
    if (!rc) m_state = kDriverOpen;
  }
  if (!rc && m_state == kDriverOpen) {
    rc = Nrk().CloseDriver(m_driver.get());
    if (!rc) m_state = kClosed;
  }
  return rc;
}

int16_t CCameraConnection::ProbeCamera() {
  if (m_recordsFailed) return NRK_ERR_NO_MEMORY;
  if (m_state == kCameraOpen) return GetStatus();
  CWaitCursor wait;
  const int32_t before = m_state;
  int16_t rc = 0;
  if (m_state == kDriverNoCamera) {
    rc = Nrk().CloseCamera(m_camera.get());
    if (!rc) m_state = kDriverOpen;
  }
  if (!rc && m_state == kClosed) {
    int16_t version = NRK_VERSION;
    rc = Nrk().OpenDriver(&version, m_driver.get());
    if (!rc) m_state = kDriverOpen;
  }
  if (!rc) {
    m_camera->mode = NRK_MODE_CAMERA;
    m_camera->port = m_current.ComPort;
    m_camera->speed = m_current.BaudRate;
    rc = Nrk().OpenCamera(m_camera.get()) ? NRK_ERR_NO_ANSWER : 0;
    if (!rc) Nrk().CloseCamera(m_camera.get());
  }
  // Back to what it was: pictures from disk keep their driver without a camera.
  if (before == kDriverNoCamera) {
    m_camera->mode = NRK_MODE_NO_CAMERA;
    if (m_state == kDriverOpen && !Nrk().OpenCamera(m_camera.get())) m_state = kDriverNoCamera;
  } else if (before == kClosed && m_state == kDriverOpen && !Nrk().CloseDriver(m_driver.get())) {
    m_state = kClosed;
  }
  return rc;
}

// Without force the caller's noCamera is ignored: the present mode is kept, or the camera is tried
// if a reconnect is pending. With force the caller's choice counts.
int16_t CCameraConnection::EnsureOpen(BOOL force, BOOL noCamera) {
  if (m_reconnect) {
    Close();
    m_reconnect = 0;
    if (!force) noCamera = FALSE;
  } else if (!force) {
    noCamera = m_state == kDriverNoCamera;
  }
  // Taken after the possible Close above, so following a successful reconnect close it is kClosed
  // and the fallback below does not run.
  const int32_t before = m_state;
  if (!noCamera) {
    if (m_state == kCameraOpen) return 0;
    const int16_t rc = Open(FALSE);
    // Open has closed the no-camera session before trying the camera. It is restored here so that
    // work without a camera can continue, while the caller still gets the camera's error.
    if (rc && before == kDriverNoCamera) Open(TRUE);
    return rc;
  }
  // The order of the state values matters: kClosed (0) and kDriverOpen (1) are below kCameraOpen
  // (2) and get opened, while kDriverNoCamera (3) and an open camera are left as they are.
  return m_state < kCameraOpen ? Open(TRUE) : 0;
}

// ---- Status, configuration, processing --------------------------------------

int16_t CCameraConnection::GetStatus() {
  if (m_recordsFailed) return NRK_ERR_NO_MEMORY;
  CWaitCursor wait;
  NrkStatus48 s48{};
  NrkStatus60 s60{};
  const int16_t rc = Nrk().GetStatus(m_camera.get(), &s48, &s60);
  if (!rc) StoreStatus(s48, s60);
  return rc;
}

int16_t CCameraConnection::GetConfig() {
  if (m_recordsFailed) return NRK_ERR_NO_MEMORY;
  CWaitCursor wait;
  char userName[NRK_USER_NAME_SIZE] = {};
  NrkClockConfig c24{};
  c24.userName = userName;
  NrkCameraConfig c52{};
  const int16_t rc = Nrk().GetConfig(m_camera.get(), &c24, &c52);
  if (!rc) StoreConfig(c24, c52);
  return rc;
}

int16_t CCameraConnection::SetConfig(NrkClockConfig* config24, NrkCameraConfig* config52) {
  if (m_recordsFailed) return NRK_ERR_NO_MEMORY;
  CWaitCursor wait;
  int16_t rc = Nrk().SetConfig(m_camera.get(), config24, config52);
  if (!rc) rc = GetConfig();
  return rc;
}

int16_t CCameraConnection::SetImageProcessing(ImageProcessingRecord* record) {
  if (!record || m_recordsFailed) return NRK_ERR_PARAM;
  Nrk().GetImageProcessing(m_camera.get(), m_processing.get());
  return Nrk().SetImageProcessing(m_camera.get(), record);
}

int16_t CCameraConnection::SendProcessing(int32_t colour, int32_t rotation, int32_t mode, const double factors[3],
                                          const settings::ColourValues& colourValues) {
  ImageProcessingRecord r{};
  r.one = 1;
  r.rotation = rotation;
  r.colour = colour;
  r.zero = 0;
  r.whiteBalance = mode;
  std::copy_n(factors, 3, r.factors);
  SetColours(r, colourValues);
  return SetImageProcessing(&r);
}

int16_t CCameraConnection::SetPictureProcessing(int32_t colour, int32_t rotation, int32_t mode, double red,
                                                double green, double blue) {
  if (m_recordsFailed) return NRK_ERR_NO_MEMORY;
  const double custom[3] = {red, green, blue};
  const double neutral[3] = {1.0, 1.0, 1.0};
  return SendProcessing(colour, rotation, mode, mode == 5 ? custom : neutral, ColoursOf(*m_processing));
}

int16_t CCameraConnection::ReadImageProcessing() {
  if (m_recordsFailed) return NRK_ERR_NO_MEMORY;
  return Nrk().GetImageProcessing(m_camera.get(), m_processing.get());
}

int16_t CCameraConnection::ApplyDisplaySettings(int what) {
  if (m_recordsFailed) return NRK_ERR_NO_MEMORY;
  int16_t rc = 0;
  if (what != 2) {
    ImageProcessingRecord& r = *m_processing;
    r = ImageProcessingRecord{};
    r.one = 1;
    r.colour = 1;
    r.factors[0] = r.factors[1] = r.factors[2] = 1.0;
    SetColours(r, settings::ColoursOf(m_current));
    rc = Nrk().SetImageProcessing(m_camera.get(), m_processing.get());
  }
  if (what != 1 && !rc) {
    NrkOutputWindow window{};
    rc = Nrk().GetOutputWindow(m_camera.get(), &window);
    if (!rc) {
      const int kept = window.width;
      window.width = static_cast<int16_t>(rules::OutputWidthFor(m_current.TransferSize, kept));
      rc = Nrk().SetOutputWindow(m_camera.get(), &window);
      // The camera kept its width: the setting follows what it kept.
      if (rc) m_current.TransferSize = static_cast<int16_t>(rules::TransferSizeForWidth(kept));
    }
  }
  return rc;
}

int16_t CCameraConnection::SetActiveAlbum(int16_t album, const char* name) {
  if (m_recordsFailed) return NRK_ERR_NO_MEMORY;
  const int16_t rc = Nrk().AlbumSetActive(m_camera.get(), album);
  if (!rc) {
    m_activeAlbum = album;
    CopyBounded(m_activeAlbumName, sizeof m_activeAlbumName, album && name ? name : "", 14);
  }
  return rc;
}

int16_t CCameraConnection::GetAvailableAlbums(char* names) {
  if (!names || m_recordsFailed) return NRK_ERR_NO_MEMORY;
  return Nrk().AlbumGetAvailable(m_camera.get(), names);
}

int16_t CCameraConnection::DecodeNative(NrkBuffer* native, NrkBuffer* output) {
  if (!native || !output || m_recordsFailed) return NRK_ERR_NO_MEMORY;
  ThumbnailInfo ti{};
  int16_t rc = Nrk().GetNativePictInfo(m_camera.get(), native, 0, &ti, nullptr);
  if (!rc) rc = Nrk().ProcNativePicture(m_camera.get(), &ti, native, output, &m_hook);
  // Data the driver cannot read is an unreadable file to the user, not a
  // silent failure.
  return rc == NRK_ERR_NOT_ZPT ? kErrUnreadableFile : rc;
}

// ---- Progress -----------------------------------------------------------------

int32_t CCameraConnection::Progress(int32_t phase, int32_t percent, int32_t part) {
  return ConnectionProgress(phase, percent, part, m_hook.kind);
}

int32_t __stdcall ConnectionProgress(int32_t phase, int32_t percent, int32_t part, int32_t kind) {
  try {
    CAcquireHost* app = CAcquireHost::Current();
    CCameraConnection* connection = app ? app->m_connection : nullptr;
    CAcquireWindowBase* window = CCameraConnection::AcquireWindow();
    if (!window) return connection && connection->m_quiet ? 1 : 0;
    const rules::ProgressKind k = rules::ProgressKindFor(kind, part);
    if (!k.titleId) return 1;
    const std::string& text = connection ? connection->m_progressText : std::string();
    std::string title = AfxLoadString(k.titleId) + text;
    const std::string second = k.messageId ? AfxLoadString(k.messageId) : std::string();
    bool newTitle = kind == kProgressThumbnails || kind == kProgressErase;
    if (k.twoHalves) {
      percent /= 2;
      if (part == 1) {
        percent += 50;
        if (phase == NRK_PROGRESS_START) {
          phase = NRK_PROGRESS_STEP;
          newTitle = true;
        }
      } else if (phase == NRK_PROGRESS_DONE) {
        phase = NRK_PROGRESS_STEP;
      }
    }
    CUserInterface& user = CCameraConnection::User();
    if (newTitle) user.RetitleProgress(title, second);
    switch (phase) {
      case NRK_PROGRESS_START:
        user.OpenProgress(window, title, second);
        return 1;
      case NRK_PROGRESS_STEP: {
        const int step = user.StepProgress(percent, kind == kProgressThumbnails);
        if (step == 0) return 0;
        if (step < 0) {
          if (kind == kProgressTransferCamera || kind == kProgressTransferNative)
            window->SetStatus(IDS_STATUS_TRANSFER_CANCELED);
          user.CloseProgress(window, FALSE, percent);
          return 0;
        }
        return 1;
      }
      case NRK_PROGRESS_DONE:
        user.CloseProgress(window, TRUE, percent);
        return 1;
      case NRK_PROGRESS_FAILED:
        user.CloseProgress(window, FALSE, percent);
        return 1;
      default:
        return 0;
    }
  } catch (...) {
    return 0;
  }
}
