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
#include <utility>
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

// Wake-up alarms of an extension: the one-shot and the daily alarm, each
// the time (hour << 8 | minute) in lower-case hexadecimal with a NUL. A
// write of either logs "set by" (result 4) in the room's log, a delete of
// one that was there "cancelled by" (result 3), with the logged-in number
// as the actor. The simulated PBX calls the room when the clock reaches an
// alarm (or on the command `wake`): answered, busy or no answer (results 0,
// 1, 2, with the attempt number). A one-shot alarm is gone after an answer
// or after kWakeAttempts attempts.
inline constexpr uint16_t kOneShotAlarmParam = 270;
inline constexpr uint16_t kDailyAlarmParam = 271;
inline constexpr uint8_t kWakeAttempts = 3;
enum class WakeOutcome : uint8_t { kAnswer = 0, kBusy = 1, kNoAnswer = 2 };
std::optional<WakeOutcome> WakeOutcomeFromName(const std::string& name);
// The stored text of an alarm as hour and minute; nothing when it is no
// valid time.
std::optional<std::pair<uint8_t, uint8_t>> AlarmTimeOf(const std::vector<uint8_t>& value);
// The stored value of an alarm time: "%x" and a NUL.
std::vector<uint8_t> AlarmValue(uint8_t hour, uint8_t minute);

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
