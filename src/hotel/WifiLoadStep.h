// The WiFi step of the model load: after the login (and after each
// reconnection) the gateway's start-up check is started, never awaited, and
// never fails the load.
//
// Threading: AttachWifiStartup on the owner thread before the first load;
// the step runs where the load runs (the login's worker) and only calls
// `start`, which must hand the check to the WiFi service's worker (or post it
// to the thread that reads the settings) and return at once.
#pragma once

#include <functional>

#include "phone/Session.h"

namespace zy {

// The place of the WiFi step in the model load, after the call records.
inline constexpr int kWifiLoadStepPlace = 6;

void AttachWifiStartup(PbxModel& model, std::function<void()> start);

}  // namespace zy
