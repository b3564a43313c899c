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

  // The handlers, one per data argument type, each answering that type's
  // triplets. They stand in slot order: a handler's place in this list is its
  // slot among the class's virtual operations after the destructor, counted
  // from 0 (Notify 0, Capability 1, Event 2, ... Palette8 18, Identity 19).
  // A new handler goes after Identity, so that no handler changes its slot.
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

  // Whether the caller of this session is a TWAIN 2 one: the application's
  // identity at MSG_OPENDS carries DF_APP2 or DF_DSM2, or the source manager
  // handed its entry points (DG_CONTROL / DAT_ENTRYPOINT). Such a caller sees
  // DF_DS2 in the identity, the TWAIN 2 capabilities and MSG_QUERYSUPPORT; a
  // caller without them sees the TWAIN 1.x source.
  bool IsTwain2Session() const { return twain2_; }
  // The file transfer's format when no file was named (Transfer.cpp).
  uint32_t NegotiatedFileFormat();
  Result WriteEncodedFile(uint32_t format, const uint8_t* bitmap, size_t blockSize, const char* name,
                          const TW_IMAGEINFO& info);
  // Whether a caller not (yet) in a session is answered as a TWAIN 2 one: its
  // identity carries DF_APP2 or DF_DSM2, or it is null (a TWAIN 2 manager
  // listing its sources sends a null origin).
  static bool IsTwain2Caller(const TW_IDENTITY* origin);

  // Memory for handles the application receives or hands over: the source
  // manager's functions once it has handed them, global memory otherwise.
  TW_HANDLE AllocHandle(TW_UINT32 size);
  void FreeHandle(TW_HANDLE handle);
  void* LockHandle(TW_HANDLE handle);
  void UnlockHandle(TW_HANDLE handle);
  bool HasManagerMemory() const { return entryPoints_; }

  SourceState State() const { return state_; }
  void SetState(SourceState s) { state_ = s; }
  CCapabilityList* Capabilities() { return capabilities_.get(); }
  const TW_IDENTITY& SourceIdentity() const { return sourceIdentity_; }

 private:
  void BuildIdentity();
  // The identity as reported: DF_DS2 in SupportedGroups for a TWAIN 2 caller.
  TW_IDENTITY IdentityFor(bool twain2) const;
  Result EntryPoint(const Operation& op);
  // A transfer without the window that failed because the camera stopped
  // answering is reported to a TWAIN 2 caller as TWCC_CHECKDEVICEONLINE.
  Result CameraFailure(Result r);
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
  bool twain2_ = false;
  // The source manager's entry points, while it has handed them.
  bool entryPoints_ = false;
  TW_ENTRYPOINT manager_{};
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
