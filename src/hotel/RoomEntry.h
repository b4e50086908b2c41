// Room events of the PBX: the parser of one event payload, the event list
// CRoomInfo, ApplyRoomEvent (what the receive thread does with 0xFE09 to
// 0xFE0D) and its registration with the link.
//
// A payload is 11 bytes (status, year - 2000, month, day, hour, minute,
// second, alarm result, attempt, alarm hour, alarm minute), then a text and,
// in an alarm event (0xFE09) only, the actor who set or cancelled the alarm.
// Each text ends at its NUL or at the payload's end, whichever comes first.
//
// Threading: ParseRoomEvent is a pure function (any thread). ApplyRoomEvent
// runs on the receive thread (registered by RegisterRoomHandlers on the
// owner thread before the first link opens). CRoomInfo guards its entries
// with its own lock: Append on the receive thread, Clear, Snapshot and Size
// from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "accounting/ChargeEntry.h"
#include "link/Frame.h"

namespace zy {

class LinkClient;

// The five event codes.
inline constexpr uint16_t kRoomEventAlarm = 0xFE09;
inline constexpr uint16_t kRoomEventCheckIn = 0xFE0A;
inline constexpr uint16_t kRoomEventCheckOut = 0xFE0B;
inline constexpr uint16_t kRoomEventCheckInNoOut = 0xFE0C;
inline constexpr uint16_t kRoomEventCheckInOut = 0xFE0D;
bool IsRoomEventCode(uint16_t code);

// Bytes before the first text.
inline constexpr size_t kRoomEventFixedBytes = 11;

// Columns of the room status panel.
inline constexpr size_t kRoomColumns = 6;
enum RoomColumn : int {
  kRoomColRoom = 0,
  kRoomColDescription,
  kRoomColStart,
  kRoomColWifiUser,
  kRoomColWifiPassword,
  kRoomColPlan,
};

struct CRoomEntry {
  uint16_t code = 0;
  uint16_t room = 0;
  uint8_t status = 0;  // kept, not shown
  std::string text;    // kept, not shown; empty when absent
  std::string actor;   // alarm events only; empty when absent
  uint8_t alarmHour = 0;
  uint8_t alarmMinute = 0;
  uint8_t alarmResult = 0;
  uint8_t attempt = 0;
  // The local date and time exactly as received.
  ChargeDateTime local;
  // The event time as calendar time (seconds since the epoch), converted
  // with the platform's daylight saving rules; absent when the received
  // fields name no real date and time (the event is kept all the same).
  std::optional<int64_t> time;
  std::array<std::string, kRoomColumns> columnTexts;
};

enum class RoomParseFault : uint8_t { kNone, kUnknownCode, kShort };
const char* RoomParseFaultText(RoomParseFault fault);

struct RoomParse {
  std::optional<CRoomEntry> entry;  // set when fault is kNone
  RoomParseFault fault = RoomParseFault::kNone;
};

// One event from a frame's code, subject and payload; never reads beyond
// `length`. The column texts stay empty.
RoomParse ParseRoomEvent(uint16_t code, uint16_t subject, const uint8_t* payload, size_t length);

// The local date and time as calendar time with the platform's daylight
// saving rules (the time zone of the process); nothing for a date or time
// that does not exist on the calendar (month 13, 31 April, hour 24).
std::optional<int64_t> LocalToCalendarTime(const ChargeDateTime& local);

// The process-wide room event list: events in arrival order.
class CRoomInfo {
 public:
  void Append(CRoomEntry entry);
  void Clear();
  size_t Size() const;
  std::vector<CRoomEntry> Snapshot() const;
  // Events dropped as malformed since the start.
  uint64_t Dropped() const;
  void CountDropped();

 private:
  mutable std::mutex mutex_;  // guards the fields below
  std::vector<CRoomEntry> entries_;
  uint64_t dropped_ = 0;
};

// Parses and appends one received event; a malformed one is counted and
// dropped with a trace line. True when the event was appended.
bool ApplyRoomEvent(const ReceivedFrame& frame, CRoomInfo& info);

// Registers ApplyRoomEvent for the five room event codes (as parts of a
// reply: a status query's answer). `info` must outlive the link client.
[[nodiscard]] bool RegisterRoomHandlers(LinkClient& link, CRoomInfo& info);

}  // namespace zy
