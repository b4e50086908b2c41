// zyphone-cli's tariff commands and the charge step of its login.
//
// Threading: the main thread (one owner thread).
#pragma once

#include <string>
#include <vector>

#include "base/SettingsStore.h"

namespace zy::cli {

extern const char* const kTariffUsage;

// tariff check FILE [--out] [--in] | cost ... | mask TEXT...; `args` are
// the words after "tariff". `store` holds the phone's settings (nothing:
// none are stored). Returns the exit code.
int RunTariff(const std::vector<std::string>& args, const SettingsStore* store);

// The first login's charge step with the stored settings: true when
// charging is set up; otherwise the messages are printed and the login
// must not go on.
bool ChargingStepForLogin(const SettingsStore* store);

}  // namespace zy::cli
