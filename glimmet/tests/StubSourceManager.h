// A stand-in source manager for tests that call the data source directly: it
// takes the source's notifications, counts them, may hand each to the test at
// once (as managers that call the application back do) and answers as told.
#pragma once
#include "twain/Twain.h"

struct StubManagerState {
  // Behaviour.
  TW_UINT16 xferReadyAnswer = TWRC_SUCCESS;
  TW_UINT16 closeRequestAnswer = TWRC_SUCCESS;
  void(__cdecl* onNotify)(TW_UINT16 message) = nullptr;  // runs before the answer
  // What happened.
  int xferReadyCount = 0, closeRequestCount = 0;
  TW_UINT32 sourceId = 0;  // origin Id of the last notification
};

using StubManagerStateFn = StubManagerState*(__cdecl*)();
