// The link between the data source and the acquire library: the acquire
// window's state, the pictures announced for transfer, and a wrapper for each
// acquire-library export the transfers need.
#pragma once
#include <windows.h>

#include <vector>

#include "Result.h"
#include "acquire/AcquireRecords.h"
#include "capability/Capabilities.h"
#include "twain/Twain.h"

namespace glimmet {

class CDataSource;

enum LinkState : int32_t { LinkIdle = 0, LinkOpen = 1, LinkWindow = 2 };

// Pictures announced by the last transfer-ready notification.
struct PendingPictureList {
  uint32_t countLeft = 0;
  uint32_t currentIndex = 0;
  uint32_t firstCount = 0;
  std::vector<TransferPictureInfo*> entries;  // owned, one per picture

  ~PendingPictureList();
  const TransferPictureInfo* Current() const {
    return countLeft > 0 && currentIndex < entries.size() ? entries[currentIndex] : nullptr;
  }
};

// The acquire library's exports, resolved from Farlow.dll beside this module.
// A missing library or export fails the call as the library itself would.
struct AcquireLibrary {
  TwSrcUIOpenFn uiOpen = nullptr;
  TwSrcUICloseFn uiClose = nullptr;
  TwSrcUIIsDialogMessageFn isDialogMessage = nullptr;
  UIZPTGetImageFn getImage = nullptr;
  UIZPTGetImageTypeFn getImageType = nullptr;
  UIZPTGetPaletteFn getPalette = nullptr;
  UIZPTGetPictureInfoFn getPictureInfo = nullptr;
  UIZPTGetRotateTypeFn getRotateType = nullptr;
  UIZPTGetCameraInfoFn getCameraInfo = nullptr;
  UIZPTNotUIWindowFn notUIWindow = nullptr;
  UIZPTUICloseAfterTransferFn closeAfterTransfer = nullptr;
  UIZPTCloseDriverCameraFn closeDriverCamera = nullptr;
  // Looked up by name: a library without it cannot say (see CameraOnline).
  UIZPTCameraOnlineFn cameraOnline = nullptr;

  // The acquire library's exports, a delay-loaded import bound to the
  // Farlow.dll beside `self`; none when that library cannot be loaded. Once
  // the process is ending, the library may already be gone: then every call fails.
  static AcquireLibrary& Get(HMODULE self);
  // Unloads the library Get loaded; only when this module itself is unloaded,
  // since the import stays bound to the module it was first bound to.
  static void Unload();
};

// Set when the process ends with this module still loaded.
extern bool g_processEnding;

class CAcquireLink {
 public:
  CAcquireLink(CDataSource* source, HMODULE module);
  // Closes an open acquire window, then the camera driver.
  virtual ~CAcquireLink();

  virtual Result SetLayout(const TW_IMAGELAYOUT* layout);
  virtual bool FilterMessage(MSG* message);
  virtual void ReadCapabilities(CCapabilityList* list);
  virtual void GetLayout(TW_IMAGELAYOUT& layout);
  virtual void GetImageInfo(TW_IMAGEINFO& info);
  virtual Result FetchImage(HGLOBAL* image);
  virtual void RefreshPictureCapabilities(CCapabilityList* list);
  virtual Result SetUiState(LinkState target);
  virtual Result ResetPending();
  virtual Result AcquireWithoutWindow();
  // Ends the current picture's transfer; answers the pictures left and, after
  // the last, whether the application is to be asked to close the source.
  virtual uint32_t EndTransfer(bool* closeRequest);
  virtual uint32_t PendingCount();
  virtual bool HasWindow(TW_UINT16* modalUI);
  virtual Result GetImageType(TW_INT16* type);
  virtual Result GetRotation(int32_t pictureId, bool& exchanged);
  virtual Result GetPalette(void* palette, uint8_t* red, uint8_t* green, uint8_t* blue);
  // Whether the camera answers now (asked of the acquire library each time).
  virtual bool CameraOnline();

  LinkState WindowState() const { return state_; }
  // Forgets the announced pictures (the source left TransferReady).
  void FreePending();

  // The acquire library's callbacks: pictures ready or window closed, and the
  // end of a window-less fetch.
  static void WINAPI TransferReady(uint16_t code, TransferReadyRecord* record, uint32_t reserved);
  static void WINAPI WindowlessDone();

 private:
  AcquireLibrary& Library() { return AcquireLibrary::Get(module_); }
  Result BuildPendingFromRecord(const TransferReadyRecord* record, PendingPictureList*& out);
  Result BuildPendingWithoutWindow(PendingPictureList*& out);
  Result FetchPictureInfo(PendingPictureList* list, const std::vector<int32_t>& ids);

  LinkState state_ = LinkIdle;
  int32_t maxCount_ = -1;
  HWND window_ = nullptr;
  CDataSource* source_;
  PendingPictureList* pending_ = nullptr;  // owned
  int16_t cancelled_ = 0;
  HMODULE module_;
};

// Module globals: the one link, and whether the user closed the acquire window.
extern CAcquireLink* g_link;
extern bool g_windowClosed;

}  // namespace glimmet
