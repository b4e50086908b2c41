#include "pbxsim/Rooms.h"

#include <ctime>

namespace pbxsim {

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

ChargeTime RoomTimeNow() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return ChargeTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

}  // namespace pbxsim
