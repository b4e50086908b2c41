// The call list's part of a login: the session loads the list first and
// asks for the PBX's call records last. The call list (in the history
// subsystem) implements it; without one the session has no call list.
//
// Threading: the thread that runs the login or the reconnection (the owner
// thread or the session worker, see Session.h); both steps may wait for
// the PBX or the database.
#pragma once

#include <cstdint>

#include "link/LinkClient.h"

namespace zy {

class CallListSteps {
 public:
  virtual ~CallListSteps() = default;
  // The list of `ownId` from its store. On a reconnection the calls merged
  // since the login are stored first, so the reload loses none.
  virtual void LoadList(uint16_t ownId, bool first) = 0;
  // The PBX's records: asked for (0xFE20) while the call handler's database
  // is off; with it on, a reconnection reloads the list from the database
  // instead, and the first login asks nothing (the database has them).
  [[nodiscard]] virtual bool LoadRecords(LinkClient& link, bool first) = 0;
};

}  // namespace zy
