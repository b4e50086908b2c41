/*
 * Prints the groups of extensions as the groups panel lists them, loaded over the link with
 * descriptions read from a folder, each line converted from CP1252 to UTF-8.
 */
#include "GroupsCommand.h"

#include <cstdio>

#include "base/Cp1252.h"
#include "hotel/Group.h"
#include "hotel/GroupFile.h"

namespace zy::cli {

bool PrintGroups(LinkClient& link, const std::vector<CExtEntry>& extensions,
                 const std::string& folder) {
  const GroupLoad load =
      LoadGroups(link, extensions, [&folder](uint32_t group) -> std::optional<std::string> {
        // Groups past the int range get no description, since descriptions are read by int group
        // number.
        if (group > 0x7FFFFFFFu) return std::nullopt;
        return ReadGroupDescription(folder, static_cast<int>(group));
      });
  if (!load.ok) return false;
  std::printf("Gruppo|Descrizione|Appartenenti\n");
  for (const GroupRow& row : GroupRows(load.groups)) {
    std::printf("%s\n",
                Cp1252ToUtf8(row.group + "|" + row.description + "|" + row.members).c_str());
  }
  return true;
}

}  // namespace zy::cli
