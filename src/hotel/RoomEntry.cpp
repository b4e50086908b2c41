/*
 * Turns room event frames into CRoomEntry records. ParseRoomEvent reads the fixed 11 bytes, takes
 * the NUL-ended texts with TakeText and converts the local date with LocalToCalendarTime.
 * ApplyRoomEvent then appends the entry to CRoomInfo, or counts and traces a drop.
 * RegisterRoomHandlers points the five event codes at ApplyRoomEvent. Each CRoomInfo method holds
 * its mutex for its whole body.
 */
#include "hotel/RoomEntry.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "base/DebugTrace.h"
#include "link/LinkClient.h"

namespace zy {

namespace {

// The text that starts at `pos`: up to its NUL or the payload's end. `pos`
// moves past the NUL (or to the end).
std::string TakeText(const uint8_t* payload, size_t length, size_t& pos) {
  // Once the payload is used up, every further text comes back empty, so a missing actor is just
  // an empty string.
  if (pos >= length) return {};
  const uint8_t* start = payload + pos;
  const size_t left = length - pos;
  const void* nul = std::memchr(start, 0, left);
  // Without a NUL the rest of the payload is the text.
  const size_t n = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - start) : left;
  // Example: bytes 'a', 'b', NUL, 'c' from pos 11 give "ab" and move pos to 14; with no NUL, pos
  // stops at length.
  pos += nul ? n + 1 : n;
  return std::string(reinterpret_cast<const char*>(start), n);
}

}  // namespace

bool IsRoomEventCode(uint16_t code) {
  // The five codes are consecutive, 0xFE09 to 0xFE0D, so one range test covers them all.
  return code >= kRoomEventAlarm && code <= kRoomEventCheckInOut;
}

const char* RoomParseFaultText(RoomParseFault fault) {
  switch (fault) {
    case RoomParseFault::kNone:
      return "no fault";
    case RoomParseFault::kUnknownCode:
      return "not a room event code";
    case RoomParseFault::kShort:
      return "shorter than the 11 bytes of status, time and alarm";
  }
  // Reached only for a value that is none of the enumerators, such as a cast integer.
  return "?";
}

std::optional<int64_t> LocalToCalendarTime(const ChargeDateTime& local) {
  // mktime would normalise out-of-range fields (31 April into 1 May), so the fields are checked
  // first.
  if (!IsValidChargeDateTime(local)) return std::nullopt;
  std::tm tm{};
  tm.tm_year = local.year - 1900;
  tm.tm_mon = local.month - 1;
  tm.tm_mday = local.day;
  tm.tm_hour = local.hour;
  tm.tm_min = local.minute;
  tm.tm_sec = local.second;
  tm.tm_isdst = -1;  // the platform decides whether daylight saving applies
  const std::time_t t = std::mktime(&tm);
  // mktime returns -1 both on error and for the second before the epoch; converting back and
  // comparing the year separates the two.
  if (t == static_cast<std::time_t>(-1)) {
    // -1 is also one second before the epoch: tell the two apart.
    std::tm back{};
    if (localtime_r(&t, &back) == nullptr || back.tm_year != local.year - 1900) {
      return std::nullopt;
    }
  }
  return static_cast<int64_t>(t);
}

RoomParse ParseRoomEvent(uint16_t code, uint16_t subject, const uint8_t* payload, size_t length) {
  if (!IsRoomEventCode(code)) return {std::nullopt, RoomParseFault::kUnknownCode};
  // A null payload counts as short, so callers need no separate null test.
  if (payload == nullptr || length < kRoomEventFixedBytes) {
    return {std::nullopt, RoomParseFault::kShort};
  }
  CRoomEntry e;
  e.code = code;
  e.room = subject;
  e.status = payload[0];
  // The year byte is an offset from 2000, so 0 to 255 covers 2000 to 2255.
  e.local.year = 2000 + payload[1];
  e.local.month = payload[2];
  e.local.day = payload[3];
  e.local.hour = payload[4];
  e.local.minute = payload[5];
  e.local.second = payload[6];
  e.alarmResult = payload[7];
  e.attempt = payload[8];
  e.alarmHour = payload[9];
  e.alarmMinute = payload[10];
  size_t pos = kRoomEventFixedBytes;
  e.text = TakeText(payload, length, pos);
  // Only alarm events read a second text; other codes leave actor empty even when bytes follow.
  if (code == kRoomEventAlarm) e.actor = TakeText(payload, length, pos);
  // An unconvertible date leaves time empty, but the event is still returned and kept.
  e.time = LocalToCalendarTime(e.local);
  return {std::move(e), RoomParseFault::kNone};
}

void CRoomInfo::Append(CRoomEntry entry) {
  std::lock_guard lock(mutex_);
  entries_.push_back(std::move(entry));
}

void CRoomInfo::Clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

size_t CRoomInfo::Size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

std::vector<CRoomEntry> CRoomInfo::Snapshot() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

uint64_t CRoomInfo::Dropped() const {
  std::lock_guard lock(mutex_);
  return dropped_;
}

void CRoomInfo::CountDropped() {
  std::lock_guard lock(mutex_);
  ++dropped_;
}

bool ApplyRoomEvent(const ReceivedFrame& frame, CRoomInfo& info) {
  RoomParse parsed = ParseRoomEvent(frame.code, frame.subject, frame.payload, frame.length);
  if (!parsed.entry) {
    // A dropped frame only bumps the counter and writes a trace line; nothing reaches the list.
    info.CountDropped();
    char head[64];
    // snprintf cuts at the 64-byte buffer instead of writing past it.
    std::snprintf(head, sizeof head, "Room event %04X of %u dropped: ", frame.code, frame.subject);
    DebugTrace(std::string(head) + RoomParseFaultText(parsed.fault));
    return false;
  }
  info.Append(std::move(*parsed.entry));
  return true;
}

bool RegisterRoomHandlers(LinkClient& link, CRoomInfo& info) {
  for (uint16_t c : {kRoomEventAlarm, kRoomEventCheckIn, kRoomEventCheckOut, kRoomEventCheckInNoOut,
                     kRoomEventCheckInOut}) {
    // Codes are taken over one by one; the loop returns at the first refusal without undoing the
    // codes already registered.
    if (!link.Handlers().TakeOver(
            c, [&info](const ReceivedFrame& f) { (void)ApplyRoomEvent(f, info); })) {
      return false;
    }
  }
  return true;
}

}  // namespace zy
