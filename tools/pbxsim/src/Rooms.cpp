/*
 * Names room states, builds the payload of a room event, and converts wake-up alarm times to and
 * from the hex text a room record holds. A room event payload is an 11-byte header of status, time
 * and alarm fields followed by NUL-terminated texts; MakeRoomEvent and the JSON reader both build
 * it through RoomEventPayload.
 */
#include "pbxsim/Rooms.h"

#include <cstdio>
#include <ctime>
#include <string>

namespace pbxsim {

// RoomStateFromName reverses this text for each of the three states; "?" is reached only for a
// value outside the enum.
const char* RoomStateName(RoomState state) {
  switch (state) {
    case RoomState::kFree:
      return "free";
    case RoomState::kOccupied:
      return "occupied";
    case RoomState::kVacated:
      return "vacated";
  }
  return "?";
}

std::optional<RoomState> RoomStateFromName(const std::string& name) {
  for (RoomState s : {RoomState::kFree, RoomState::kOccupied, RoomState::kVacated}) {
    if (name == RoomStateName(s)) return s;
  }
  return std::nullopt;
}

std::vector<uint8_t> RoomEventPayload(uint16_t code, const ChargeTime& time,
                                      const std::string& text, const RoomAlarm& alarm,
                                      uint8_t status) {
  // The year is stored as year minus 2000 in an unsigned byte, so only 2000 to 2255 fit; the alarm
  // bytes are copied as they are.
  std::vector<uint8_t> p = {status,
                            static_cast<uint8_t>(time.year - 2000),
                            static_cast<uint8_t>(time.month),
                            static_cast<uint8_t>(time.day),
                            static_cast<uint8_t>(time.hour),
                            static_cast<uint8_t>(time.minute),
                            static_cast<uint8_t>(time.second),
                            alarm.result,
                            alarm.attempt,
                            alarm.hour,
                            alarm.minute};
  p.insert(p.end(), text.begin(), text.end());
  p.push_back(0);
  // Only an alarm event carries the actor as a second text; for other codes it is left out.
  if (code == code::kRoomAlarm) {
    p.insert(p.end(), alarm.actor.begin(), alarm.actor.end());
    p.push_back(0);
  }
  return p;
}

RoomEvent MakeRoomEvent(uint16_t room, uint16_t code, const ChargeTime& time,
                        const std::string& text, const RoomAlarm& alarm) {
  return RoomEvent{room, code, RoomEventPayload(code, time, text, alarm)};
}

std::optional<WakeOutcome> WakeOutcomeFromName(const std::string& name) {
  if (name == "answer") return WakeOutcome::kAnswer;
  if (name == "busy") return WakeOutcome::kBusy;
  if (name == "none") return WakeOutcome::kNoAnswer;
  return std::nullopt;
}

// Reads hex digits up to the first NUL as hour * 256 + minute: "71e" is 0x71E, hour 7 and minute
// 30. Empty text, a non-hex character, a value above 0xFFFF, an hour above 23 or a minute above 59
// gives nullopt.
std::optional<std::pair<uint8_t, uint8_t>> AlarmTimeOf(const std::vector<uint8_t>& value) {
  unsigned v = 0;
  size_t digits = 0;
  for (uint8_t c : value) {
    if (c == 0) break;
    unsigned d = 0;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      d = c - 'a' + 10u;
    } else if (c >= 'A' && c <= 'F') {
      d = c - 'A' + 10u;
    } else {
      return std::nullopt;
    }
    v = v * 16 + d;
    if (v > 0xFFFF) return std::nullopt;
    ++digits;
  }
  if (digits == 0 || (v >> 8) > 23 || (v & 0xFF) > 59) return std::nullopt;
  return std::make_pair(static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v & 0xFF));
}

std::vector<uint8_t> AlarmValue(uint8_t hour, uint8_t minute) {
  char buf[8];
  // Writes the same packing in lowercase hex with a closing NUL: 7:30 gives "71e" and 0:05 gives
  // "5".
  std::snprintf(buf, sizeof buf, "%x", static_cast<unsigned>(hour << 8 | minute));
  std::vector<uint8_t> v(buf, buf + std::char_traits<char>::length(buf));
  v.push_back(0);
  return v;
}

ChargeTime RoomTimeNow() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  // Local time, so the result follows the machine's time zone.
  localtime_r(&t, &tm);
  return ChargeTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

}  // namespace pbxsim
