// The acquire library's twelve exports, answering from FakeFarlowState.
#include "FakeFarlow.h"

#include <cstdio>
#include <cstring>

namespace {
FakeFarlowState g_state;

FakePicture* Find(int32_t id) {
  for (int i = 0; i < g_state.pictureCount; ++i)
    if (g_state.pictures[i].id == id) return &g_state.pictures[i];
  return nullptr;
}

// A bottom-up 24-bit bitmap whose pixel (x, y from the top) is (x, y, id).
HGLOBAL MakeBitmap(const FakePicture& p) {
  bool turned = p.rotation == 1 || p.rotation == 3;
  int32_t w = turned ? p.height : p.width, h = turned ? p.width : p.height;
  uint32_t row = ((24 * w + 31) / 32) * 4;
  HGLOBAL block = GlobalAlloc(GHND, 40 + row * h);
  auto* b = static_cast<uint8_t*>(GlobalLock(block));
  BITMAPINFOHEADER bih{};
  bih.biSize = 40, bih.biWidth = w, bih.biHeight = h, bih.biPlanes = 1, bih.biBitCount = 24;
  bih.biSizeImage = row * h;
  std::memcpy(b, &bih, 40);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* px = b + 40 + (h - 1 - y) * row + 3 * x;
      px[0] = uint8_t(p.id), px[1] = uint8_t(y), px[2] = uint8_t(x);  // blue, green, red
    }
  GlobalUnlock(block);
  return block;
}

// A program that cannot reach the stand-in's state (an application driving the
// source through a source manager) gives it pictures in TAMBER_FAKE_PICTURES:
// "WxH[,WxH...]" makes pictures 1, 2, ... of those sizes, for the window-less
// acquisition (whose newest picture is picture 1).
struct PicturesFromEnvironment {
  PicturesFromEnvironment() {
    char text[256];
    DWORD n = GetEnvironmentVariableA("TAMBER_FAKE_PICTURES", text, sizeof text);
    if (n == 0 || n >= sizeof text) return;
    const char* p = text;
    while (*p && g_state.pictureCount < 8) {
      int w = 0, h = 0, used = 0;
      if (std::sscanf(p, "%dx%d%n", &w, &h, &used) != 2 || w <= 0 || h <= 0 || w > 4096 || h > 4096) break;
      int16_t id = int16_t(g_state.pictureCount + 1);
      g_state.pictures[g_state.pictureCount++] = {id, w, h, 0, 0};
      p += used;
      if (*p == ',') ++p;
    }
  }
} g_fromEnvironment;

}  // namespace

extern "C" {

__declspec(dllexport) FakeFarlowState* __cdecl FakeFarlow_State() { return &g_state; }

// Plays the user asking for a transfer of the given pictures.
__declspec(dllexport) void __cdecl FakeFarlow_Transfer(int count, const int16_t* ids) {
  if (g_state.recordIds) GlobalFree(g_state.recordIds);
  g_state.recordIds = GlobalAlloc(GHND, (count + 1) * sizeof(int16_t));
  auto* p = static_cast<int16_t*>(GlobalLock(g_state.recordIds));
  for (int i = 0; i < count; ++i) p[i] = ids[i];
  g_state.record = {};
  g_state.record.count = count;
  g_state.record.ids = p;
  if (g_state.callback) g_state.callback(kAcquireTransfer, &g_state.record, 0);
}

// Plays the user closing the acquire window.
__declspec(dllexport) void __cdecl FakeFarlow_CloseWindow() {
  if (g_state.window) DestroyWindow(g_state.window);
  g_state.window = nullptr;
  if (g_state.callback) g_state.callback(kAcquireWindowClosed, nullptr, 0);
}

HWND WINAPI TwSrcUIOpen(HWND, int32_t maxCount, AcquireCallback callback) {
  ++g_state.openCalls;
  g_state.maxCount = maxCount;
  g_state.callback = callback;
  if (g_state.openFails) return nullptr;
  g_state.window = CreateWindowA("STATIC", "acquire", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  return g_state.window;
}

int16_t WINAPI TwSrcUIClose(HWND) {
  ++g_state.closeCalls;
  if (g_state.closeResult == 0 && g_state.window) {
    DestroyWindow(g_state.window);
    g_state.window = nullptr;
  }
  return g_state.closeResult;
}

int16_t WINAPI TwSrcUIIsDialogMessage(HWND, MSG*) {
  ++g_state.messageCalls;
  return g_state.takeMessages;
}

int16_t WINAPI UIZPTGetImage(HGLOBAL* image, int32_t id, int32_t) {
  ++g_state.getImageCalls;
  FakePicture* p = Find(id);
  if (!image || !p) return 1;
  if (p->getImageResult != 0) return p->getImageResult;
  *image = MakeBitmap(*p);
  return 0;
}

int16_t WINAPI UIZPTGetImageType(int16_t* type) {
  *type = 2;
  return 0;
}

int16_t WINAPI UIZPTGetPalette(int32_t, void*, uint8_t*, uint8_t*, uint8_t*) { return 1; }

int16_t WINAPI UIZPTGetPictureInfo(int32_t id, TransferPictureInfo* info) {
  if (g_state.pictureInfoCalls < 16) g_state.pictureInfoIds[g_state.pictureInfoCalls] = int16_t(id);
  ++g_state.pictureInfoCalls;
  FakePicture* p = Find(id);
  if (!p) return 1;
  info->pictureId = p->id;
  info->width = p->width;
  info->height = p->height;
  info->byteCount = p->width * p->height * 3;
  return 0;
}

int16_t WINAPI UIZPTGetRotateType(int32_t id, int16_t* rotation) {
  FakePicture* p = Find(id);
  if (!p) return 1;
  *rotation = p->rotation;
  return 0;
}

int16_t WINAPI UIZPTGetCameraInfo(int16_t* words) {
  words[0] = g_state.cameraInfo[0];
  words[1] = g_state.cameraInfo[1];
  return 0;
}

int16_t WINAPI UIZPTNotUIWindow(int32_t, NotUIWindowDone done) {
  ++g_state.notUIWindowCalls;
  if (g_state.notUIWindowResult != 0) return g_state.notUIWindowResult;
  done();
  return 0;
}

int16_t WINAPI UIZPTUICloseAfterTransfer() { return g_state.closeAfterTransfer; }

int16_t WINAPI UIZPTCameraOnline() {
  ++g_state.cameraOnlineCalls;
  return g_state.cameraOnline;
}

int16_t WINAPI UIZPTCloseDriverCamera() {
  ++g_state.closeDriverCalls;
  return 0;
}
}
