/*
 * Fills the extension, trunk-line and trunk-route lists from the parameter records the link holds.
 * Each Load returns at once when already loaded. Otherwise it asks the PBX for one range read of a
 * single parameter and walks the cached records of that parameter with OwnersOf. It builds entries
 * from each owner, then publishes them as a whole. A failed range read clears the list, and
 * LoadLinesAndRoutes clears both lists when either fails.
 */
#include "model/ExtInfo.h"

#include <vector>

#include "base/SettingsStore.h"
#include "link/LinkClient.h"

namespace zy {

namespace {

// The owners of every cached record of one parameter, in cache order.
std::vector<std::pair<uint16_t, std::string>> OwnersOf(LinkClient& link, uint16_t parameter) {
  std::vector<std::pair<uint16_t, std::string>> owners;
  // Cursor that NextParameter advances; it starts at 0 to walk the cache from its beginning.
  uint64_t position = 0;
  uint16_t owner = 0;
  std::string value;
  // Mask 0xFFFF matches only records of exactly `parameter`, whatever their owner.
  while (link.NextParameter(position, 0xFFFF, parameter, owner, &value)) {
    owners.emplace_back(owner, ParameterText(value));
  }
  return owners;
}

}  // namespace

bool CExtInfo::Load(LinkClient& link) {
  if (IsLoaded()) return true;
  if (!link.ReadParameterRange(0xFFFF, kParamIsExtension)) {
    Clear();
    return false;
  }
  std::vector<CExtEntry> entries;
  // Only the owners matter here: every object holding parameter 257 counts as an extension.
  for (const auto& [owner, unused] : OwnersOf(link, kParamIsExtension)) {
    auto number = link.ReadParameter(owner, kParamNumber);
    if (!number) continue;
    CExtEntry e;
    e.objectId = owner;
    e.number = ParameterText(*number);
    if (auto name = link.ReadParameter(owner, kParamName)) e.name = ParameterText(*name);
    if (auto flags = link.ReadParameter(owner, kParamFlags)) {
      // The flag text is read as a hexadecimal number; for example, 0x12 has bit 4 (0x10) set, so
      // the extension is a room.
      e.isRoom = (ParseHexNumber(ParameterText(*flags)) & 0x10) != 0;
    }
    entries.push_back(std::move(e));
  }
  Publish(std::move(entries));
  return true;
}

std::optional<CExtEntry> CExtInfo::FindById(uint16_t objectId) const {
  return FindIf([&](const CExtEntry& e) { return e.objectId == objectId; });
}

std::optional<CExtEntry> CExtInfo::FindByNumber(const std::string& number) const {
  return FindIf([&](const CExtEntry& e) { return e.number == number; });
}

bool CTkrouteInfo::Load(LinkClient& link) {
  if (IsLoaded()) return true;
  if (!link.ReadParameterRange(0xFFFF, kParamRoute)) {
    Clear();
    return false;
  }
  std::vector<CTkroute> routes;
  for (const auto& [owner, unused] : OwnersOf(link, kParamRoute)) {
    // Only the owner's low byte is kept: owner 0x1205 becomes route 5.
    routes.push_back(CTkroute{static_cast<uint8_t>(owner & 0xFF)});
  }
  Publish(std::move(routes));
  return true;
}

bool CTklineInfo::Load(LinkClient& link) {
  if (IsLoaded()) return true;
  if (!link.ReadParameterRange(0xFFFF, kParamLinePosition)) {
    Clear();
    return false;
  }
  std::vector<CTkline> lines;
  for (const auto& [owner, value] : OwnersOf(link, kParamLinePosition)) {
    const uint32_t position = ParseHexNumber(value);
    lines.push_back(CTkline{static_cast<uint16_t>(owner & 0xBFFF),
                            static_cast<uint8_t>((position >> 8) & 0xFF),
                            static_cast<uint8_t>(position & 0xFF)});
  }
  Publish(std::move(lines));
  return true;
}

bool LoadLinesAndRoutes(LinkClient& link, CTklineInfo& lines, CTkrouteInfo& routes) {
  // Routes load first, and a failed route load skips the line load. A failure also clears a list
  // that was already loaded, so the panel never sees only one of the two.
  if (routes.Load(link) && lines.Load(link)) return true;
  lines.Clear();
  routes.Clear();
  return false;
}

}  // namespace zy
