// zyphone-cli dir / pdir: the system directory and the private speed dials
// through the same core the panels use.
#pragma once

#include <string>
#include <vector>

#include "directory/DirectoryCopy.h"
#include "link/LinkClient.h"

namespace zy::cli {

// Runs one subcommand (args[0]) on a loaded copy; the exit status: 0 done,
// 1 stopped by a message of the panel (printed in Italian), 2 bad usage.
int DirCommand(LinkClient& link, DirectoryCopy& copy, const std::vector<std::string>& args);

extern const char* const kDirUsage;

}  // namespace zy::cli
