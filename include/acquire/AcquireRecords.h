// The records and the callback that cross from the acquire library to the
// data source, and the acquire library's exports the data source calls.
#pragma once
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// One announced picture's size, filled by UIZPTGetPictureInfo into memory the
// data source owns.
struct TransferPictureInfo {
  int16_t pictureId;
  uint8_t unused[2];
  int32_t width;
  int32_t height;
  int32_t byteCount;  // width * height * 3
};

#if defined(_WIN32)
// The pictures the user asked to transfer; packed, may sit unaligned.
struct TransferReadyRecord {
  int16_t reserved0;
  int32_t count;
  int32_t reserved1;
  int32_t reserved2;
  int16_t* ids;  // count ids in moveable global memory (room for count + 1)
};
static_assert(offsetof(TransferReadyRecord, ids) == 14);
// Between our own modules only: the 64-bit record holds a 64-bit pointer.
#if defined(_WIN64)
static_assert(sizeof(TransferReadyRecord) == 22);
#else
static_assert(sizeof(TransferReadyRecord) == 18);
#endif
#endif

#pragma pack(pop)

static_assert(sizeof(TransferPictureInfo) == 16);
static_assert(offsetof(TransferPictureInfo, width) == 4);
static_assert(offsetof(TransferPictureInfo, byteCount) == 12);

// Codes of the acquire callback.
constexpr uint16_t kAcquireTransfer = 0;      // transfer the pictures of the record
constexpr uint16_t kAcquireWindowClosed = 5;  // the user closed the acquire window

#if defined(_WIN32)
#include <windows.h>

using AcquireCallback = void(WINAPI*)(uint16_t code, TransferReadyRecord* record, uint32_t reserved);
using NotUIWindowDone = void(WINAPI*)();

// The acquire library's exports (stdcall-decorated names in 32-bit code).
extern "C" {
using TwSrcUIOpenFn = HWND(WINAPI*)(HWND parent, int32_t maxCount, AcquireCallback callback);
using TwSrcUICloseFn = int16_t(WINAPI*)(HWND window);
using TwSrcUIIsDialogMessageFn = int16_t(WINAPI*)(HWND window, MSG* message);
using UIZPTGetImageFn = int16_t(WINAPI*)(HGLOBAL* image, int32_t pictureId, int32_t index);
using UIZPTGetImageTypeFn = int16_t(WINAPI*)(int16_t* type);
using UIZPTGetPaletteFn = int16_t(WINAPI*)(int32_t type, void* palette, uint8_t* red,
                                           uint8_t* green, uint8_t* blue);
using UIZPTGetPictureInfoFn = int16_t(WINAPI*)(int32_t pictureId, TransferPictureInfo* info);
using UIZPTGetRotateTypeFn = int16_t(WINAPI*)(int32_t pictureId, int16_t* rotation);
using UIZPTGetCameraInfoFn = int16_t(WINAPI*)(int16_t* words);
using UIZPTNotUIWindowFn = int16_t(WINAPI*)(int32_t maxCount, NotUIWindowDone done);
using UIZPTUICloseAfterTransferFn = int16_t(WINAPI*)();
using UIZPTCloseDriverCameraFn = int16_t(WINAPI*)();
// Whether the camera answers now: 1 it does, 0 it does not.
using UIZPTCameraOnlineFn = int16_t(WINAPI*)();

// The exports themselves, as the data source imports them.
HWND WINAPI TwSrcUIOpen(HWND parent, int32_t maxCount, AcquireCallback callback);
int16_t WINAPI TwSrcUIClose(HWND window);
int16_t WINAPI TwSrcUIIsDialogMessage(HWND window, MSG* message);
int16_t WINAPI UIZPTGetImage(HGLOBAL* image, int32_t pictureId, int32_t index);
int16_t WINAPI UIZPTGetImageType(int16_t* type);
int16_t WINAPI UIZPTGetPalette(int32_t type, void* palette, uint8_t* red, uint8_t* green, uint8_t* blue);
int16_t WINAPI UIZPTGetPictureInfo(int32_t pictureId, TransferPictureInfo* info);
int16_t WINAPI UIZPTGetRotateType(int32_t pictureId, int16_t* rotation);
int16_t WINAPI UIZPTGetCameraInfo(int16_t* words);
int16_t WINAPI UIZPTNotUIWindow(int32_t maxCount, NotUIWindowDone done);
int16_t WINAPI UIZPTUICloseAfterTransfer();
int16_t WINAPI UIZPTCloseDriverCamera();
int16_t WINAPI UIZPTCameraOnline();
}
#endif
