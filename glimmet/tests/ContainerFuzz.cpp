// Feeds arbitrary containers to validation and, when valid, to negotiation
// against every template and to reading at the current position.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "capability/Capabilities.h"
#include "twain/Twain.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  static glimmet::CCapabilityList list = glimmet::CCapabilityList::LoadCapabilities();
  glimmet::CContainer app;
  app.type = uint16_t(3 + data[0] % 5);  // 3..7, one type out of range
  uint16_t capPick = data[1];
  app.bytes.assign(data + 2, data + size);
  if (!glimmet::ValidateContainer(app.type, app.bytes)) return 0;
  glimmet::Item item;
  glimmet::CurrentItem(app, item);
  auto& cap = *list.Items()[capPick % list.Items().size()];
  if (glimmet::CCapabilityList::Set(cap, app)) {
    for (uint16_t msg : {MSG_GET, MSG_GETCURRENT, MSG_GETDEFAULT}) glimmet::CCapabilityList::Get(cap, msg);
    list.CurrentValue(cap.id);
    glimmet::CCapabilityList::Reset(cap);
  }
  return 0;
}
