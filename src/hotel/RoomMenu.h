// The room menu and the extension menu of the programmable keys panel, as a
// pure function of the selected keys: which commands, in which order, with
// which check marks, and where the separators stand.
//
// Commands whose dialogs the caller does not offer (check-in, group, wake-up
// alarm, charge assignment) are left out through the context; the
// separators then close up, so no separator is doubled, first or last.
//
// Threading: pure functions (any thread).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "model/ExtInfo.h"

namespace zy {

// Command ids.
enum RoomMenuId : int {
  kMenuSeparator = 0,
  kMenuRoomCheckIn = 32797,
  kMenuRoomCheckOut = 32798,
  kMenuRoomReady = 32799,
  kMenuRoomAlarm = 32800,
  kMenuRoomGroup = 32801,
  kMenuRoomStatus = 32802,
  kMenuRoomCharges = 32803,
  kMenuRoomAssignCharge = 32804,
  kMenuExtAssignCharge = 32805,
  kMenuExtGroup = 32806,
  kMenuExtAlarm = 32807,
  kMenuExtCharges = 32808,
};

// Room lamp states.
inline constexpr uint8_t kRoomLampFree = 0;
inline constexpr uint8_t kRoomLampOccupied = 1;
inline constexpr uint8_t kRoomLampVacated = 3;

// One selected key as the menu sees it.
struct RoomMenuKey {
  bool extensionKey = false;           // key code with bit 15 set
  std::optional<CExtEntry> extension;  // the extension it watches, when it exists
  uint8_t lamp = 0;
};

struct RoomMenuContext {
  bool isOperator = false;
  bool hotelView = false;
  bool mayAssignCharges = false;  // bit 31 of the own flag word
  uint8_t edition = 0;            // edition flags of the login reply
  // Commands whose dialogs exist.
  bool checkIn = false;
  bool group = false;
  bool alarm = false;
  bool assignCharge = false;
};

struct RoomMenuItem {
  int id = kMenuSeparator;
  bool checked = false;
  bool operator==(const RoomMenuItem&) const = default;
};

// The menu for the selection; empty when there is none (not an operator,
// nothing selected, a key that is no extension key or whose extension does
// not exist, room marks that differ, or no command left).
std::vector<RoomMenuItem> BuildRoomMenu(std::span<const RoomMenuKey> selection,
                                        const RoomMenuContext& context);

// The object ids of the selection's extensions, in selection order.
std::vector<uint16_t> SelectedExtensionIds(std::span<const RoomMenuKey> selection);

}  // namespace zy
