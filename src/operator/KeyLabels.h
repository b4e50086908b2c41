// The PBX's labels of programmable keys (0xFE60 sets, 0xFE61 clears): on
// the receive thread each frame is matched to the first key whose function
// code equals the frame's subject, and a KeyLabelEvent goes to the owner's
// queue, which applies it to the key list. Labels are taken only while the
// key panel is visible; otherwise, and for a code no key has, they are
// dropped.
//
// The label text is "P<key number> <name>" with the name the system
// directory holds for the number in the payload (when it is loaded and has
// it), else "P<key number> <payload text>"; the payload text ends at its NUL
// or at the end of the payload.
//
// Threading: construct and register on the owner thread before the first
// link opens; SetPanelVisible from the window thread; LabelFor and the
// handlers on the receive thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "link/Frame.h"
#include "link/LinkEvent.h"
#include "operator/KeyInfo.h"
#include "operator/ProgKey.h"

namespace zy {

class CPdirInfo;
class LinkClient;
class LinkEventSink;

class KeyLabelRoute {
 public:
  // `directory` may be null (no names). Both outlive the route.
  KeyLabelRoute(const CProgKeyList& keys, const CPdirInfo* directory)
      : keys_(keys), directory_(directory) {}

  void SetPanelVisible(bool visible) { visible_.store(visible, std::memory_order_release); }
  bool PanelVisible() const { return visible_.load(std::memory_order_acquire); }

  // The event for a 0xFE60 or 0xFE61 frame; nothing when it is dropped.
  std::optional<KeyLabelEvent> LabelFor(const ReceivedFrame& frame) const;

 private:
  const CProgKeyList& keys_;
  const CPdirInfo* directory_;
  std::atomic<bool> visible_{false};
};

// The keys as the program keeps them from start to end: the PBX's key
// records, the panel's list and the route of the labels to it.
struct ProgrammableKeys {
  explicit ProgrammableKeys(const CPdirInfo* directory) : route(list, directory) {}
  CKeyInfo info;
  CProgKeyList list;
  KeyLabelRoute route;
};

// Takes over 0xFE60 and 0xFE61: each label found goes to `sink`. The route
// and the sink outlive the link client. False when a code is taken already.
[[nodiscard]] bool RegisterKeyHandlers(LinkClient& link, const KeyLabelRoute& route,
                                       LinkEventSink& sink);

}  // namespace zy
