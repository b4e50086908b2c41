// zyphone-cli's WiFi commands: the start-up check of the hotspot gateway
// with its plans, and the creation of a room's account, with the phone's
// WiFi settings.
//
// Threading: the main thread (one owner thread).
#pragma once

#include <string>
#include <vector>

#include "base/SettingsStore.h"

namespace zy::cli {

extern const char* const kWifiUsage;

// wifi check | add ROOM PLANID, with [--connect-timeout-ms N]
// [--request-timeout-ms N]; `args` are the words after "wifi". `store`
// holds the phone's settings (nothing: none are stored, the service is
// off). Returns the exit code.
int RunWifi(const std::vector<std::string>& args, const SettingsStore* store);

}  // namespace zy::cli
