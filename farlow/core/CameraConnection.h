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

  virtual BOOL CreateFontFromSpec(CFont& font, const std::string& face, const char* spec, size_t length);
  virtual void FreeDriverRecords();
  HPALETTE SelectPaletteIntoDC(HDC dc) override;
  virtual HPALETTE SelectPalette(CDC& dc);
  virtual void Wait(DWORD milliseconds);
  void SetProgressText(const std::string& text, int32_t kind, CThumbnailPicture* source) override;
  virtual void LoadSettings(SettingsRecord& record);
  virtual void SaveSettings(const SettingsRecord& record);
  virtual BOOL InitGdi(CWnd* window);
  virtual void Shutdown();
  virtual void DetachWindow(CWnd* window, BOOL destroy);
  virtual void ProbePorts();
  virtual void NotifyWindow(int code);
  virtual void ClearPictures();
  virtual CThumbnailPicture* GetPicture(int number);
  virtual CFullPicture* GetWindowPicture();
  virtual void ClearPictureInfo(PictureInfo& info);
  virtual void FillPictureInfo(const PictureIdentity& identity, const ThumbnailInfo* ti, const ExtendedInfo* ext);
  virtual void StoreStatus(const NrkStatus48& status48, const NrkStatus60& status60);
  virtual void StoreConfig(const NrkClockConfig& config24, const NrkCameraConfig& config52);
  virtual int ClassifyOlderFile(const uint8_t* data, size_t size);
  virtual int32_t ReadInt16(const uint8_t* data, size_t size, size_t offset, bool littleEndian);
  virtual uint32_t ReadInt32(const uint8_t* data, size_t size, size_t offset, bool littleEndian);
  virtual uint32_t FindStripOffset(const uint8_t* data, uint32_t directoryOffset, bool littleEndian, size_t size);
  // Decodes the identity at index of list, or of the connection's own list
  // when list is null. Returns 0 or -1000.
  virtual int16_t ParseIdentity(const std::vector<std::string>* list, int index, PictureIdentity& identity);
  virtual int16_t GetPictures(CAcquireWindowBase* window, int mode);
  virtual int16_t LoadThumbnails(CWnd* window);
  virtual int16_t LoadFullPicture(CWnd* window, CFullPicture& full, CThumbnailPicture* listPicture);
  virtual int16_t AllocTransferList(int32_t count);
  virtual int16_t TransferOne(int16_t number);
  virtual int16_t TransferSelected();
  // The whole file in a new buffer (the caller frees it with delete[]), or
  // null when it cannot be read.
  virtual uint8_t* ReadFile(const std::string& path, size_t& size);
  // Shows what status code means to the user (or nothing) and returns the
  // code unchanged. A null window means the acquire window.
  virtual int16_t ReportError(CWnd* window, int16_t code);
  virtual int16_t EnsureOpen(BOOL force, BOOL noCamera);
  virtual int16_t Open(BOOL noCamera);
  virtual int16_t Close();
  virtual int16_t GetStatus();
  virtual int16_t GetConfig();
  virtual int16_t SetConfig(NrkClockConfig* config24, NrkCameraConfig* config52);
  virtual int16_t SetImageProcessing(ImageProcessingRecord* record);
  int16_t SetPictureProcessing(int32_t colour, int32_t rotation, int32_t mode, double red, double green,
                               double blue) override;
  int16_t ReadImageProcessing() override;
  virtual int16_t ApplyDisplaySettings(int what);
  virtual int16_t SetActiveAlbum(int16_t album, const char* name);
  virtual int16_t GetCameraPictureInfo(const PictureIdentity* identity, BOOL thumbnail, ThumbnailInfo* ti,
                                       ExtendedInfo* ext);
  virtual int16_t AddThumbnail(CWnd* window, int index);
  virtual int16_t LocatePicture(const PictureIdentity& identity, int16_t& album, int16_t& picture);
  virtual int16_t ErasePictures(CWnd* window, BOOL confirm);
  virtual int16_t EraseList(CWnd* window, const std::vector<std::string>& list);
  virtual int16_t DeletePicture(const std::vector<std::string>& list, int index, BOOL& changed);
  virtual int16_t TakePicture(PictureIdentity* identity);
  virtual int16_t IdentifyNewPicture(PictureIdentity& identity, BOOL card, ExtendedInfo* ext);
  virtual int16_t GetAvailableAlbums(char* names);
  int16_t DecodeNative(NrkBuffer* native, NrkBuffer* output) override;
  void CloseFailedProgress() override;
  virtual int16_t GetNativePictureInfo(const PictureIdentity* identity, BOOL thumbnail, NrkBuffer* data,
                                       ThumbnailInfo* ti, ExtendedInfo* ext);
  virtual int16_t RenderPicture(CFullPicture& picture, BOOL colour, HGLOBAL* handle);
  virtual int16_t RenderListPicture(CThumbnailPicture& picture, BOOL colour, HGLOBAL* handle);
  virtual int16_t FillBitmapHeader(BITMAPINFOHEADER* header, int bits, int32_t width, int32_t height);

  // The selection dialogs, run by Get Pictures and Erase Pictures. They
  // answer IDOK, IDCANCEL, or -1 when the dialog cannot open.
  virtual INT_PTR RunCameraPicturesDialog(CWnd* owner, bool erase, CameraDialogChoices& choices,
                                          std::vector<CameraPictureEntry>& chosen);
  virtual INT_PTR RunDiskPicturesDialog(CWnd* owner, const std::string& filter, DiskDialogChoices& choices,
                                        std::vector<std::string>& paths);
  // The camera functions sheet's Erase Pictures asks through this box.
  virtual int AskEraseConfirmation(CWnd* owner, size_t count);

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

  // Fields, in the order the records and windows rely on.
  AcquireCallback m_dataSourceCallback = nullptr;  // from TwSrcUIOpen
  int32_t m_closeNotified = 0;  // 1 once the data source was sent code 5
  int32_t m_reserved0 = 0;
  int32_t m_maxCount = -1;      // from TwSrcUIOpen; nothing limits a selection by it
  int32_t m_selectedCount = 0;  // kept by the acquire window; bounds a transfer
  int32_t m_reserved1 = 0;
  int32_t m_reserved2 = -1;
  TransferReadyRecord m_transferList{};  // read by the data source inside the callback
  SettingsRecord m_current{};   // used for every camera operation
  SettingsRecord m_saved{};     // port and speed as loaded, factory colour values
  int32_t m_recordsFailed = 0;
  int32_t m_reserved3 = 0;
  int32_t m_quiet = 0;          // running without the acquire window
  int32_t m_state = kClosed;
  std::vector<CThumbnailPicture*> m_pictures;  // owned: the acquire window's list
  std::vector<std::string> m_identities;       // identity strings or paths
  // Entry 0 (Auto Search) always 1; entry n tells whether COMn could be opened.
  static constexpr int kPortEntries = 257;
  uint8_t m_portAvailable[kPortEntries] = {1};
  int32_t m_displayMode = 0;    // 1 picture list, 0 one picture
  int32_t m_reconnect = 0;      // port or speed changed while the camera was open
  CPen* m_pen = nullptr;
  CBrush* m_whiteBrush = nullptr;
  CBrush* m_greyBrush = nullptr;
  CFont* m_font = nullptr;
  // The ten driver records, zero-filled when allocated.
  NrkDriverBlock* m_driver = nullptr;
  char* m_cameraId = nullptr;  // 33 bytes, camera block byte 12
  NrkCameraBlock* m_camera = nullptr;
  PictureInfo* m_info = nullptr;  // the current picture information
  ImageProcessingRecord* m_processing = nullptr;
  NrkStatus48* m_status48 = nullptr;
  NrkStatus60* m_status60 = nullptr;
  char* m_userName = nullptr;  // 33 bytes, 24-byte configuration byte 20
  NrkClockConfig* m_config24 = nullptr;
  NrkCameraConfig* m_config52 = nullptr;
  std::string m_progressText;
  CThumbnailPicture* m_progressSource = nullptr;  // not owned
  NrkProgressHook m_hook{};
  char m_activeAlbumName[15] = {};
  int16_t m_activeAlbum = 0;

 private:
  void FreeTransferList();
  // Builds and sends a processing record: colour, rotation, mode, factors and
  // the given colour values.
  int16_t SendProcessing(int32_t colour, int32_t rotation, int32_t mode, const double factors[3],
                         const double colourValues[8]);
  int16_t FetchAlbumTable(int memoryType, std::vector<NrkAlbumEntry>& table);
  int16_t CallDataSource(uint16_t code);
  fw::ProfileFile m_settingsFile;
  HGLOBAL m_transferMemory = nullptr;  // behind m_transferList.ids, kept locked
};

// The driver's progress function; its address sits in the connection's hook.
int32_t __stdcall ConnectionProgress(int32_t phase, int32_t percent, int32_t part, int32_t kind);
