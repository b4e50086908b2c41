// zyphone-cli's "parameters": the system parameters as the login dialog's
// "Impostazioni..." shows them, and changed through the same OK sequence.
//
// Threading: the main thread (one owner thread).
#pragma once

#include <string>
#include <vector>

#include "base/SettingsStore.h"

namespace zy::cli {

extern const char* const kParametersUsage;

// "parameters" prints FIELD=VALUE per field; "parameters set FIELD=VALUE..."
// changes those fields, runs OK and prints "OK" or the refusal's message
// (exit 1). `store` holds the phone's settings (nothing: none can be read
// or written). Returns the exit code.
int RunParameters(const std::vector<std::string>& args, SettingsStore* store);

}  // namespace zy::cli
