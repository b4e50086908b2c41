// Where the link's events go: one method, one variant (LinkEvent.h).
//
// Threading: Post is called on the receive thread (and on the phone's
// read worker for ParameterReadEvent, the audio engine's worker for
// AudioStatusEvent). Implementations must not block and
// must not call back into the link synchronously: they queue the event for
// their owner thread (a receive thread waiting on an owner thread that sits
// in RequestAndWait would stall both until the reply time-out).
#pragma once

#include "link/LinkEvent.h"

namespace zy {

class LinkEventSink {
 public:
  virtual ~LinkEventSink() = default;
  virtual void Post(LinkEvent event) = 0;
};

}  // namespace zy
