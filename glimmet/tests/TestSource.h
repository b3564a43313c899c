// Helpers for tests that drive the data source: loading it beside the
// stand-in acquire library, calling it directly or through our source manager.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "FakeFarlow.h"
#include "common/ByteOrder.h"
#include "twain/Twain.h"

// The folder holding a copy of Glimmet.ds with the stand-in Farlow.dll.
inline std::string FakeDir() { return TAMBER_FAKE_DIR; }

inline FakeFarlowState* LoadFakeFarlow() {
  HMODULE farlow = LoadLibraryA((FakeDir() + "\\Farlow.dll").c_str());
  if (!farlow) return nullptr;
  auto state = reinterpret_cast<FakeFarlowStateFn>(reinterpret_cast<void*>(GetProcAddress(farlow, "FakeFarlow_State")));
  if (!state) return nullptr;
  *state() = FakeFarlowState{};  // each test starts from the stand-in's defaults
  return state();
}

template <class Fn>
Fn FakeExport(const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("Farlow.dll"), name)));
}

inline TW_IDENTITY MakeApp(TW_UINT32 id, const char* name = "test app") {
  TW_IDENTITY app{};
  app.Id = id;
  app.ProtocolMajor = 1;
  app.ProtocolMinor = 6;
  app.SupportedGroups = DG_CONTROL | DG_IMAGE;
  std::strncpy(app.ProductName, name, sizeof app.ProductName - 1);
  return app;
}

// A moveable block holding the given bytes, as an application hands a container.
inline HGLOBAL Block(const std::vector<uint8_t>& bytes) {
  HGLOBAL h = GlobalAlloc(GHND, bytes.size());
  std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
  GlobalUnlock(h);
  return h;
}

inline std::vector<uint8_t> TakeBlock(HGLOBAL h) {
  std::vector<uint8_t> bytes;
  if (!h) return bytes;
  auto* p = static_cast<uint8_t*>(GlobalLock(h));
  bytes.assign(p, p + GlobalSize(h));
  GlobalUnlock(h);
  GlobalFree(h);
  return bytes;
}

inline std::vector<uint8_t> OneValue(uint16_t type, uint32_t item) {
  std::vector<uint8_t> b(6);
  byteorder::StoreLe16(b.data(), type);
  byteorder::StoreLe32(b.data() + 2, item);
  return b;
}

using byteorder::LoadLe16;
using byteorder::LoadLe32;

// The data source loaded as a plain module and called through DS_Entry.
class DirectSource : public ::testing::Test {
 protected:
  void SetUp() override {
    fake = LoadFakeFarlow();
    ASSERT_NE(fake, nullptr) << "stand-in Farlow.dll not found in " << FakeDir();
    module = LoadLibraryA((FakeDir() + "\\Glimmet.ds").c_str());
    ASSERT_NE(module, nullptr);
    entry = reinterpret_cast<DSENTRYPROC>(reinterpret_cast<void*>(GetProcAddress(module, "DS_Entry")));
    ASSERT_NE(entry, nullptr);
  }
  // Unloading destroys the data source, so the next test meets a fresh module.
  void TearDown() override {
    if (module) FreeLibrary(module);
  }

  TW_UINT16 Call(TW_IDENTITY* app, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data) {
    return entry(app, dg, dat, msg, data);
  }
  // The condition code as the application reads it (and clears it).
  TW_UINT16 Status(TW_IDENTITY* app) {
    TW_STATUS status{0xffff, 0xffff};
    EXPECT_EQ(Call(app, DG_CONTROL, DAT_STATUS, MSG_GET, &status), TWRC_SUCCESS);
    return status.ConditionCode;
  }
  // Opens the source for `app` as the source manager does, with Id 77 assigned to it.
  TW_UINT16 Open(TW_IDENTITY* app) {
    TW_IDENTITY self{};
    Call(app, DG_CONTROL, DAT_IDENTITY, MSG_GET, &self);
    self.Id = 77;
    return Call(app, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &self);
  }
  TW_UINT16 Enable(TW_IDENTITY* app, bool showUI) {
    TW_USERINTERFACE ui{TW_BOOL(showUI), 7, nullptr};
    return Call(app, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui);
  }
  TW_UINT16 Disable(TW_IDENTITY* app) {
    TW_USERINTERFACE ui{0, 0, nullptr};
    return Call(app, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
  }
  TW_UINT16 Close(TW_IDENTITY* app) {
    TW_IDENTITY self{};
    return Call(app, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &self);
  }
  // Reads a capability: the return code, and the container type and bytes.
  TW_UINT16 GetCap(TW_IDENTITY* app, TW_UINT16 msg, TW_UINT16 id, TW_UINT16* conType,
                   std::vector<uint8_t>* bytes) {
    TW_CAPABILITY cap{id, TWON_DONTCARE16, nullptr};
    TW_UINT16 rc = Call(app, DG_CONTROL, DAT_CAPABILITY, msg, &cap);
    if (conType) *conType = cap.ConType;
    std::vector<uint8_t> b = TakeBlock(cap.hContainer);
    if (bytes) *bytes = b;
    return rc;
  }
  TW_UINT16 SetCap(TW_IDENTITY* app, TW_UINT16 id, TW_UINT16 conType, const std::vector<uint8_t>& bytes) {
    HGLOBAL h = Block(bytes);
    TW_CAPABILITY cap{id, conType, h};
    TW_UINT16 rc = Call(app, DG_CONTROL, DAT_CAPABILITY, MSG_SET, &cap);
    GlobalFree(h);
    return rc;
  }

  FakeFarlowState* fake = nullptr;
  HMODULE module = nullptr;
  DSENTRYPROC entry = nullptr;
};
