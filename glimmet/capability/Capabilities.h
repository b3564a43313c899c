// The capability list a source negotiates: templates, loading, and the
// answers to DAT_CAPABILITY messages, all on plain bytes.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "Container.h"

namespace glimmet {

// One capability: the default container from its template and, once an
// application has set a value, the current container that replaces it.
struct CCapability {
  CContainer defaultValue;
  std::unique_ptr<CContainer> negotiated;  // null while current equals default
  uint32_t settable = 0;
  uint16_t id = 0;
  uint16_t lastMessage = 0;

  const CContainer& Current() const { return negotiated ? *negotiated : defaultValue; }
};

// A template: settable flag (u16), container type (u16), then the body starting
// with ItemType; a single value's Item occupies only its item size. Little-endian.
using TemplateBytes = std::vector<uint8_t>;

// Builds a capability from its template; nothing when the template is malformed.
std::optional<CCapability> ParseTemplate(uint16_t id, const TemplateBytes& bytes);

// The templates this source carries, by capability id; null when it has none.
const TemplateBytes* FindTemplate(uint16_t id);

// The ids looked for when the list is loaded, in loading order.
const std::vector<uint16_t>& LoadingOrder();

// The templates and loading order of the capabilities a session with a TWAIN 2
// caller carries as well, after the others.
const TemplateBytes* FindTwain2Template(uint16_t id);
const std::vector<uint16_t>& Twain2LoadingOrder();
// The template a TWAIN 2 caller's session carries in place of the usual one.
const TemplateBytes* FindTwain2Replacement(uint16_t id);

// An answer to a reading message: the container type and bytes to hand over.
struct CapAnswer {
  uint16_t conType = 0;
  std::vector<uint8_t> bytes;
};

class CCapabilityList {
 public:
  // Looks up every id of the loading order with `find`, then (for a TWAIN 2
  // caller) appends the TWAIN 2 capabilities, then CAP_SUPPORTEDCAPS listing
  // the capabilities loaded and itself.
  template <class Lookup>
  static CCapabilityList Load(Lookup find, bool twain2 = false);
  static CCapabilityList LoadCapabilities(bool twain2 = false) { return Load(FindTemplate, twain2); }

  CCapability* Find(uint16_t id);
  const std::vector<std::unique_ptr<CCapability>>& Items() const { return items_; }

  // MSG_GET, MSG_GETCURRENT, MSG_GETDEFAULT: the container to answer.
  static CapAnswer Get(const CCapability& cap, uint16_t msg);
  // MSG_SET with the application's container (already validated): true when accepted.
  static bool Set(CCapability& cap, const CContainer& app);
  // MSG_RESET: the default becomes current again.
  static void Reset(CCapability& cap) { cap.negotiated.reset(); }
  // MSG_QUERYSUPPORT: the TWQC_ flags of the messages the capability answers.
  static int32_t QuerySupport(const CCapability& cap);

  // The current and default values of a capability, when it is carried.
  std::optional<Item> CurrentValue(uint16_t id);
  std::optional<Item> DefaultValue(uint16_t id);
  // Replaces the current container by a single value of the default's item type.
  bool SetCurrentNumber(uint16_t id, int64_t value);
  bool ResetToDefault(uint16_t id);
  // Adds the TWAIN 2 capabilities to a list loaded without them (an open
  // session whose manager handed its entry points late).
  void ExtendForTwain2();
  // Replaces the current value of a TWTY_BOOL capability (a state the source reads live).
  void SetCurrentBool(uint16_t id, bool value);

 private:
  void AddSupportedCaps();
  void AddTwain2Capabilities();
  std::vector<std::unique_ptr<CCapability>> items_;
};

template <class Lookup>
CCapabilityList CCapabilityList::Load(Lookup find, bool twain2) {
  CCapabilityList list;
  for (uint16_t id : LoadingOrder()) {
    const TemplateBytes* bytes = find(id);
    if (bytes && twain2 && FindTwain2Replacement(id)) bytes = FindTwain2Replacement(id);
    if (!bytes) continue;
    if (auto cap = ParseTemplate(id, *bytes))
      list.items_.push_back(std::make_unique<CCapability>(std::move(*cap)));
  }
  if (twain2) list.AddTwain2Capabilities();
  list.AddSupportedCaps();
  return list;
}

}  // namespace glimmet
