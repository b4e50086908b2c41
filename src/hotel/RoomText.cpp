/*
 * Produces the texts of the room status panel: room labels, event descriptions, time stamps,
 * parsed WiFi credentials and column headers. ComputeRoomColumnTexts combines these helpers and
 * writes each entry's column texts in place; the room view later sorts and exports those texts.
 * The WiFi cells reach only the latest check-in of each room, so earlier guests' credentials are
 * not shown. Every label comes from the string table in the requested language.
 */
#include "hotel/RoomText.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace zy {

std::string RoomLabel(const CExtEntry& extension) {
  // Example: number "101" and name "Rossi" give "101-Rossi".
  return extension.number + "-" + extension.name;
}

std::string RoomLabelOf(uint16_t room, const CExtInfo& extensions) {
  const auto ext = extensions.FindById(room);
  return ext ? RoomLabel(*ext) : std::string();
}

std::string RoomDescription(const CRoomEntry& entry, Language language) {
  const auto s = [language](int id) -> const std::string& { return LoadString(id, language); };
  // The four check-in and check-out codes map to fixed texts; any code other than these and the
  // alarm gives an empty description.
  switch (entry.code) {
    case kRoomEventCheckIn:
      return s(kStrRoomCheckIn);
    case kRoomEventCheckOut:
      return s(kStrRoomCheckOut);
    case kRoomEventCheckInNoOut:
      return s(kStrRoomCheckInNoOut);
    case kRoomEventCheckInOut:
      return s(kStrRoomCheckInOut);
    case kRoomEventAlarm:
      break;
    default:
      return {};
  }
  char buf[64];
  // Results 0 to 2 are call outcomes reported with the attempt number; 3 and 4 are a cancellation
  // or a setting, reported with the alarm time and who did it.
  switch (entry.alarmResult) {
    case 0:
    case 1:
    case 2: {
      const int outcome = entry.alarmResult == 0   ? kStrRoomAnswered
                          : entry.alarmResult == 1 ? kStrRoomBusy
                                                   : kStrRoomNoAnswer;
      std::snprintf(buf, sizeof buf, " %d ", entry.attempt);
      // Example: result 1 on attempt 2 gives the alarm text, a space, the attempt text, " 2 " and
      // the busy text.
      return s(kStrRoomAlarm) + " " + s(kStrRoomAttempt) + buf + s(outcome);
    }
    case 3:
    case 4: {
      std::snprintf(buf, sizeof buf, " %02d:%02d ", entry.alarmHour, entry.alarmMinute);
      return s(kStrRoomAlarm) + buf +
             s(entry.alarmResult == 3 ? kStrRoomCancelledBy : kStrRoomSetBy) + " " + entry.actor;
    }
    default:
      // Any other result is shown as the alarm text followed by its number.
      std::snprintf(buf, sizeof buf, " %d", entry.alarmResult);
      return s(kStrRoomAlarm) + buf;
  }
}

std::string RoomTimeText(const CRoomEntry& entry) {
  // Starts from the received local fields, with the year cut to two digits. These are what show
  // when no epoch time exists or localtime_r fails.
  int day = entry.local.day, month = entry.local.month, year = entry.local.year % 100;
  int hour = entry.local.hour, minute = entry.local.minute, second = entry.local.second;
  if (entry.time) {
    const std::time_t t = static_cast<std::time_t>(*entry.time);
    std::tm tm{};
    // localtime_r fills a caller-owned tm instead of a shared static buffer.
    if (localtime_r(&t, &tm) != nullptr) {
      day = tm.tm_mday;
      month = tm.tm_mon + 1;
      year = tm.tm_year % 100;
      hour = tm.tm_hour;
      minute = tm.tm_min;
      second = tm.tm_sec;
    }
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%02d %02d:%02d:%02d", day, month, year, hour, minute,
                second);
  return buf;
}

RoomCredentials ParseRoomCredentials(std::span<const uint8_t> value) {
  RoomCredentials c;
  size_t pos = 0;
  // take reads from pos up to the next NUL and moves past that NUL; without a NUL it takes the
  // rest of the value, and once the end has been passed it yields an empty string.
  const auto take = [&]() {
    if (pos >= value.size()) return std::string();
    const uint8_t* start = value.data() + pos;
    const size_t left = value.size() - pos;
    const void* nul = std::memchr(start, 0, left);
    const size_t n = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - start) : left;
    pos += nul ? n + 1 : n;
    return std::string(reinterpret_cast<const char*>(start), n);
  };
  // Example: the bytes "u1", NUL, "pw", NUL, "12" give user "u1", password "pw" and plan "12"; a
  // value holding only "u1" leaves password and plan empty.
  c.user = take();
  c.password = take();
  c.plan = take();
  return c;
}

std::optional<uint16_t> RoomPlanCode(const RoomCredentials& credentials) {
  const std::string& p = credentials.plan;
  if (p.empty()) return std::nullopt;
  uint16_t v = 0;
  const auto [end, ec] = std::from_chars(p.data(), p.data() + p.size(), v, 10);
  // Trailing characters, a sign and values above 65535 all give nothing; "12a" is rejected, "12"
  // gives 12.
  if (ec != std::errc() || end != p.data() + p.size()) return std::nullopt;
  return v;
}

std::array<std::string, kRoomColumns> RoomColumnHeaders(Language language) {
  return {LoadString(kStrRoomColumnRoom, language),
          LoadString(kStrRoomColumnDescription, language),
          LoadString(kStrRoomColumnStart, language),
          LoadString(kStrRoomColumnWifiUser, language),
          LoadString(kStrRoomColumnPassword, language),
          LoadString(kStrRoomColumnDescription, language)};
}

void ComputeRoomColumnTexts(std::vector<CRoomEntry>& entries, const CExtInfo& extensions,
                            const std::unordered_map<uint16_t, RoomCredentials>& credentials,
                            const PlanDescription& planDescription, Language language) {
  // The latest check-in of each room: a later time wins, an equal or
  // unknown time goes by list order.
  std::unordered_map<uint16_t, size_t> latest;
  // First pass: the index of each room's latest check-in. try_emplace keeps the first one seen,
  // and a later one replaces it when either time is missing or the new time is equal or later.
  // Example: check-ins at index 0 with time 100 and index 3 with time 90 keep 0; with time 100 at
  // index 3, index 3 wins.
  for (size_t i = 0; i < entries.size(); ++i) {
    const CRoomEntry& e = entries[i];
    if (e.code != kRoomEventCheckIn) continue;
    auto [it, fresh] = latest.try_emplace(e.room, i);
    if (fresh) continue;
    const CRoomEntry& held = entries[it->second];
    if (!held.time || !e.time || *e.time >= *held.time) it->second = i;
  }
  // Labels are cached per room, so each room id is looked up in the extension list only once.
  std::unordered_map<uint16_t, std::string> labels;
  for (size_t i = 0; i < entries.size(); ++i) {
    CRoomEntry& e = entries[i];
    auto label = labels.find(e.room);
    if (label == labels.end())
      label = labels.emplace(e.room, RoomLabelOf(e.room, extensions)).first;
    e.columnTexts[kRoomColRoom] = label->second;
    e.columnTexts[kRoomColDescription] = RoomDescription(e, language);
    e.columnTexts[kRoomColStart] = RoomTimeText(e);
    // The WiFi and plan cells are cleared first, so an entry that is recomputed never keeps
    // credentials from an earlier pass.
    for (int c : {kRoomColWifiUser, kRoomColWifiPassword, kRoomColPlan})
      e.columnTexts[static_cast<size_t>(c)].clear();
    if (e.code != kRoomEventCheckIn) continue;
    const auto l = latest.find(e.room);
    // Only the room's chosen latest check-in gets credentials; every other event keeps these cells
    // empty.
    if (l == latest.end() || l->second != i) continue;
    const auto c = credentials.find(e.room);
    if (c == credentials.end()) continue;
    e.columnTexts[kRoomColWifiUser] = c->second.user;
    e.columnTexts[kRoomColWifiPassword] = c->second.password;
    // The plan cell stays empty when the plan text is not a valid code or no describer was given.
    if (const auto plan = RoomPlanCode(c->second); plan && planDescription) {
      e.columnTexts[kRoomColPlan] = planDescription(*plan);
    }
  }
}

}  // namespace zy
