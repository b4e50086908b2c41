// zyphone-cli's `checkin ROOM...` and `group EXT...`: the check-in and group
// dialog without a window. Options, applied in this order: --group N,
// --description T, --operator 0|1, --wifi I (plan index). Prints
//   TITLE|title
//   GROUP|number
//   DESCRIPTION|text
//   OPERATOR|0|1|2
//   PLAN|i|€ 5,00 - name     (one per plan offered)
// at the opening and again after the options, then presses OK (not for a
// bare `group`, which only shows) and prints MSG|text or ERR|text for every
// message the dialog would show. Texts are UTF-8.
//
// Threading: the main thread (the client's owner thread).
#pragma once

#include <string>

#include "CliOptions.h"
#include "base/SettingsStore.h"
#include "link/LinkClient.h"
#include "model/ExtInfo.h"

namespace zy::cli {

// After the login and the extensions' load. The WiFi start-up runs (and is
// waited for) first when the settings enable it. The exit status: 0, or 1
// when an error message stopped or marred the work, or the options were
// refused before anything was sent.
// The group description files are those of `folder`.
int RunRoomGroupCommand(LinkClient& link, const CExtInfo& extensions, const Options& options,
                        const SettingsStore* store, const std::string& folder);

}  // namespace zy::cli
