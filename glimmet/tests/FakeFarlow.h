// A stand-in for the acquire library's exports, loaded by the data source in
// tests: it records the calls it gets and answers as the test tells it.
#pragma once
#include <windows.h>

#include <cstdint>

#include "acquire/AcquireRecords.h"

struct FakePicture {
  int16_t id;
  int32_t width, height;
  int16_t rotation;
  int16_t getImageResult;  // 0 done, 3 cancelled, 1 failed
};

struct FakeFarlowState {
  // Behaviour.
  bool openFails = false;
  int16_t closeResult = 0;
  bool takeMessages = false;      // TwSrcUIIsDialogMessage answers
  int16_t notUIWindowResult = 0;  // 0: fetch and call the done function
  int16_t closeAfterTransfer = 0;
  int16_t cameraInfo[2] = {1, 0};
  int16_t cameraOnline = 1;  // UIZPTCameraOnline answers
  int pictureCount = 0;
  FakePicture pictures[8] = {};
  // What happened.
  int openCalls = 0, closeCalls = 0, messageCalls = 0, closeDriverCalls = 0, getImageCalls = 0;
  int pictureInfoCalls = 0, notUIWindowCalls = 0, cameraOnlineCalls = 0;
  int16_t pictureInfoIds[16] = {};
  int32_t maxCount = 0;
  AcquireCallback callback = nullptr;
  HWND window = nullptr;
  // The record handed to the callback by FakeFarlow_Transfer.
  TransferReadyRecord record{};
  HGLOBAL recordIds = nullptr;
};

using FakeFarlowStateFn = FakeFarlowState*(__cdecl*)();
using FakeFarlowTransferFn = void(__cdecl*)(int count, const int16_t* ids);
using FakeFarlowCloseWindowFn = void(__cdecl*)();
