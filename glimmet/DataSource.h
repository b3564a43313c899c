// The module's one data source: its identity, state machine, the routing of
// TWAIN triplets to one handler per data argument type, and its notifications.
#pragma once
#include <windows.h>

#include <memory>

#include "Result.h"
#include "capability/Capabilities.h"
#include "twain/Twain.h"

namespace glimmet {

class CAcquireLink;
struct PendingPictureList;
struct MemoryTransferState;

// The source's states, numbered as TWAIN's states 3 to 6 less 3.
enum SourceState : int32_t { Closed = 0, Open = 1, Enabled = 2, TransferReady = 3 };

// One operation as DS_Entry receives it.
struct Operation {
  TW_IDENTITY* origin;
  TW_UINT32 dg;
  TW_UINT16 dat;
  TW_UINT16 msg;
  TW_MEMREF data;
};

class CDataSource {
 public:
  explicit CDataSource(HMODULE module);
  virtual ~CDataSource();

  // Handlers in slot order; each answers the triplets of one data argument type.
  virtual Result Notify(TW_UINT16 code, PendingPictureList* pending);
  virtual Result Capability(const Operation& op);
  virtual Result Event(const Operation& op);
  virtual Result PendingXfers(const Operation& op);
  virtual Result SetupMemXfer(const Operation& op);
  virtual Result SetupFileXfer(const Operation& op);
  virtual Result Status(const Operation& op);
  virtual Result UserInterface(const Operation& op);
  virtual Result XferGroup(const Operation& op);
  virtual Result ImageInfo(const Operation& op);
  virtual Result ImageLayout(const Operation& op);
  virtual Result ImageMemXfer(const Operation& op);
  virtual Result ImageNativeXfer(const Operation& op);
  virtual Result ImageFileXfer(const Operation& op);
  virtual Result CieColor(const Operation& op);
  virtual Result GrayResponse(const Operation& op);
  virtual Result RgbResponse(const Operation& op);
  virtual Result JpegCompression(const Operation& op);
  virtual Result Palette8(const Operation& op);
  virtual Result Identity(const Operation& op);

  // DS_Entry's routing: who may call, which triplets in which state.
  TW_UINT16 Entry(const Operation& op);
  // Turns a handler's outcome into the return code and records its condition code.
  TW_UINT16 ReportResult(Result result);
  // Ends a memory transfer, forgets the application, frees the capabilities
  // and destroys the acquire link.
  void ReleaseConnection();

  SourceState State() const { return state_; }
  void SetState(SourceState s) { state_ = s; }
  CCapabilityList* Capabilities() { return capabilities_.get(); }
  const TW_IDENTITY& SourceIdentity() const { return sourceIdentity_; }

 private:
  void BuildIdentity();
  Result Dispatch(const Operation& op);
  Result DisableSource();
  void BackToOpen();
  void EndMemoryTransfer();

  MemoryTransferState* memoryTransfer_ = nullptr;
  TW_SETUPFILEXFER* fileSetup_ = nullptr;
  TW_IDENTITY sourceIdentity_{};
  TW_IDENTITY appIdentity_{};
  SourceState state_ = Closed;
  // Whether an application is connected. Kept apart from its Id: some source
  // managers (Wine's among them) never assign applications an Id, so they all
  // arrive with Id 0.
  bool connected_ = false;
  TW_UINT32 refusedApp_ = 0;
  bool refused_ = false;
  std::unique_ptr<CCapabilityList> capabilities_;
  HMODULE module_;
  CAcquireLink* link_ = nullptr;  // owned
};

// Module globals, reachable from the acquire library's plain callbacks.
extern CDataSource* g_dataSource;
extern TW_UINT16 g_conditionCode;

// The TWAIN language and country for a Windows language identifier.
void LanguageToTwain(WORD langId, TW_UINT16& language, TW_UINT16& country);

}  // namespace glimmet
