// zyphone-cli's `missed`: the missed calls of the extension's groups from
// the call handler's database, as the phone's panel shows and handles them.
//
// Threading: the main thread (the client's owner thread).
#pragma once

#include <functional>

#include "CliOptions.h"
#include "history/MissedCalls.h"
#include "link/LinkClient.h"

namespace zy::cli {

// After the login and the model's load (which filled `missed`'s groups and
// owner): loads the rows, deletes, adds a name or calls back as the options
// ask, stays --wait seconds checking for changes (`tick` runs every 50 ms:
// the keep-alive; false ends the wait, the link is lost), then prints one
// line ID|ICON|NUMBER|NAME|CALLTIME|OCC|GROUP per row. The exit status.
int RunMissedCommand(LinkClient& link, MissedCalls& missed, const Options& options,
                     const std::function<bool()>& tick);

}  // namespace zy::cli
