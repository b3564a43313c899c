// DAT_CAPABILITY on the data source: moves containers between the
// application's global memory and the capability list.
#include <cstring>
#include <new>

#include "DataSource.h"
#include "Memory.h"

namespace glimmet {

namespace {

// Hands a container to the application in a new moveable block it then owns.
Result Answer(TW_CAPABILITY* cap, const CapAnswer& answer) {
  cap->ConType = answer.conType;
  if (answer.bytes.empty()) return Result::CheckStatus();
  HGLOBAL block = GlobalAlloc(GHND, answer.bytes.size());
  if (!block) return Result::CheckStatus();
  void* p = GlobalLock(block);
  if (!p) {
    GlobalFree(block);
    return Result::CheckStatus();
  }
  std::memcpy(p, answer.bytes.data(), answer.bytes.size());
  GlobalUnlock(block);
  cap->hContainer = block;
  return Result::Ok();
}

// Copies the application's container out of its block: as many bytes as the
// block holds and are readable. False when the block cannot be locked.
bool ReadApplicationContainer(TW_CAPABILITY* cap, CContainer& out) {
  HGLOBAL block = cap->hContainer;
  if (!block) return false;
  void* p = GlobalLock(block);
  if (!p) return false;
  SIZE_T size = GlobalSize(block);
  bool ok = size > 0 && IsReadable(p, size);
  if (ok) {
    out.type = cap->ConType;
    out.bytes.assign(static_cast<uint8_t*>(p), static_cast<uint8_t*>(p) + size);
  }
  GlobalUnlock(block);
  return ok;
}

}  // namespace

// DG_CONTROL / DAT_CAPABILITY / MSG_GET, MSG_GETCURRENT, MSG_GETDEFAULT, MSG_SET, MSG_RESET
// Called by the application to read and negotiate a capability.
Result CDataSource::Capability(const Operation& op) {
  if (!IsWritable(op.data, sizeof(TW_CAPABILITY))) return Result::Fail(TWCC_BADVALUE);
  auto* cap = static_cast<TW_CAPABILITY*>(op.data);
  CCapability* capability = capabilities_ ? capabilities_->Find(cap->Cap) : nullptr;
  if (!capability) return Result::Fail(TWCC_BADCAP);
  capability->lastMessage = op.msg;
  try {
    switch (op.msg) {
      case MSG_GET:
      case MSG_GETCURRENT:
      case MSG_GETDEFAULT:
        cap->Cap = capability->id;
        return Answer(cap, CCapabilityList::Get(*capability, op.msg));
      case MSG_RESET:
        if (!capability->settable) return Result::Fail(TWCC_BADVALUE);
        CCapabilityList::Reset(*capability);
        return Result::Ok();
      case MSG_SET: {
        if (!capability->settable) return Result::Fail(TWCC_BADVALUE);
        if (cap->ConType < TWON_ARRAY || cap->ConType > TWON_RANGE) return Result::Fail(TWCC_BADVALUE);
        CContainer app;
        if (!ReadApplicationContainer(cap, app)) return Result::Fail(TWCC_BADVALUE);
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
