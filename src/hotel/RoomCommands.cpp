/*
 * Runs the room functions over the link client. The status query rides on a ChargeQuery and hands
 * back the charge records it gathered, plus the events appended to `rooms` while it ran. Check-out
 * and room ready send one frame per room through SendEach. SendEach sorts the rooms into done and
 * failed lists, then calls the refill and failure hooks. Check-out then shows the charges and
 * deletes the credentials of the rooms done.
 */
#include "hotel/RoomCommands.h"

#include <unordered_map>

#include "accounting/ChargeInfo.h"
#include "link/FrameBuilders.h"
#include "link/LinkClient.h"

namespace zy {

RoomStatusResult QueryRoomStatus(LinkClient& link, CRoomInfo& rooms, CChargeInfo& charges,
                                 std::span<const uint16_t> roomIds, bool clear) {
  RoomStatusResult result;
  ChargeQuery query(charges);
  // Emptied before asking, so the snapshot holds only events that arrived while this query ran.
  rooms.Clear();
  // The charge query sends exactly the room status query: 0xFE16 per id.
  const ChargeRequestResult asked = query.Request(link, ChargeMode::kPerExtension, roomIds, clear);
  // Taken before the ok test, so the charge records are in the result whichever way the query
  // ended.
  result.charges = query.Take();
  if (!asked.ok) {
    // Emptied again so that the list matches the empty events of a failed result.
    rooms.Clear();
    return result;
  }
  result.ok = true;
  result.events = rooms.Snapshot();
  return result;
}

std::optional<RoomCredentials> ReadRoomCredentials(LinkClient& link, uint16_t room,
                                                   bool* answered) {
  const auto value = link.ReadParameter(room, kParamRoomCredentials, answered);
  if (!value) return std::nullopt;
  return ParseRoomCredentials(
      std::span(reinterpret_cast<const uint8_t*>(value->data()), value->size()));
}

std::unordered_map<uint16_t, RoomCredentials> ReadCheckInCredentials(
    LinkClient& link, const std::vector<CRoomEntry>& events) {
  std::unordered_map<uint16_t, RoomCredentials> out;
  std::unordered_map<uint16_t, bool> asked;
  for (const CRoomEntry& e : events) {
    // The map makes several check-ins of one room cost a single read. Non-check-in events are
    // skipped before the emplace, so they never mark a room. Example: check-in 101, check-out 101,
    // check-in 101 gives one read.
    if (e.code != kRoomEventCheckIn || !asked.emplace(e.room, true).second) continue;
    // A room whose read fails or whose value does not parse is simply absent from the map.
    if (auto c = ReadRoomCredentials(link, e.room)) out.emplace(e.room, std::move(*c));
  }
  return out;
}

namespace {

RoomCommandResult SendEach(LinkClient& link, std::span<const uint16_t> rooms,
                           bool (*send)(LinkClient&, uint16_t), const RoomCommandHooks& hooks) {
  RoomCommandResult result;
  // The conditional picks the list by reference, so each room lands in exactly one of the two, in
  // input order.
  for (uint16_t room : rooms) (send(link, room) ? result.done : result.failed).push_back(room);
  // Hooks run only after every room has been sent: the refill when at least one succeeded, the
  // failure hook when at least one failed.
  if (hooks.refill && !result.done.empty()) hooks.refill();
  if (hooks.failed && !result.failed.empty()) hooks.failed(result.failed);
  return result;
}

}  // namespace

RoomCommandResult CheckOutRooms(LinkClient& link, std::span<const uint16_t> rooms,
                                const RoomCommandHooks& hooks) {
  RoomCommandResult result = SendEach(
      link, rooms, [](LinkClient& l, uint16_t r) { return SendCheckOut(l, r); }, hooks);
  // With no room checked out, neither the charge panel nor any credential delete happens.
  if (result.done.empty()) return result;
  // This call returns only when the panel closes, so the deletes below come after it.
  if (hooks.showCharges) hooks.showCharges(result.done);
  result.credentialsDeleted = DeleteRoomCredentials(link, result.done);
  return result;
}

std::vector<uint16_t> DeleteRoomCredentials(LinkClient& link, std::span<const uint16_t> rooms) {
  std::vector<uint16_t> deleted;
  for (uint16_t room : rooms) {
    // The delete only goes out for a record the phone has seen: read it
    // first. An absent record needs no delete.
    bool answered = false;
    const auto value = link.ReadParameter(room, kParamRoomCredentials, &answered);
    // Only a read answered with no value is skipped; an unanswered read still sends the delete,
    // since presence is then unknown.
    if (answered && !value) continue;
    // A room goes into the result only when the delete call reports success.
    if (link.DeleteParameter(room, kParamRoomCredentials, /*always=*/true)) {
      deleted.push_back(room);
    }
  }
  return deleted;
}

RoomCommandResult MakeRoomsReady(LinkClient& link, std::span<const uint16_t> rooms,
                                 const RoomCommandHooks& hooks) {
  return SendEach(
      link, rooms, [](LinkClient& l, uint16_t r) { return SendRoomReady(l, r); }, hooks);
}

}  // namespace zy
