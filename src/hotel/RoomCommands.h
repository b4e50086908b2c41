// What the room functions ask of the PBX: the room status query, the WiFi
// credentials of a room, check-out and room ready.
//
// Threading: window thread or the command-line client's main thread (they
// run synchronous link requests). The status query holds the charge
// container's query lock for its whole run, like a charge query, so the
// charge records that answer it are not mixed with another query's.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "accounting/ChargeEntry.h"
#include "hotel/RoomEntry.h"
#include "hotel/RoomText.h"

namespace zy {

class CChargeInfo;
class LinkClient;

struct RoomStatusResult {
  bool ok = false;
  // What the PBX logged for the rooms, in arrival order; empty after a
  // failed query.
  std::vector<CRoomEntry> events;
  // Charge records that came with the answers. With read-and-clear they
  // are gone from the PBX, so they are handed on even after a failure.
  std::vector<CChargeEntry> charges;
};

// Empties the room event list and asks for each room's log in order
// (0xFE16, param2 3 with `clear`, else 1). Stops at the first failed
// request and then empties the list again. The list keeps the events of a
// successful query.
[[nodiscard]] RoomStatusResult QueryRoomStatus(LinkClient& link, CRoomInfo& rooms,
                                               CChargeInfo& charges,
                                               std::span<const uint16_t> roomIds, bool clear);

// Parameter 1073 of a room; nothing when it is absent or unanswered
// (`answered` tells the two apart).
std::optional<RoomCredentials> ReadRoomCredentials(LinkClient& link, uint16_t room,
                                                   bool* answered = nullptr);
// The credentials of each room of the events (read once per room) that has
// a check-in among them.
std::unordered_map<uint16_t, RoomCredentials> ReadCheckInCredentials(
    LinkClient& link, const std::vector<CRoomEntry>& events);

// What the room commands call back on.
struct RoomCommandHooks {
  // The key list takes the rooms' new lamp states (a refill that keeps the
  // other keys' lamps and labels).
  std::function<void()> refill;
  // Rooms whose command went unanswered (once, before anything else
  // happens to the others).
  std::function<void(std::span<const uint16_t>)> failed;
  // Check-out only: the charge panel for the rooms checked out, without
  // clearing; returns when it closes.
  std::function<void(std::span<const uint16_t>)> showCharges;
};

struct RoomCommandResult {
  std::vector<uint16_t> done;                // the PBX ended the command's reply
  std::vector<uint16_t> failed;              // no answer: nothing more was done for them
  std::vector<uint16_t> credentialsDeleted;  // check-out: 1073 deleted
};

// Check-out (0xFE18) of each room in order; then the refill, the failed
// rooms, the charge panel of the rooms checked out and, when it closes, the
// deletion of their WiFi credentials (read first, so the phone deletes what
// the PBX holds whatever it has seen before).
RoomCommandResult CheckOutRooms(LinkClient& link, std::span<const uint16_t> rooms,
                                const RoomCommandHooks& hooks);
// Deletes the WiFi credentials (1073) of each room in order, each read
// first so the phone deletes what the PBX holds whatever it has seen
// before; a room without them gets no delete. The rooms deleted.
std::vector<uint16_t> DeleteRoomCredentials(LinkClient& link, std::span<const uint16_t> rooms);
// Room ready (0xFE1B) of each room in order; then the refill and the failed
// rooms.
RoomCommandResult MakeRoomsReady(LinkClient& link, std::span<const uint16_t> rooms,
                                 const RoomCommandHooks& hooks);

}  // namespace zy
