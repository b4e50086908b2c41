// Hotel rooms of a simulated PBX: each room's state (free, occupied,
// vacated) and its log of events, which 0xFE16 sends with the room's charge
// records (param2 3 clears both). Check-in (0xFE19), check-out (0xFE18) and
// room ready (0xFE1B) change the state; check-in and check-out log an
// event.
//
// An event payload is 11 bytes (status, year - 2000, month, day, hour,
// minute, second, alarm result, attempt, alarm hour, alarm minute), the
// text and NUL, and in an alarm event (0xFE09) the actor and NUL.
//
// Threading: plain values and pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pbxsim/Charges.h"

namespace pbxsim {

namespace code {
inline constexpr uint16_t kRoomAlarm = 0xFE09;
inline constexpr uint16_t kRoomCheckIn = 0xFE0A;
inline constexpr uint16_t kRoomCheckOut = 0xFE0B;
inline constexpr uint16_t kRoomCheckInNoOut = 0xFE0C;
inline constexpr uint16_t kRoomCheckInOut = 0xFE0D;
inline constexpr uint16_t kCheckOut = 0xFE18;
inline constexpr uint16_t kCheckIn = 0xFE19;
inline constexpr uint16_t kRoomReady = 0xFE1B;
}  // namespace code

// The lamp state of a room's key.
enum class RoomState : uint8_t { kFree = 0, kOccupied = 1, kVacated = 3 };
const char* RoomStateName(RoomState state);
std::optional<RoomState> RoomStateFromName(const std::string& name);

// The parameter of a room's WiFi credentials: user, password and plan code.
inline constexpr uint16_t kRoomCredentialsParam = 1073;

struct RoomEvent {
  uint16_t room = 0;
  uint16_t code = code::kRoomCheckIn;
  std::vector<uint8_t> payload;
};

struct RoomAlarm {
  uint8_t result = 0;  // 0 answered, 1 busy, 2 no answer, 3 cancelled, 4 set
  uint8_t attempt = 0;
  uint8_t hour = 0;
  uint8_t minute = 0;
  std::string actor;
};

std::vector<uint8_t> RoomEventPayload(uint16_t code, const ChargeTime& time,
                                      const std::string& text, const RoomAlarm& alarm = {},
                                      uint8_t status = 0);
RoomEvent MakeRoomEvent(uint16_t room, uint16_t code, const ChargeTime& time,
                        const std::string& text = "", const RoomAlarm& alarm = {});

struct Room {
  uint16_t id = 0;
  RoomState state = RoomState::kFree;
};

// The local time now as the PBX writes it.
ChargeTime RoomTimeNow();

}  // namespace pbxsim
