// The acquire library's twelve exports, called by the data source: the
// acquire window's opening, closing and message filter, and the picture
// operations of a transfer. No exception leaves an export.
#include <windows.h>

#include <cstring>

#include "acquire/AcquireRecords.h"
#include "farlow/app/AcquireApp.h"
#include "farlow/core/AcquireWindowBase.h"
#include "farlow/core/CameraConnection.h"
#include "farlow/core/WaitCursor.h"
#include "diag/DiagLog.h"
#include "hestrum/ResourceIds.h"
#include "twain/Twain.h"

namespace {

CCameraConnection* Connection() {
  CAcquireApp* app = CAcquireApp::Current();
  return app ? app->m_connection : nullptr;
}

CAcquireWindowBase* Window() { return CCameraConnection::AcquireWindow(); }

bool Writable(void* p, size_t size) { return p && !IsBadWritePtr(p, size); }

// The picture an announced id names: a listed picture, or the window's
// working picture; its information, and the id to report for it.
const PictureInfo* FindPicture(CCameraConnection& c, int32_t id, int16_t* reportedId) {
  if (c.m_displayMode == 1) {
    CThumbnailPicture* p = c.GetPicture(id);
    if (!p) return nullptr;
    if (reportedId) *reportedId = static_cast<int16_t>(id);
    return &p->m_info;
  }
  CFullPicture* p = c.GetWindowPicture();
  if (!p) return nullptr;
  if (reportedId) *reportedId = p->m_info.memoryType == kMemoryDiskFile ? static_cast<int16_t>(id) : p->m_info.pictureNumber;
  return &p->m_info;
}

template <class F>
auto Guarded(F&& body, decltype(body()) failure) -> decltype(body()) {
  try {
    return body();
  } catch (...) {
    return failure;
  }
}

}  // namespace

extern "C" {

HWND WINAPI TwSrcUIOpen(HWND parent, int32_t maxCount, AcquireCallback callback) {
  return Guarded([&]() -> HWND {
    CAcquireApp* app = CAcquireApp::Current();
    CCameraConnection* c = Connection();
    if (!app || !c) return nullptr;
    c->m_dataSourceCallback = callback;
    c->m_maxCount = maxCount;
    c->m_closeNotified = 0;
    c->m_quiet = 0;
    HWND window = app->OpenAcquireWindow(parent);
    DIAG_LOG("Farlow", "TwSrcUIOpen(max %ld) -> window %p", static_cast<long>(maxCount), static_cast<void*>(window));
    return window;
  }, nullptr);
}

int16_t WINAPI TwSrcUIClose(HWND) {
  return Guarded([&]() -> int16_t {
    DIAG_LOG("Farlow", "TwSrcUIClose");
    CAcquireApp* app = CAcquireApp::Current();
    CCameraConnection* c = Connection();
    if (app && c && app->m_acquireWindow) {
      c->m_closeNotified = 1;
      CAcquireWindowBase* window = app->m_acquireWindow;
      c->DetachWindow(window, TRUE);
      // The window object goes with its window.
      if (app->m_acquireWindow == window) {
        app->m_acquireWindow = nullptr;
        if (app->m_pMainWnd == window) app->m_pMainWnd = nullptr;
        delete window;
      }
    }
    return 0;
  }, 0);
}

int16_t WINAPI TwSrcUIIsDialogMessage(HWND, MSG* message) {
  return Guarded([&]() -> int16_t {
    CAcquireApp* app = CAcquireApp::Current();
    if (!app || !message || IsBadReadPtr(message, sizeof *message)) return 0;
    return app->PreTranslateMessage(message) ? 1 : 0;
  }, 0);
}

int16_t WINAPI UIZPTGetPictureInfo(int32_t id, TransferPictureInfo* info) {
  return Guarded([&]() -> int16_t {
    CCameraConnection* c = Connection();
    if (!c) return 1;
    int16_t reported = 0;
    const PictureInfo* picture = Writable(info, sizeof *info) ? FindPicture(*c, id, &reported) : nullptr;
    if (!picture) {
      DIAG_LOG("Farlow", "UIZPTGetPictureInfo(%ld) -> 1: no such picture", static_cast<long>(id));
      if (CAcquireWindowBase* w = Window()) {
        w->EnableWindow(TRUE);
        c->ReportError(nullptr, NRK_ERR_PARAM);
      }
      return 1;
    }
    info->pictureId = reported;
    info->width = picture->width;
    info->height = picture->height;
    info->byteCount = picture->width * picture->height * 3;
    DIAG_LOG("Farlow", "UIZPTGetPictureInfo(%ld) -> 0: picture %d, %ld x %ld", static_cast<long>(id), reported,
             static_cast<long>(picture->width), static_cast<long>(picture->height));
    return 0;
  }, 1);
}

int16_t WINAPI UIZPTGetRotateType(int32_t id, int16_t* rotation) {
  return Guarded([&]() -> int16_t {
    CCameraConnection* c = Connection();
    const PictureInfo* picture = c ? FindPicture(*c, id, nullptr) : nullptr;
    if (!picture || !Writable(rotation, sizeof *rotation)) return 1;
    *rotation = picture->rotation;
    DIAG_LOG("Farlow", "UIZPTGetRotateType(%ld) -> 0: %d", static_cast<long>(id), *rotation);
    return 0;
  }, 1);
}

int16_t WINAPI UIZPTGetImage(HGLOBAL* image, int32_t id, int32_t index) {
  return Guarded([&]() -> int16_t {
    CCameraConnection* c = Connection();
    if (!c || !Writable(image, sizeof *image)) return 1;
    *image = nullptr;
    CWaitCursor wait;
    CAcquireWindowBase* w = Window();
    if (w) {
      ::SetFocus(w->m_hWnd);
      w->UpdateWindow();
    }
    int16_t rc = NRK_ERR_PARAM;
    bool enable = false;
    if (c->m_displayMode == 0) {
      if (CFullPicture* picture = c->GetWindowPicture()) {
        rc = c->RenderPicture(*picture, TRUE, image);
        enable = true;
      }
    } else if (CThumbnailPicture* picture = c->GetPicture(id)) {
      enable = !c->m_quiet && index + 1 == c->m_transferList.count;
      rc = c->RenderListPicture(*picture, TRUE, image);
    }
    const int16_t result = rc == 0 ? 0 : rc == NRK_ERR_CANCELLED ? 3 : 1;
    DIAG_LOG("Farlow", "UIZPTGetImage(%ld, %ld) -> %d (status %d)", static_cast<long>(id), static_cast<long>(index),
             result, rc);
    if (result) enable = true;
    if (w && enable) {
      w->EnableWindow(TRUE);
      w->SetStatus(IDS_STATUS_GET_ANOTHER);
    }
    if (c->m_quiet) c->Close();
    return result;
  }, 1);
}

int16_t WINAPI UIZPTGetImageType(int16_t* type) {
  if (!Writable(type, sizeof *type)) return 1;
  *type = TWPT_RGB;
  return 0;
}

int16_t WINAPI UIZPTGetPalette(int32_t, void*, uint8_t*, uint8_t*, uint8_t*) { return 1; }

int16_t WINAPI UIZPTGetCameraInfo(int16_t* words) {
  return Guarded([&]() -> int16_t {
    CCameraConnection* c = Connection();
    if (!c || !Writable(words, 3 * sizeof *words)) {
      if (CAcquireWindowBase* w = Window()) w->EnableWindow(TRUE);
      return 1;
    }
    if (c->m_state == kCameraOpen && c->m_status48) {
      words[0] = c->m_quiet ? 1 : c->m_status48->picturesInMemory;
      words[1] = c->m_status48->picturesTotal;
    }
    DIAG_LOG("Farlow", "UIZPTGetCameraInfo -> 0: %d, %d", words[0], words[1]);
    return 0;
  }, 1);
}

int16_t WINAPI UIZPTNotUIWindow(int32_t, NotUIWindowDone done) {
  return Guarded([&]() -> int16_t {
    CCameraConnection* c = Connection();
    if (!c) return 1;
    c->m_quiet = 1;
    // Opening the camera reads its status and configuration: they are not
    // asked again.
    int16_t rc = c->Open(FALSE);
    PictureIdentity identity{};
    if (!rc) {
      // The newest picture: on the card when the card is in use, else in
      // camera memory; addressed across all albums of that memory.
      const bool card = c->m_status60->cardInUse != 0;
      identity.memoryType = card ? kMemoryCard : kMemoryCamera;
      identity.pictureNumber = card ? c->m_status60->lastOnCard : c->m_status60->lastInMemory;
      identity.albumNumber = NRK_ALBUM_ANY;
      identity.whiteBalanceFactors[0] = identity.whiteBalanceFactors[1] = identity.whiteBalanceFactors[2] = 1.0;
      if (identity.pictureNumber <= 0) rc = kErrNoPictures;
    }
    ThumbnailInfo ti{};
    ExtendedInfo ext{};
    if (!rc) rc = c->GetCameraPictureInfo(&identity, FALSE, &ti, &ext);
    if (!rc) {
      c->m_identities.assign(1, FormatCameraIdentity(identity.memoryType, NRK_ALBUM_ANY, identity.pictureNumber,
                                                     identity.albumName));
      c->ClearPictures();
      auto* picture = new (std::nothrow) CThumbnailPicture;
      if (!picture) return 1;
      picture->SetPictureInfo(*c->m_info);
      c->m_pictures.push_back(picture);
      c->m_displayMode = 1;
    }
    DIAG_LOG("Farlow", "UIZPTNotUIWindow -> status %d: newest picture %d of memory %ld", rc, identity.pictureNumber,
             static_cast<long>(identity.memoryType));
    if (rc) {
      c->Close();
      return 1;
    }
    if (done) done();
    return 0;
  }, 1);
}

int16_t WINAPI UIZPTUICloseAfterTransfer() {
  CCameraConnection* c = Connection();
  return c && c->m_quiet ? 1 : 0;
}

int16_t WINAPI UIZPTCloseDriverCamera() {
  return Guarded([&]() -> int16_t {
    DIAG_LOG("Farlow", "UIZPTCloseDriverCamera");
    if (CCameraConnection* c = Connection()) c->Close();
    return 0;
  }, 0);
}

// Whether the camera answers now (the data source's CAP_DEVICEONLINE): 1 or 0.
int16_t WINAPI UIZPTCameraOnline() {
  return Guarded([&]() -> int16_t {
    CCameraConnection* c = Connection();
    return c && c->ProbeCamera() == 0 ? 1 : 0;
  }, 0);
}

}  // extern "C"
