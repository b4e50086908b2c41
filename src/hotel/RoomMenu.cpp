/*
 * Builds the context menu for a selection of programmable keys and lists the object ids of the
 * selection's extensions. BuildRoomMenu first turns away selections it cannot serve. It then fills
 * three command groups from the context flags, in either the hotel view or the extension view.
 * Finally it joins the groups that are not empty with separators. Check marks show only a lamp
 * state that every selected key shares.
 */
#include "hotel/RoomMenu.h"

namespace zy {

namespace {
// Edition bits tested against context.edition; either one is enough to offer the extension charges
// command.
constexpr uint8_t kEditionPro = 0x02;
constexpr uint8_t kEditionHotel = 0x08;
}  // namespace

std::vector<RoomMenuItem> BuildRoomMenu(std::span<const RoomMenuKey> selection,
                                        const RoomMenuContext& context) {
  if (!context.isOperator || selection.empty()) return {};
  for (const RoomMenuKey& k : selection) {
    if (!k.extensionKey || !k.extension) return {};
    // Reading the first key's extension is valid here because the check above has already run on
    // the first key before any later key is compared with it.
    if (k.extension->isRoom != selection.front().extension->isRoom) return {};
  }
  bool mixed = false;
  // mixed becomes true as soon as any key's lamp differs from the first key's, and then no command
  // gets a check mark.
  for (const RoomMenuKey& k : selection) mixed = mixed || k.lamp != selection.front().lamp;
  const uint8_t lamp = selection.front().lamp;
  // Example: two keys both at kRoomLampOccupied check the check-in command; one occupied and one
  // free key check nothing.
  const auto mark = [&](uint8_t state) { return !mixed && lamp == state; };

  // Three groups with a separator between each two that are not empty.
  std::vector<std::vector<RoomMenuItem>> groups(3);
  if (context.hotelView) {
    if (context.checkIn) groups[0].push_back({kMenuRoomCheckIn, mark(kRoomLampOccupied)});
    groups[0].push_back({kMenuRoomCheckOut, mark(kRoomLampVacated)});
    groups[0].push_back({kMenuRoomReady, mark(kRoomLampFree)});
    if (context.group) groups[0].push_back({kMenuRoomGroup, false});
    // Room charge assignment needs exactly one selected key, while the extension variant accepts
    // any number.
    if (context.assignCharge && context.mayAssignCharges && selection.size() == 1) {
      groups[1].push_back({kMenuRoomAssignCharge, false});
    }
    if (context.alarm) groups[1].push_back({kMenuRoomAlarm, false});
    groups[2].push_back({kMenuRoomStatus, false});
    groups[2].push_back({kMenuRoomCharges, false});
  } else {
    if (context.group) groups[0].push_back({kMenuExtGroup, false});
    if (context.assignCharge && context.mayAssignCharges) {
      groups[1].push_back({kMenuExtAssignCharge, false});
    }
    if (context.alarm) groups[1].push_back({kMenuExtAlarm, false});
    if ((context.edition & (kEditionPro | kEditionHotel)) != 0) {
      groups[2].push_back({kMenuExtCharges, false});
    }
  }
  std::vector<RoomMenuItem> out;
  for (const auto& g : groups) {
    if (g.empty()) continue;
    // A separator goes in only when output already exists, so empty groups never leave a leading,
    // trailing or doubled separator.
    if (!out.empty()) out.push_back({kMenuSeparator, false});
    out.insert(out.end(), g.begin(), g.end());
  }
  return out;
}

std::vector<uint16_t> SelectedExtensionIds(std::span<const RoomMenuKey> selection) {
  std::vector<uint16_t> ids;
  for (const RoomMenuKey& k : selection) {
    // Keys without an extension are skipped, so the result can be shorter than the selection.
    if (k.extension) ids.push_back(k.extension->objectId);
  }
  return ids;
}

}  // namespace zy
