// The acquire link: opens and closes the acquire window, keeps the pictures
// the acquire library announces, and fetches each one for a transfer.
#include "AcquireLink.h"

#include <delayimp.h>

#include <cstring>
#include <new>
#include <string>

#include "DataSource.h"
#include "Memory.h"
#include "win/ExportName.h"

namespace glimmet {

CAcquireLink* g_link = nullptr;
bool g_windowClosed = false;

PendingPictureList::~PendingPictureList() {
  for (TransferPictureInfo* info : entries) delete info;
}

bool g_processEnding = false;

namespace {
HMODULE g_farlow = nullptr;

// The delay-load helper binds the import to the library this module loaded
// instead of loading one by name itself, so that the one reference this
// module holds is the only one and the library goes with it.
FARPROC WINAPI BindToLoadedLibrary(unsigned notify, PDelayLoadInfo) {
  return notify == dliNotePreLoadLibrary ? reinterpret_cast<FARPROC>(g_farlow) : nullptr;
}
}  // namespace

AcquireLibrary& AcquireLibrary::Get(HMODULE self) {
  // The acquire library is linked by a delay-loaded import. The link loads
  // the Farlow.dll that lies beside this module before the first call, so
  // that the import binds to it whatever folder the source manager loaded
  // the source from; a library that cannot be loaded fails every call
  // instead of failing the import.
  static AcquireLibrary library{&TwSrcUIOpen,         &TwSrcUIClose,          &TwSrcUIIsDialogMessage,
                                &UIZPTGetImage,       &UIZPTGetImageType,     &UIZPTGetPalette,
                                &UIZPTGetPictureInfo, &UIZPTGetRotateType,    &UIZPTGetCameraInfo,
                                &UIZPTNotUIWindow,    &UIZPTUICloseAfterTransfer, &UIZPTCloseDriverCamera};
  static AcquireLibrary none;
  static bool loaded = false, available = false;
  // At process exit other modules may already have been told to detach.
  if (g_processEnding) return none;
  if (!loaded) {
    loaded = true;
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(self, path, sizeof path);
    if (n > 0 && n < sizeof path) {
      std::string file(path, n);
      file = file.substr(0, file.find_last_of("\\/") + 1) + "Farlow.dll";
      // Kept loaded while this module is, as an imported library is.
      g_farlow = LoadLibraryExA(file.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
      __pfnDliNotifyHook2 = &BindToLoadedLibrary;
      // The module must be the acquire library: the import binds by name.
      available = g_farlow && GetProcAddress(g_farlow, TAMBER_EXPORT_NAME(TwSrcUIOpen, 12)) != nullptr;
      if (available)
        library.cameraOnline = reinterpret_cast<UIZPTCameraOnlineFn>(
            reinterpret_cast<void*>(GetProcAddress(g_farlow, TAMBER_EXPORT_NAME(UIZPTCameraOnline, 0))));
    }
  }
  return available ? library : none;
}

void AcquireLibrary::Unload() {
  if (g_farlow) FreeLibrary(g_farlow);
  g_farlow = nullptr;
}

CAcquireLink::CAcquireLink(CDataSource* source, HMODULE module) : source_(source), module_(module) {
  g_link = this;
}

CAcquireLink::~CAcquireLink() {
  if (window_ || state_ == LinkWindow) SetUiState(LinkOpen);
  SetUiState(LinkIdle);
  FreePending();
  if (g_link == this) g_link = nullptr;
}

void CAcquireLink::FreePending() {
  delete pending_;
  pending_ = nullptr;
}

// Opens and closes the acquire window and the camera driver.
Result CAcquireLink::SetUiState(LinkState target) {
  switch (state_) {
    case LinkIdle:
      if (target != LinkOpen) return Result::Fail(TWCC_SEQERROR);
      state_ = LinkOpen;
      return Result::Ok();
    case LinkOpen:
      if (target == LinkIdle) {
        if (Library().closeDriverCamera) Library().closeDriverCamera();
        state_ = LinkIdle;
        return Result::Ok();
      }
      if (target == LinkWindow) {
        HWND window = Library().uiOpen ? Library().uiOpen(nullptr, maxCount_, TransferReady) : nullptr;
        if (!window) return Result::Fail(TWCC_OPERATIONERROR);
        window_ = window;
        state_ = LinkWindow;
        return Result::Ok();
      }
      return Result::Fail(TWCC_SEQERROR);
    case LinkWindow:
      if (target != LinkOpen) return Result::Fail(TWCC_SEQERROR);
      if (g_windowClosed) {
        g_windowClosed = false;
      } else {
        if (!window_) return Result::Fail(TWCC_SEQERROR);
        if (!Library().uiClose || Library().uiClose(window_) != 0)
          return Result::Fail(TWCC_OPERATIONERROR);
      }
      window_ = nullptr;
      state_ = LinkOpen;
      FreePending();
      return Result::Ok();
  }
  return Result::Fail(TWCC_SEQERROR);
}

bool CAcquireLink::HasWindow(TW_UINT16* modalUI) {
  if (modalUI) *modalUI = 0;
  return window_ != nullptr;
}

bool CAcquireLink::FilterMessage(MSG* message) {
  if (!Library().isDialogMessage) return false;
  return Library().isDialogMessage(window_, message) != 0;
}

void CAcquireLink::ReadCapabilities(CCapabilityList* list) {
  if (!list) return;
  if (auto count = list->CurrentValue(CAP_XFERCOUNT)) maxCount_ = int32_t(count->number);
}

// Reads each announced picture's size from the library; on the first failure
// the list is dropped and the library's error returned.
Result CAcquireLink::FetchPictureInfo(PendingPictureList* list, const std::vector<int32_t>& ids) {
  for (int32_t id : ids) {
    auto* info = new (std::nothrow) TransferPictureInfo{};
    if (!info) return Result::CheckStatus();
    list->entries.push_back(info);
    int16_t rc = Library().getPictureInfo ? Library().getPictureInfo(id, info) : 1;
    if (rc != 0) return Result::Library(rc);
  }
  return Result::Ok();
}

Result CAcquireLink::BuildPendingFromRecord(const TransferReadyRecord* record,
                                            PendingPictureList*& out) {
  out = nullptr;
  int32_t count = 0;
  int16_t* idsAt = nullptr;
  const auto* bytes = reinterpret_cast<const uint8_t*>(record);
  std::memcpy(&count, bytes + offsetof(TransferReadyRecord, count), sizeof count);
  std::memcpy(&idsAt, bytes + offsetof(TransferReadyRecord, ids), sizeof idsAt);
  if (!IsReadable(idsAt, size_t(count) * sizeof(int16_t))) return Result::Library(1);
  std::vector<int32_t> ids;
  auto* list = new (std::nothrow) PendingPictureList;
  if (!list) return Result::CheckStatus();
  try {
    for (int32_t i = 0; i < count; ++i) {
      int16_t id;
      std::memcpy(&id, reinterpret_cast<const uint8_t*>(idsAt) + 2 * i, sizeof id);
      ids.push_back(id);
    }
    list->entries.reserve(ids.size());
  } catch (const std::bad_alloc&) {
    delete list;
    return Result::CheckStatus();
  }
  list->countLeft = list->firstCount = uint32_t(count);
  Result r = FetchPictureInfo(list, ids);
  if (!r.ok()) {
    delete list;
    return r;
  }
  out = list;
  return r;
}

Result CAcquireLink::BuildPendingWithoutWindow(PendingPictureList*& out) {
  out = nullptr;
  int16_t words[3] = {};
  int16_t rc = Library().getCameraInfo ? Library().getCameraInfo(words) : 1;
  if (rc != 0) return Result::Library(rc);
  auto* list = new (std::nothrow) PendingPictureList;
  if (!list) return Result::CheckStatus();
  list->countLeft = list->firstCount = 1;
  Result r = FetchPictureInfo(list, {words[0]});
  if (!r.ok()) {
    delete list;
    return r;
  }
  out = list;
  return r;
}

// Called by the acquire library when the user asks for a transfer (code 0) or
// closes the acquire window (code 5).
void WINAPI CAcquireLink::TransferReady(uint16_t code, TransferReadyRecord* record, uint32_t) {
  CAcquireLink* link = g_link;
  CDataSource* source = g_dataSource;
  if (!link || !source) return;
  try {
    PendingPictureList* list = nullptr;
    const bool userClosed = code == kAcquireWindowClosed;
    if (code == kAcquireTransfer) {
      int32_t count = 0;
      if (IsReadable(record, sizeof(TransferReadyRecord)))
        std::memcpy(&count, reinterpret_cast<uint8_t*>(record) + offsetof(TransferReadyRecord, count),
                    sizeof count);
      if (count <= 0) {
        // Nothing to transfer: the application is asked to close the source.
        // The window is still open; disabling closes it through the library.
        code = kAcquireWindowClosed;
      } else {
        Result r = link->BuildPendingFromRecord(record, list);
        code = r.ok() ? 0 : (r.cc ? r.cc : 2);
        if (list) {
          link->FreePending();
          link->pending_ = list;
        }
      }
    }
    if (userClosed) {
      g_windowClosed = true;
      link->SetUiState(LinkOpen);
      // The window took its announced pictures with it.
      link->RefreshPictureCapabilities(source->Capabilities());
    }
    // Notify may release the connection and with it this link: nothing after it.
    source->Notify(code, list);
  } catch (...) {
  }
}

void WINAPI CAcquireLink::WindowlessDone() {
  CAcquireLink* link = g_link;
  CDataSource* source = g_dataSource;
  if (!link || !source) return;
  try {
    PendingPictureList* list = nullptr;
    Result r = link->BuildPendingWithoutWindow(list);
    link->pending_ = list;
    source->Notify(r.ok() ? 0 : (r.cc ? r.cc : 2), list);
  } catch (...) {
  }
}

Result CAcquireLink::AcquireWithoutWindow() {
  FreePending();
  int16_t rc = Library().notUIWindow ? Library().notUIWindow(maxCount_, WindowlessDone) : 1;
  return rc == 0 ? Result::Ok() : Result::Fail(TWCC_SEQERROR);
}

Result CAcquireLink::FetchImage(HGLOBAL* image) {
  const TransferPictureInfo* current = pending_ ? pending_->Current() : nullptr;
  if (!current) return Result::Fail(TWCC_SEQERROR);
  cancelled_ = 0;
  int16_t rc = Library().getImage
                   ? Library().getImage(image, current->pictureId, int32_t(pending_->currentIndex))
                   : 1;
  if (rc == 0) return Result::Return(TWRC_XFERDONE);
  pending_->countLeft = 0;  // the remaining pictures are dropped
  if (rc == 3) {
    cancelled_ = 1;
    return Result::Return(TWRC_CANCEL);
  }
  return Result::Fail(TWCC_SEQERROR);
}

uint32_t CAcquireLink::EndTransfer(bool* closeRequest) {
  *closeRequest = false;
  if (pending_ && pending_->countLeft > 0) {
    if (--pending_->countLeft == 0)
      FreePending();
    else
      ++pending_->currentIndex;
  }
  if (pending_) return pending_->countLeft;
  *closeRequest = !cancelled_ && Library().closeAfterTransfer && Library().closeAfterTransfer() != 0;
  cancelled_ = 0;
  return 0;
}

uint32_t CAcquireLink::PendingCount() { return pending_ ? pending_->countLeft : 0; }

Result CAcquireLink::ResetPending() { return Result::Fail(TWCC_SEQERROR); }

Result CAcquireLink::GetRotation(int32_t pictureId, bool& exchanged) {
  int16_t rotation = 0;
  if (!Library().getRotateType || Library().getRotateType(pictureId, &rotation) != 0) {
    exchanged = true;
    return Result::Fail(TWCC_SEQERROR);
  }
  exchanged = rotation == 1 || rotation == 3;
  return Result::Ok();
}

Result CAcquireLink::GetImageType(TW_INT16* type) {
  if (!Library().getImageType || Library().getImageType(type) != 0) {
    *type = 0;
    return Result::Fail(TWCC_SEQERROR);
  }
  return Result::Ok();
}

Result CAcquireLink::GetPalette(void* palette, uint8_t* red, uint8_t* green, uint8_t* blue) {
  if (!Library().getPalette || Library().getPalette(1, palette, red, green, blue) != 0)
    return Result::Fail(TWCC_SEQERROR);
  return Result::Ok();
}

// A library that cannot ask the camera reports it offline: the source claims
// no camera it has not heard.
bool CAcquireLink::CameraOnline() { return Library().cameraOnline && Library().cameraOnline() == 1; }

void CAcquireLink::GetImageInfo(TW_IMAGEINFO& info) {
  info.XResolution = {120, 0};
  info.YResolution = {120, 0};
  info.ImageWidth = 1280;
  info.ImageLength = 960;
  if (const TransferPictureInfo* current = pending_ ? pending_->Current() : nullptr) {
    bool exchanged = false;
    GetRotation(current->pictureId, exchanged);
    info.ImageWidth = exchanged ? current->height : current->width;
    info.ImageLength = exchanged ? current->width : current->height;
  }
  TW_INT16 type = 0;
  GetImageType(&type);
  if (type == TWPT_GRAY) {
    info.SamplesPerPixel = 1;
    info.BitsPerSample[0] = 8;
    info.BitsPerPixel = 8;
    info.PixelType = TWPT_GRAY;
  } else {
    info.SamplesPerPixel = 3;
    info.BitsPerSample[0] = info.BitsPerSample[1] = info.BitsPerSample[2] = 8;
    info.BitsPerPixel = 24;
    info.PixelType = TWPT_RGB;
  }
  info.Planar = FALSE;
  info.Compression = TWCP_NONE;
}

void CAcquireLink::GetLayout(TW_IMAGELAYOUT& layout) {
  bool get = layout.DocumentNumber == 1;
  layout.Frame = {};
  if (get) {
    TW_IMAGEINFO info{};
    GetImageInfo(info);
    layout.Frame.Right.Whole = TW_INT16(info.ImageWidth);
    layout.Frame.Bottom.Whole = TW_INT16(info.ImageLength);
  }
  layout.DocumentNumber = layout.PageNumber = layout.FrameNumber = 1;
}

Result CAcquireLink::SetLayout(const TW_IMAGELAYOUT* layout) {
  return layout ? Result::CheckStatus() : Result::Ok();
}

void CAcquireLink::RefreshPictureCapabilities(CCapabilityList* list) {
  if (!list) return;
  bool pending = pending_ && pending_->Current();
  for (uint16_t id : {ICAP_EXPOSURETIME, ICAP_FLASHUSED}) {
    if (!list->Find(id)) continue;
    // The acquire library reports no per-picture value: a pending picture shows 0 (FALSE).
    if (pending)
      list->SetCurrentNumber(id, 0);
    else
      list->ResetToDefault(id);
  }
}

}  // namespace glimmet
