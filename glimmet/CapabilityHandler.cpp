// DAT_CAPABILITY on the data source: moves containers between the
// application's global memory and the capability list.
#include <cstring>
#include <new>

#include "AcquireLink.h"
#include "DataSource.h"
#include "Memory.h"

namespace glimmet {

namespace {

// Hands a container to the application in a new block it then owns: a
// moveable global block, or one of the source manager's when it gave its
// memory functions.
Result Answer(CDataSource& source, TW_CAPABILITY* cap, const CapAnswer& answer) {
  cap->ConType = answer.conType;
  if (answer.bytes.empty()) return Result::CheckStatus();
  TW_HANDLE block = source.AllocHandle(TW_UINT32(answer.bytes.size()));
  if (!block) return Result::CheckStatus();
  void* p = source.LockHandle(block);
  if (!p) {
    source.FreeHandle(block);
    return Result::CheckStatus();
  }
  std::memcpy(p, answer.bytes.data(), answer.bytes.size());
  source.UnlockHandle(block);
  cap->hContainer = block;
  return Result::Ok();
}

// The bytes of the container at p, as far as its own counts say and they are
// readable; a block of the source manager's has no size to ask.
size_t ReadableContainerSize(uint16_t conType, const uint8_t* p) {
  size_t head = conType == TWON_ARRAY || conType == TWON_ENUMERATION ? layout::kArrayItems : 2;
  if (!IsReadable(p, head)) return 0;
  size_t size = ContainerSize(conType, p);
  return size && IsReadable(p, size) ? size : 0;
}

// Copies the application's container out of its block: as many bytes as the
// block holds and are readable. False when the block cannot be locked.
bool ReadApplicationContainer(CDataSource& source, TW_CAPABILITY* cap, CContainer& out) {
  TW_HANDLE block = cap->hContainer;
  if (!block) return false;
  void* p = source.LockHandle(block);
  if (!p) return false;
  size_t size = source.HasManagerMemory() ? ReadableContainerSize(cap->ConType, static_cast<uint8_t*>(p))
                                          : GlobalSize(block);
  bool ok = size > 0 && IsReadable(p, size);
  if (ok) {
    out.type = cap->ConType;
    out.bytes.assign(static_cast<uint8_t*>(p), static_cast<uint8_t*>(p) + size);
  }
  source.UnlockHandle(block);
  return ok;
}

}  // namespace

// DG_CONTROL / DAT_CAPABILITY / MSG_GET, MSG_GETCURRENT, MSG_GETDEFAULT, MSG_SET, MSG_RESET,
// MSG_QUERYSUPPORT and MSG_RESETALL (TWAIN 2 callers)
// Called by the application to read and negotiate a capability.
Result CDataSource::Capability(const Operation& op) {
  if (!IsWritable(op.data, sizeof(TW_CAPABILITY))) return Result::Fail(TWCC_BADVALUE);
  auto* cap = static_cast<TW_CAPABILITY*>(op.data);
  if (op.msg == MSG_RESETALL) {
    // Every capability back to its default; the TW_CAPABILITY names none.
    if (capabilities_)
      for (auto& each : capabilities_->Items()) CCapabilityList::Reset(*each);
    return Result::Ok();
  }
  CCapability* capability = capabilities_ ? capabilities_->Find(cap->Cap) : nullptr;
  if (!capability) return Result::Fail(TWCC_BADCAP);
  capability->lastMessage = op.msg;
  try {
    switch (op.msg) {
      case MSG_GET:
      case MSG_GETCURRENT:
      case MSG_GETDEFAULT: {
        cap->Cap = capability->id;
        TW_UINT16 msg = op.msg;
        if (capability->id == CAP_DEVICEONLINE) {
          // Asked of the camera at each reading; its default is the same live answer.
          capabilities_->SetCurrentBool(CAP_DEVICEONLINE, link_ && link_->CameraOnline());
          if (msg == MSG_GETDEFAULT) msg = MSG_GETCURRENT;
        }
        return Answer(*this, cap, CCapabilityList::Get(*capability, msg));
      }
      case MSG_QUERYSUPPORT: {
        cap->Cap = capability->id;
        Item flags;
        flags.type = TWTY_INT32;
        flags.number = CCapabilityList::QuerySupport(*capability);
        CContainer one = MakeOneValueAs(TWTY_INT32, flags);
        return Answer(*this, cap, {one.type, std::move(one.bytes)});
      }
      case MSG_RESET:
        if (!capability->settable) return Result::Fail(TWCC_BADVALUE);
        CCapabilityList::Reset(*capability);
        return Result::Ok();
      case MSG_SET: {
        if (!capability->settable) return Result::Fail(TWCC_BADVALUE);
        if (cap->ConType < TWON_ARRAY || cap->ConType > TWON_RANGE) return Result::Fail(TWCC_BADVALUE);
        CContainer app;
        if (!ReadApplicationContainer(*this, cap, app)) return Result::Fail(TWCC_BADVALUE);
        if (!ValidateContainer(app.type, app.bytes)) return Result::Fail(TWCC_BADVALUE);
        return CCapabilityList::Set(*capability, app) ? Result::Ok() : Result::Fail(TWCC_BADVALUE);
      }
    }
  } catch (const std::bad_alloc&) {
    return Result::CheckStatus();
  }
  return Result::Fail(TWCC_BADVALUE);
}

}  // namespace glimmet
