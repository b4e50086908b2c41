// zyphone-cli groups: the groups of extensions as the groups panel lists
// them, through the same core.
//
// Threading: the client's main thread, the owner of the link.
#pragma once

#include <string>
#include <vector>

#include "link/LinkClient.h"
#include "model/ExtInfo.h"

namespace zy::cli {

// Prints "Gruppo|Descrizione|Appartenenti" and one line per group, the
// descriptions read from `folder`. False (nothing printed) when a read
// went unanswered.
[[nodiscard]] bool PrintGroups(LinkClient& link, const std::vector<CExtEntry>& extensions,
                               const std::string& folder);

}  // namespace zy::cli
