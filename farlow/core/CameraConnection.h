// CCameraConnection: the one object through which every window of the acquire
// library reaches the camera, the picture files on disk and the data source.
// It owns the camera driver's records and open state, the settings, the
// identity strings of the chosen pictures, the picture list of the acquire
// window, the display palette, the GDI objects the windows share, the
// progress hook and the transfer list handed to the data source.
#pragma once
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "acquire/AcquireRecords.h"
#include "farlow/core/ConnectionRules.h"
#include "farlow/core/PictureIdentity.h"
#include "farlow/core/PictureInfo.h"
#include "farlow/core/Pictures.h"
#include "farlow/core/Settings.h"
#include "framework/Gdi.h"
#include "framework/Object.h"
#include "framework/Profile.h"
#include "norrik/Norrik.h"

class CWnd;
class CAcquireWindowBase;
class CUserInterface;

// Open state of driver and camera.
enum ConnectionState : int32_t { kClosed = 0, kDriverOpen = 1, kCameraOpen = 2, kDriverNoCamera = 3 };

// Progress operation kinds.
enum ProgressKindCode : int32_t {
  kProgressThumbnails = 0,
  kProgressCameraPicture = 1,
  kProgressDiskPicture = 2,
  kProgressTransferCamera = 3,
  kProgressTransferNative = 4,
  kProgressErase = 8,
};

// Get Pictures sources.
enum GetPicturesMode { kGetFromDisk = 0, kGetFromCamera = 1, kGetTakePicture = 2 };

// The acquire library's own status codes.
constexpr int16_t kErrUserCancelled = -1100;
constexpr int16_t kErrNoPictures = -1101;
constexpr int16_t kErrUnreadableFile = -1108;

class CCameraConnection : public CObject, public CPictureOwner {
 public:
  // settingsFile names the settings file; tests give their own name.
  explicit CCameraConnection(std::string settingsFile = kSettingsFileName);
  ~CCameraConnection() override;

  BOOL CreateFontFromSpec(CFont& font, const std::string& face, const char* spec, size_t length);
  // The palette pictures are drawn with (select it with CSelectPalette), or
  // null on a display without palette.
  HPALETTE DisplayPalette() const override;
  void Wait(DWORD milliseconds);
  void SetProgressText(const std::string& text, int32_t kind, CThumbnailPicture* source) override;
  void LoadSettings(SettingsRecord& record);
  void SaveSettings(const SettingsRecord& record);
  BOOL InitGdi(CWnd* window);
  void Shutdown();
  void DetachWindow(CWnd* window, BOOL destroy);
  void ProbePorts();
  void NotifyWindow(int code);
  void ClearPictures();
  CThumbnailPicture* GetPicture(int number);
  CFullPicture* GetWindowPicture();
  void ClearPictureInfo(PictureInfo& info);
  void FillPictureInfo(const PictureIdentity& identity, const ThumbnailInfo* ti, const ExtendedInfo* ext);
  void StoreStatus(const NrkStatus48& status48, const NrkStatus60& status60);
  void StoreConfig(const NrkClockConfig& config24, const NrkCameraConfig& config52);
  int ClassifyOlderFile(const uint8_t* data, size_t size);
  int32_t ReadInt16(const uint8_t* data, size_t size, size_t offset, bool littleEndian);
  uint32_t ReadInt32(const uint8_t* data, size_t size, size_t offset, bool littleEndian);
  uint32_t FindStripOffset(const uint8_t* data, uint32_t directoryOffset, bool littleEndian, size_t size);
  // Decodes the identity at index of list, or of the connection's own list
  // when list is null. Returns 0 or -1000.
  int16_t ParseIdentity(const std::vector<std::string>* list, int index, PictureIdentity& identity);
  int16_t GetPictures(CAcquireWindowBase* window, int mode);
  int16_t LoadThumbnails(CWnd* window);
  int16_t LoadFullPicture(CWnd* window, CFullPicture& full, CThumbnailPicture* listPicture);
  int16_t AllocTransferList(int32_t count);
  int16_t TransferOne(int16_t number);
  int16_t TransferSelected();
  // The whole file in a new buffer (the caller frees it with delete[]), or
  // null when it cannot be read.
  uint8_t* ReadFile(const std::string& path, size_t& size);
  // Shows what status code means to the user (or nothing), through the user
  // interface, and returns the code unchanged. A null window means the
  // acquire window.
  int16_t ReportError(CWnd* window, int16_t code);
  int16_t EnsureOpen(BOOL force, BOOL noCamera);
  int16_t Open(BOOL noCamera);
  int16_t Close();
  int16_t GetStatus();
  int16_t GetConfig();
  int16_t SetConfig(NrkClockConfig* config24, NrkCameraConfig* config52);
  int16_t SetImageProcessing(ImageProcessingRecord* record);
  int16_t SetPictureProcessing(int32_t colour, int32_t rotation, int32_t mode, double red, double green,
                               double blue) override;
  int16_t ReadImageProcessing() override;
  int16_t ApplyDisplaySettings(int what);
  int16_t SetActiveAlbum(int16_t album, const char* name);
  int16_t GetCameraPictureInfo(const PictureIdentity* identity, BOOL thumbnail, ThumbnailInfo* ti,
                               ExtendedInfo* ext);
  int16_t AddThumbnail(CWnd* window, int index);
  int16_t LocatePicture(const PictureIdentity& identity, int16_t& album, int16_t& picture);
  int16_t ErasePictures(CWnd* window, BOOL confirm);
  int16_t EraseList(CWnd* window, const std::vector<std::string>& list);
  int16_t DeletePicture(const std::vector<std::string>& list, int index, BOOL& changed);
  int16_t TakePicture(PictureIdentity* identity);
  int16_t IdentifyNewPicture(PictureIdentity& identity, BOOL card, ExtendedInfo* ext);
  int16_t GetAvailableAlbums(char* names);
  int16_t DecodeNative(NrkBuffer* native, NrkBuffer* output) override;
  void CloseFailedProgress() override;
  int16_t GetNativePictureInfo(const PictureIdentity* identity, BOOL thumbnail, NrkBuffer* data,
                               ThumbnailInfo* ti, ExtendedInfo* ext);
  int16_t RenderPicture(CFullPicture& picture, BOOL colour, HGLOBAL* handle);
  int16_t RenderListPicture(CThumbnailPicture& picture, BOOL colour, HGLOBAL* handle);
  int16_t FillBitmapHeader(BITMAPINFOHEADER* header, int bits, int32_t width, int32_t height);

  // The choice of pictures that Get Pictures and Erase Pictures ask the user
  // interface for. They answer IDOK, IDCANCEL, or -1 when the choice cannot
  // be offered (no camera records to read).
  INT_PTR RunCameraPicturesDialog(CWnd* owner, bool erase, CameraDialogChoices& choices,
                                  std::vector<CameraPictureEntry>& chosen);
  INT_PTR RunDiskPicturesDialog(CWnd* owner, const std::string& filter, DiskDialogChoices& choices,
                                std::vector<std::string>& paths);
  // The erase confirmation (the camera functions sheet's Erase Pictures asks it too).
  int AskEraseConfirmation(CWnd* owner, size_t count);

  // Whether the camera answers now: a status exchange when it is open;
  // otherwise it is opened for the question (without the connecting notice)
  // and the connection goes back to what it was. 0 when it answers.
  int16_t ProbeCamera();

  const fw::ProfileFile& SettingsFile() const { return m_settingsFile; }
  // The acquire window while it exists.
  static CAcquireWindowBase* AcquireWindow();
  // The user interface of the application object (the silent one without it).
  static CUserInterface& User();
  // Calls the progress function as the driver does, for the connection's own loops.
  int32_t Progress(int32_t phase, int32_t percent, int32_t part = 0);

  // Fields.
  AcquireCallback m_dataSourceCallback = nullptr;  // from TwSrcUIOpen
  int32_t m_closeNotified = 0;  // 1 once the data source was sent code 5
  int32_t m_maxCount = -1;      // from TwSrcUIOpen; nothing limits a selection by it
  int32_t m_selectedCount = 0;  // kept by the acquire window; bounds a transfer
  TransferReadyRecord m_transferList{};  // read by the data source inside the callback
  SettingsRecord m_current{};   // used for every camera operation
  SettingsRecord m_saved{};     // port and speed as loaded, factory colour values
  int32_t m_recordsFailed = 0;  // a record could not be allocated: every record is null
  int32_t m_quiet = 0;          // running without the acquire window
  int32_t m_state = kClosed;
  std::vector<CThumbnailPicture*> m_pictures;  // owned: the acquire window's list
  std::vector<std::string> m_identities;       // identity strings or paths
  // Entry 0 (Auto Search) always 1; entry n tells whether COMn could be opened.
  static constexpr int kPortEntries = 257;
  uint8_t m_portAvailable[kPortEntries] = {1};
  int32_t m_displayMode = 0;    // 1 picture list, 0 one picture
  int32_t m_reconnect = 0;      // port or speed changed while the camera was open
  // The thumbnail pane's selection pen, background brushes and label font,
  // made by InitGdi.
  std::unique_ptr<CPen> m_pen;
  std::unique_ptr<CBrush> m_whiteBrush;
  std::unique_ptr<CBrush> m_greyBrush;
  std::unique_ptr<CFont> m_font;
  // The ten driver records, zero-filled when allocated. The camera block and
  // the 24-byte configuration point into m_cameraId and m_userName.
  std::unique_ptr<NrkDriverBlock> m_driver;
  std::unique_ptr<char[]> m_cameraId;  // 33 bytes, camera block byte 12
  std::unique_ptr<NrkCameraBlock> m_camera;
  std::unique_ptr<PictureInfo> m_info;  // the current picture information
  std::unique_ptr<ImageProcessingRecord> m_processing;
  std::unique_ptr<NrkStatus48> m_status48;
  std::unique_ptr<NrkStatus60> m_status60;
  std::unique_ptr<char[]> m_userName;  // 33 bytes, 24-byte configuration byte 20
  std::unique_ptr<NrkClockConfig> m_config24;
  std::unique_ptr<NrkCameraConfig> m_config52;
  std::string m_progressText;
  CThumbnailPicture* m_progressSource = nullptr;  // not owned
  NrkProgressHook m_hook{};
  char m_activeAlbumName[15] = {};
  int16_t m_activeAlbum = 0;

 private:
  void FreeTransferList();
  void FreeDriverRecords();
  // Deletes the thumbnail pane's pen, brushes and font.
  void ReleaseGdi();
  // Builds and sends a processing record: colour, rotation, mode, factors and
  // the given colour values.
  int16_t SendProcessing(int32_t colour, int32_t rotation, int32_t mode, const double factors[3],
                         const settings::ColourValues& colourValues);
  int16_t FetchAlbumTable(int memoryType, std::vector<NrkAlbumEntry>& table);
  int16_t CallDataSource(uint16_t code);
  fw::ProfileFile m_settingsFile;
  HGLOBAL m_transferMemory = nullptr;  // behind m_transferList.ids, kept locked
};

// The driver's progress function; its address sits in the connection's hook.
int32_t __stdcall ConnectionProgress(int32_t phase, int32_t percent, int32_t part, int32_t kind);
