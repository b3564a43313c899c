// The data source: identity, routing, the state machine and the handlers of
// the control operations.
#include "DataSource.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "AcquireLink.h"
#include "Memory.h"
#include "diag/DiagLog.h"
#include "transfer/Strips.h"

namespace glimmet {

CDataSource* g_dataSource = nullptr;
TW_UINT16 g_conditionCode = TWCC_SUCCESS;

namespace {

// Bounded, terminating copy into a fixed TWAIN string field.
template <size_t N>
void CopyField(char (&field)[N], const char* text) {
  std::memset(field, 0, N);
  if (text) std::strncpy(field, text, N - 1);
}

void LoadStringField(HMODULE module, UINT id, char* field, int size) {
  std::memset(field, 0, size);
  if (LoadStringA(module, id, field, size) <= 0) field[0] = 0;
  field[size - 1] = 0;
}

// The language of the Windows installation, from the version resource of the
// program manager file; 1033 when it has none.
WORD InstallationLanguage() {
  char path[MAX_PATH + 16] = {};
  UINT n = GetWindowsDirectoryA(path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return 1033;
  std::strcat(path, "\\progman.exe");
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeA(path, &handle);
  if (size == 0) return 1033;
  std::vector<char> data(size);
  if (!GetFileVersionInfoA(path, 0, size, data.data())) return 1033;
  WORD* translation = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(data.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                      &length) ||
      length < sizeof(WORD) || !translation)
    return 1033;
  return translation[0];
}

}  // namespace

void LanguageToTwain(WORD langId, TW_UINT16& language, TW_UINT16& country) {
  switch (langId) {
    case 0x0407: language = TWLG_GERMAN, country = TWCY_GERMANY; break;
    case 0x040C: language = TWLG_FRENCH, country = TWCY_FRANCE; break;
    case 0x0410: language = TWLG_ITALIAN, country = TWCY_ITALY; break;
    case 0x0809: language = TWLG_ENGLISH, country = TWCY_BRITAIN; break;
    default: language = TWLG_USA, country = TWCY_USA; break;
  }
}

CDataSource::CDataSource(HMODULE module) : module_(module) {
  g_dataSource = this;
  BuildIdentity();
  link_ = new CAcquireLink(this, module_);
}

CDataSource::~CDataSource() {
  ReleaseConnection();
  delete fileSetup_;
  if (g_dataSource == this) g_dataSource = nullptr;
}

void CDataSource::BuildIdentity() {
  TW_IDENTITY& id = sourceIdentity_;
  std::memset(&id, 0, sizeof id);
  id.Version.MajorNum = 1;
  id.Version.MinorNum = 0;
  LanguageToTwain(InstallationLanguage(), id.Version.Language, id.Version.Country);
  LoadStringField(module_, 3, id.Version.Info, sizeof id.Version.Info);
  id.ProtocolMajor = 1;
  id.ProtocolMinor = 6;
  id.SupportedGroups = DG_CONTROL | DG_IMAGE;
  LoadStringField(module_, 0, id.Manufacturer, sizeof id.Manufacturer);
  LoadStringField(module_, 1, id.ProductFamily, sizeof id.ProductFamily);
  LoadStringField(module_, 2, id.ProductName, sizeof id.ProductName);
}

bool CDataSource::IsTwain2Caller(const TW_IDENTITY* origin) {
  if (!origin) return true;
  if (!IsReadable(origin, sizeof(TW_IDENTITY))) return false;
  return (origin->SupportedGroups & (DF_APP2 | DF_DSM2)) != 0;
}

TW_IDENTITY CDataSource::IdentityFor(bool twain2) const {
  TW_IDENTITY id = sourceIdentity_;
  if (twain2) id.SupportedGroups |= DF_DS2;
  return id;
}

TW_HANDLE CDataSource::AllocHandle(TW_UINT32 size) {
  if (entryPoints_) return manager_.DSM_MemAllocate(size);
  return GlobalAlloc(GHND, size);
}

void CDataSource::FreeHandle(TW_HANDLE handle) {
  if (!handle) return;
  if (entryPoints_)
    manager_.DSM_MemFree(handle);
  else
    GlobalFree(handle);
}

void* CDataSource::LockHandle(TW_HANDLE handle) {
  if (!handle) return nullptr;
  return entryPoints_ ? manager_.DSM_MemLock(handle) : GlobalLock(handle);
}

void CDataSource::UnlockHandle(TW_HANDLE handle) {
  if (!handle) return;
  if (entryPoints_)
    manager_.DSM_MemUnlock(handle);
  else
    GlobalUnlock(handle);
}

TW_UINT16 CDataSource::ReportResult(Result result) {
  switch (result.rc) {
    case TWRC_SUCCESS:
      g_conditionCode = TWCC_SUCCESS;
      return TWRC_SUCCESS;
    case TWRC_CHECKSTATUS:
      g_conditionCode = TWCC_LOWMEMORY;
      return TWRC_CHECKSTATUS;
    case TWRC_FAILURE:
      g_conditionCode = result.cc;
      return TWRC_FAILURE;
    default:
      g_conditionCode = TWCC_SUCCESS;
      return result.rc;
  }
}

void CDataSource::ReleaseConnection() {
  EndMemoryTransfer();
  appIdentity_.Id = 0;
  connected_ = false;
  twain2_ = false;
  // The next session's manager hands its entry points again.
  entryPoints_ = false;
  manager_ = {};
  capabilities_.reset();
  CAcquireLink* link = link_;
  link_ = nullptr;
  delete link;
}

TW_UINT16 CDataSource::Entry(const Operation& op) {
  const bool identityOp = op.dg == DG_CONTROL && op.dat == DAT_IDENTITY;
  // 1. No application connected: only the identity and the opening are served.
  if (!connected_) {
    if (identityOp && (op.msg == MSG_GET || op.msg == MSG_OPENDS)) return ReportResult(Identity(op));
    // A TWAIN 2 manager hands its entry points before it opens the source.
    if (op.dg == DG_CONTROL && op.dat == DAT_ENTRYPOINT && op.msg == MSG_SET) return ReportResult(EntryPoint(op));
    return TWRC_FAILURE;
  }
  // 2. The caller must be readable.
  if (!IsReadable(op.origin, sizeof(TW_IDENTITY))) return ReportResult(Result::Fail(TWCC_BADVALUE));
  // 3. Another application: it may read the identity and, once refused, its status.
  if (op.origin->Id != appIdentity_.Id) {
    if (identityOp && op.msg == MSG_GET) {
      if (!IsWritable(op.data, sizeof(TW_IDENTITY))) return TWRC_FAILURE;
      const TW_IDENTITY id = IdentityFor(IsTwain2Caller(op.origin));
      std::memcpy(op.data, &id, sizeof(TW_IDENTITY));
      return TWRC_SUCCESS;
    }
    if (refused_ && op.origin->Id == refusedApp_) {
      if (op.dg == DG_CONTROL && op.dat == DAT_STATUS && op.msg == MSG_GET &&
          IsWritable(op.data, sizeof(TW_STATUS))) {
        auto* status = static_cast<TW_STATUS*>(op.data);
        status->ConditionCode = TWCC_MAXCONNECTIONS;
        status->Reserved = 0;
        return TWRC_SUCCESS;
      }
      return TWRC_FAILURE;
    }
    if (identityOp && op.msg == MSG_OPENDS) {
      refusedApp_ = op.origin->Id;
      refused_ = true;
    }
    return TWRC_FAILURE;
  }
  // 4. The connected application.
  if (op.dg != DG_CONTROL && op.dg != DG_IMAGE) return ReportResult(Result::Fail(TWCC_BADVALUE));
  return ReportResult(Dispatch(op));
}

namespace {

enum Accept { Any, AnyButClosed, OnlyClosed, OnlyOpen, OpenToReady, EnabledOrReady, OnlyReady, Disable };

struct Route {
  TW_UINT32 dg;
  TW_UINT16 dat;
  std::initializer_list<TW_UINT16> msgs;
  Accept accept;
  Result (CDataSource::*handler)(const Operation&);
};

bool Accepted(Accept accept, SourceState s) {
  switch (accept) {
    case Any: return true;
    case AnyButClosed: return s != Closed;
    case OnlyClosed: return s == Closed;
    case OnlyOpen: return s == Open;
    case OpenToReady: return s >= Open && s <= TransferReady;
    case EnabledOrReady: return s == Enabled || s == TransferReady;
    case OnlyReady: return s == TransferReady;
    case Disable: return s == Enabled || s == TransferReady;
  }
  return false;
}

}  // namespace

Result CDataSource::Dispatch(const Operation& op) {
  using DS = CDataSource;
  static const Route routes[] = {
      {DG_CONTROL, DAT_CAPABILITY, {MSG_GET, MSG_GETCURRENT, MSG_GETDEFAULT}, AnyButClosed, &DS::Capability},
      {DG_CONTROL, DAT_CAPABILITY, {MSG_SET, MSG_RESET}, OnlyOpen, &DS::Capability},
      {DG_CONTROL, DAT_CAPABILITY, {MSG_QUERYSUPPORT}, AnyButClosed, &DS::Capability},
      {DG_CONTROL, DAT_CAPABILITY, {MSG_RESETALL}, OnlyOpen, &DS::Capability},
      {DG_CONTROL, DAT_ENTRYPOINT, {MSG_SET}, OnlyOpen, &DS::EntryPoint},
      {DG_CONTROL, DAT_EVENT, {MSG_PROCESSEVENT}, EnabledOrReady, &DS::Event},
      {DG_CONTROL, DAT_IDENTITY, {MSG_GET, MSG_CLOSEDS}, Any, &DS::Identity},
      {DG_CONTROL, DAT_IDENTITY, {MSG_OPENDS}, OnlyClosed, &DS::Identity},
      {DG_CONTROL, DAT_PENDINGXFERS, {MSG_GET}, AnyButClosed, &DS::PendingXfers},
      {DG_CONTROL, DAT_PENDINGXFERS, {MSG_RESET, MSG_ENDXFER}, OnlyReady, &DS::PendingXfers},
      {DG_CONTROL, DAT_SETUPMEMXFER, {MSG_GET}, OpenToReady, &DS::SetupMemXfer},
      {DG_CONTROL, DAT_SETUPFILEXFER, {MSG_GET, MSG_GETDEFAULT, MSG_SET}, OpenToReady, &DS::SetupFileXfer},
      {DG_CONTROL, DAT_SETUPFILEXFER, {MSG_RESET}, OnlyOpen, &DS::SetupFileXfer},
      {DG_CONTROL, DAT_STATUS, {MSG_GET}, AnyButClosed, &DS::Status},
      {DG_CONTROL, DAT_USERINTERFACE, {MSG_ENABLEDS}, OnlyOpen, &DS::UserInterface},
      {DG_CONTROL, DAT_USERINTERFACE, {MSG_DISABLEDS}, Disable, &DS::UserInterface},
      {DG_CONTROL, DAT_XFERGROUP, {MSG_GET}, OpenToReady, &DS::XferGroup},
      {DG_IMAGE, DAT_IMAGEINFO, {MSG_GET}, OnlyReady, &DS::ImageInfo},
      {DG_IMAGE, DAT_IMAGELAYOUT, {MSG_GET, MSG_GETDEFAULT}, OpenToReady, &DS::ImageLayout},
      {DG_IMAGE, DAT_IMAGELAYOUT, {MSG_SET, MSG_RESET}, OnlyOpen, &DS::ImageLayout},
      {DG_IMAGE, DAT_IMAGEMEMXFER, {MSG_GET}, OnlyReady, &DS::ImageMemXfer},
      {DG_IMAGE, DAT_IMAGENATIVEXFER, {MSG_GET}, OnlyReady, &DS::ImageNativeXfer},
      {DG_IMAGE, DAT_IMAGEFILEXFER, {MSG_GET}, OnlyReady, &DS::ImageFileXfer},
      {DG_IMAGE, DAT_CIECOLOR, {MSG_GET}, OpenToReady, &DS::CieColor},
      {DG_IMAGE, DAT_GRAYRESPONSE, {MSG_SET, MSG_RESET}, OnlyOpen, &DS::GrayResponse},
      {DG_IMAGE, DAT_RGBRESPONSE, {MSG_SET, MSG_RESET}, OnlyOpen, &DS::RgbResponse},
      {DG_IMAGE, DAT_JPEGCOMPRESSION, {MSG_GET, MSG_GETDEFAULT}, OpenToReady, &DS::JpegCompression},
      {DG_IMAGE, DAT_JPEGCOMPRESSION, {MSG_SET, MSG_RESET}, OnlyOpen, &DS::JpegCompression},
      {DG_IMAGE, DAT_PALETTE8, {MSG_GET, MSG_GETDEFAULT}, OpenToReady, &DS::Palette8},
      {DG_IMAGE, DAT_PALETTE8, {MSG_SET, MSG_RESET}, OnlyOpen, &DS::Palette8},
  };
  // A TWAIN 1.x caller meets the 1.x source: no support queries, no reset of all.
  if (op.dg == DG_CONTROL && op.dat == DAT_CAPABILITY && (op.msg == MSG_QUERYSUPPORT || op.msg == MSG_RESETALL) &&
      !IsTwain2Session())
    return Result::Fail(TWCC_BADVALUE);
  for (const Route& route : routes) {
    if (route.dg != op.dg || route.dat != op.dat) continue;
    bool listed = false;
    for (TW_UINT16 m : route.msgs) listed |= m == op.msg;
    if (!listed) continue;
    if (!Accepted(route.accept, state_)) return Result::Fail(TWCC_SEQERROR);
    return (this->*route.handler)(op);
  }
  return Result::Fail(TWCC_BADVALUE);
}

// DG_CONTROL / DAT_IDENTITY / MSG_GET, MSG_OPENDS, MSG_CLOSEDS
// Called by the source manager: reports the identity, opens and closes the source.
Result CDataSource::Identity(const Operation& op) {
  switch (op.msg) {
    case MSG_GET: {
      if (!IsWritable(op.data, sizeof(TW_IDENTITY))) return Result::Fail(TWCC_BADVALUE);
      const bool twain2 = connected_ ? IsTwain2Session() : IsTwain2Caller(op.origin) || entryPoints_;
      const TW_IDENTITY id = IdentityFor(twain2);
      std::memcpy(op.data, &id, sizeof(TW_IDENTITY));
      return Result::Ok();
    }
    case MSG_OPENDS: {
      if (state_ != Closed) return Result::Fail(TWCC_SEQERROR);
      if (connected_) return Result::Fail(TWCC_MAXCONNECTIONS);
      if (!IsReadable(op.origin, sizeof(TW_IDENTITY)) || !IsReadable(op.data, sizeof(TW_IDENTITY)))
        return Result::Fail(TWCC_BADVALUE);
      const bool twain2 = IsTwain2Caller(op.origin) || entryPoints_;
      try {
        capabilities_ = std::make_unique<CCapabilityList>(CCapabilityList::LoadCapabilities(twain2));
        // A released connection took the link with it: a new opening makes a new one.
        if (!link_) link_ = new CAcquireLink(this, module_);
      } catch (const std::bad_alloc&) {
        capabilities_.reset();
        return Result::CheckStatus();
      }
      Result r = link_->SetUiState(LinkOpen);
      if (!r.ok()) {
        capabilities_.reset();
        return r;
      }
      std::memcpy(&appIdentity_, op.origin, sizeof(TW_IDENTITY));
      // The source manager's copy carries the Id it assigned. A manager that
      // hands over the application's half-filled request instead (Wine's does)
      // would blank our names: then only its Id is taken.
      const auto* copy = static_cast<const TW_IDENTITY*>(op.data);
      if (std::strncmp(copy->ProductName, sourceIdentity_.ProductName, sizeof copy->ProductName) == 0 &&
          copy->Manufacturer[0])
        std::memcpy(&sourceIdentity_, copy, sizeof(TW_IDENTITY));
      else
        sourceIdentity_.Id = copy->Id;
      // Whether DF_DS2 shows depends on the caller, not on the manager's copy.
      sourceIdentity_.SupportedGroups &= ~DF_DS2;
      twain2_ = twain2;
      connected_ = true;
      state_ = Open;
      return Result::Ok();
    }
    case MSG_CLOSEDS:
      if (state_ == Enabled) {
        Result r = DisableSource();
        if (!r.ok()) return r;
      } else if (state_ != Open) {
        return Result::Fail(TWCC_SEQERROR);
      }
      state_ = Closed;
      ReleaseConnection();
      return Result::Ok();
  }
  return Result::Fail(TWCC_BADVALUE);
}

// DG_CONTROL / DAT_STATUS / MSG_GET
// Called by the application: reports the recorded condition code and clears it.
Result CDataSource::Status(const Operation& op) {
  if (!IsWritable(op.data, sizeof(TW_STATUS))) return Result::Fail(TWCC_BUMMER);
  auto* status = static_cast<TW_STATUS*>(op.data);
  status->ConditionCode = g_conditionCode;
  status->Reserved = 0;
  g_conditionCode = TWCC_SUCCESS;
  return Result::Ok();
}

// DG_CONTROL / DAT_XFERGROUP / MSG_GET
// Called by the application: the source transfers images only.
Result CDataSource::XferGroup(const Operation& op) {
  if (!IsWritable(op.data, sizeof(TW_UINT32))) return Result::Fail(TWCC_BADVALUE);
  TW_UINT32 group = DG_IMAGE;
  std::memcpy(op.data, &group, sizeof group);
  return Result::Ok();
}

// Closes the acquire window and goes back to Open, from Enabled or
// TransferReady. A window that cannot be closed leaves everything as it was.
Result CDataSource::DisableSource() {
  if (link_ && link_->HasWindow(nullptr)) {
    if (!link_->SetUiState(LinkOpen).ok()) return Result::Fail(TWCC_OPERATIONERROR);
  } else if (link_ && link_->WindowState() == LinkWindow) {
    // The user already closed the window: only the link's state is left to settle.
    link_->SetUiState(LinkOpen);
  }
  BackToOpen();
  return Result::Ok();
}

// In Open no transfer is under way and no picture is pending.
void CDataSource::BackToOpen() {
  EndMemoryTransfer();
  if (link_) {
    link_->FreePending();
    link_->RefreshPictureCapabilities(capabilities_.get());
  }
  state_ = Open;
}

// DG_CONTROL / DAT_USERINTERFACE / MSG_ENABLEDS, MSG_DISABLEDS
// Called by the application: opens the acquire window, or acquires without
// it; closes the window again.
Result CDataSource::UserInterface(const Operation& op) {
  if (op.msg == MSG_DISABLEDS) return DisableSource();
  if (!IsReadable(op.data, sizeof(TW_USERINTERFACE))) return Result::Fail(TWCC_BADVALUE);
  if (!link_) return Result::Fail(TWCC_SEQERROR);
  auto* ui = static_cast<TW_USERINTERFACE*>(op.data);
  link_->ReadCapabilities(capabilities_.get());
  state_ = Enabled;
  if (!ui->ShowUI) {
    Result r = link_->AcquireWithoutWindow();
    // A source manager that refused the notification released the connection.
    if (!connected_) return Result::Fail(TWCC_SEQERROR);
    // Back to Open, so that the application can enable again (once the camera is on).
    if (!r.ok()) {
      r = CameraFailure(r);
      BackToOpen();
    }
    return r;
  }
  if (!link_->SetUiState(LinkWindow).ok()) {
    BackToOpen();
    return Result::Fail(TWCC_OPERATIONERROR);
  }
  if (IsWritable(&ui->ModalUI, sizeof ui->ModalUI)) ui->ModalUI = FALSE;
  return Result::Ok();
}

// DG_CONTROL / DAT_EVENT / MSG_PROCESSEVENT
// Called by the application for every message while the source is enabled.
Result CDataSource::Event(const Operation& op) {
  if (!IsWritable(op.data, sizeof(TW_EVENT))) return Result::Fail(TWCC_BADVALUE);
  auto* event = static_cast<TW_EVENT*>(op.data);
  event->TWMessage = MSG_NULL;
  MSG* message = static_cast<MSG*>(event->pEvent);
  if (!IsReadable(message, sizeof(MSG))) return Result::Fail(TWCC_BADVALUE);
  if (!link_) return Result::Return(TWRC_NOTDSEVENT);
  return Result::Return(link_->FilterMessage(message) ? TWRC_DSEVENT : TWRC_NOTDSEVENT);
}

// DG_IMAGE / DAT_CIECOLOR, DAT_GRAYRESPONSE, DAT_RGBRESPONSE, DAT_JPEGCOMPRESSION
// The camera has none of these: every message is refused.
Result CDataSource::CieColor(const Operation&) { return Result::Fail(TWCC_BADPROTOCOL); }
Result CDataSource::GrayResponse(const Operation&) { return Result::Fail(TWCC_BADPROTOCOL); }
Result CDataSource::RgbResponse(const Operation&) { return Result::Fail(TWCC_BADPROTOCOL); }
Result CDataSource::JpegCompression(const Operation&) { return Result::Fail(TWCC_BADPROTOCOL); }

// DG_CONTROL / DAT_ENTRYPOINT / MSG_SET
// Called by a TWAIN 2 source manager, before MSG_OPENDS (or in Open): its
// entry point and memory functions, which the source uses from then on.
Result CDataSource::EntryPoint(const Operation& op) {
  const auto* given = static_cast<const TW_ENTRYPOINT*>(op.data);
  if (!IsReadable(given, sizeof given->Size) || given->Size < sizeof(TW_ENTRYPOINT) ||
      !IsReadable(given, sizeof(TW_ENTRYPOINT)))
    return Result::Fail(TWCC_BADVALUE);
  if (!given->DSM_Entry || !given->DSM_MemAllocate || !given->DSM_MemFree || !given->DSM_MemLock ||
      !given->DSM_MemUnlock)
    return Result::Fail(TWCC_BADVALUE);
  std::memcpy(&manager_, given, sizeof manager_);
  entryPoints_ = true;
  // An open session becomes a TWAIN 2 one (nothing has been handed out yet in Open).
  if (connected_ && !twain2_) {
    twain2_ = true;
    if (capabilities_) capabilities_->ExtendForTwain2();
  }
  return Result::Ok();
}

Result CDataSource::CameraFailure(Result r) {
  if (!r.failed() || !IsTwain2Session() || !link_ || link_->HasWindow(nullptr)) return r;
  return link_->CameraOnline() ? r : Result::Fail(TWCC_CHECKDEVICEONLINE);
}

// Sends MSG_XFERREADY (code 0 with pictures) or MSG_CLOSEDSREQ to the source
// manager: through the entry point it handed, or TWAIN_32.DLL's DSM_Entry.
Result CDataSource::Notify(TW_UINT16 code, PendingPictureList* pending) {
  HMODULE dsm = nullptr;
  DSMENTRYPROC entry = nullptr;
  if (entryPoints_) {
    entry = manager_.DSM_Entry;
  } else {
    dsm = LoadLibraryA("TWAIN_32.DLL");
    if (!dsm) return Result::Ok();
    entry = reinterpret_cast<DSMENTRYPROC>(reinterpret_cast<void*>(GetProcAddress(dsm, "DSM_Entry")));
  }
  if (entry) {
    // The source manager may call back into DS_Entry: work on copies of the identities.
    TW_IDENTITY self = sourceIdentity_, app = appIdentity_;
    if (code == 0 && pending) {
      // New pictures replace any still pending: a strip under way was of one of those.
      EndMemoryTransfer();
      // A source manager may hand the notification on at once, and the
      // application then asks about the pictures: be TransferReady first.
      state_ = TransferReady;
      if (link_) link_->RefreshPictureCapabilities(capabilities_.get());
      TW_UINT16 rc = entry(&self, &app, DG_CONTROL, DAT_NULL, MSG_XFERREADY, nullptr);
      DIAG_LOG("Glimmet", "sent DG_CONTROL/DAT_NULL/MSG_XFERREADY -> TWRC %u", rc);
      if (rc != TWRC_SUCCESS) {
        // Nobody will take the pictures: release the source so that it can be opened again.
        ReleaseConnection();
        state_ = Closed;
      }
    } else {
      TW_UINT16 rc = entry(&self, &app, DG_CONTROL, DAT_NULL, MSG_CLOSEDSREQ, nullptr);
      DIAG_LOG("Glimmet", "sent DG_CONTROL/DAT_NULL/MSG_CLOSEDSREQ -> TWRC %u", rc);
      if (rc != TWRC_SUCCESS) {
        ReleaseConnection();
        state_ = Closed;
      }
    }
  }
  if (dsm) FreeLibrary(dsm);
  return Result::Ok();
}

}  // namespace glimmet
