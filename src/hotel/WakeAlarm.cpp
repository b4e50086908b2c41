/*
 * Converts wake-up alarm times between three forms: the dialog's text box, a 16-bit value with the
 * hour in the high byte and the minute in the low byte, and the hexadecimal text stored in a
 * parameter. OpenAlarms reads both alarm parameters of every owner over the link and merges them
 * into one state for the dialog. PlanAlarmSends turns the dialog's result into writes and deletes.
 * ApplyAlarms sends those in order and stops at the first failure.
 */
#include "hotel/WakeAlarm.h"

#include <cstdio>

#include "link/LinkClient.h"

namespace zy {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The decimal digits at the start of `s`, clamped to `limit` (no overflow
// however many there are).
unsigned DigitsClamped(std::string_view s, unsigned limit) {
  unsigned long long n = 0;
  for (char c : s) {
    if (!IsDigit(c)) break;
    n = n * 10 + static_cast<unsigned>(c - '0');
    // The cap keeps n * 10 far below the 64-bit limit, however many digits follow.
    if (n > 1000000000ULL) n = 1000000000ULL;  // far above any limit, no wrap
  }
  return n > limit ? limit : static_cast<unsigned>(n);
}

uint16_t MakeTime(unsigned hour, unsigned minute) {
  // Example: hour 25 and minute 70 clamp to 23:59, packed as 0x173B.
  return static_cast<uint16_t>((hour > 23 ? 23 : hour) << 8 | (minute > 59 ? 59 : minute));
}

}  // namespace

uint16_t ParseAlarmBox(std::string_view text) {
  // Only the first kAlarmBoxChars characters count.
  text = text.substr(0, kAlarmBoxChars);
  // Blanks only are what a box without a time shows: still no time.
  if (text.find_first_not_of(' ') == std::string_view::npos) return kNoAlarmTime;
  std::size_t sep = 0;
  while (sep < text.size() && IsDigit(text[sep])) ++sep;
  // Any non-digit acts as the separator: the digits before it are the hour, the digits right after
  // it are the minute. Example: "7.30" gives 07:30, "7:5x" gives 07:05.
  if (sep < text.size()) {
    return MakeTime(DigitsClamped(text.substr(0, sep), 23),
                    DigitsClamped(text.substr(sep + 1), 59));
  }
  // All digits: hhmm. Ten digits fit in 64 bits.
  unsigned long long n = 0;
  // Example: "0730" gives n = 730, hour 7, minute 30; "2575" gives hour 23 and minute 75, which
  // MakeTime clamps to 59.
  for (char c : text) n = n * 10 + static_cast<unsigned>(c - '0');
  const unsigned long long hour = n / 100;
  return MakeTime(hour > 23 ? 23 : static_cast<unsigned>(hour), static_cast<unsigned>(n % 100));
}

std::string AlarmBoxText(uint16_t time) {
  // Four blanks, which ParseAlarmBox reads back as no time.
  if (time == kNoAlarmTime) return "    ";
  char buf[16];
  // Example: 0x071E shows as "07.30".
  std::snprintf(buf, sizeof buf, "%02d.%02d", time >> 8, time & 0xFF);
  return buf;
}

std::string AlarmParamText(uint16_t time) {
  char buf[8];
  // Example: 07:30 is 0x071E and is stored as "71e".
  std::snprintf(buf, sizeof buf, "%x", static_cast<unsigned>(time));
  return buf;
}

uint16_t AlarmTimeFromParameter(std::string_view stored) {
  // The stored text ends at its first NUL.
  stored = stored.substr(0, stored.find('\0'));
  if (stored.empty()) return kNoAlarmTime;
  unsigned value = 0;
  for (char c : stored) {
    unsigned d;
    if (c >= '0' && c <= '9') {
      d = static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      d = static_cast<unsigned>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      d = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return kNoAlarmTime;
    }
    value = value * 16 + d;
    // Stops as soon as the value no longer fits 16 bits.
    if (value > 0xFFFF) return kNoAlarmTime;
  }
  // Example: "71e" gives 0x071E, while "1800" gives no time because its high byte is 24.
  if ((value >> 8) > 23 || (value & 0xFF) > 59) return kNoAlarmTime;
  return static_cast<uint16_t>(value);
}

std::array<AlarmSlot, 2> MergeAlarms(std::span<const std::array<StoredAlarm, 2>> stored) {
  std::array<AlarmSlot, 2> alarms{};
  for (int k = 0; k < 2; ++k) {
    // For each slot, any extension holding the parameter enables it. The slot gets a time only
    // when every extension holds it with one and the same time. Example: 07:00 and 07:30 give an
    // enabled slot without a time; an empty span leaves both slots disabled.
    bool all = !stored.empty();
    bool same = true;
    std::optional<uint16_t> first;
    for (const auto& ext : stored) {
      const StoredAlarm& a = ext[k];
      if (!a.present) {
        all = false;
        continue;
      }
      alarms[k].enabled = true;
      if (!first) {
        first = a.time;
      } else if (*first != a.time) {
        same = false;
      }
    }
    alarms[k].time = all && same && first ? *first : kNoAlarmTime;
  }
  return alarms;
}

std::optional<AlarmKind> AlarmRefusal(const std::array<AlarmSlot, 2>& alarms) {
  for (AlarmKind k : {kAlarmOneShot, kAlarmDaily}) {
    // One-shot is checked before daily, so it is the one reported when both are enabled without a
    // time.
    if (alarms[k].enabled && alarms[k].time == kNoAlarmTime) return k;
  }
  return std::nullopt;
}

std::vector<AlarmSend> PlanAlarmSends(const AlarmOpening& opening,
                                      const std::array<AlarmSlot, 2>& alarms) {
  std::vector<AlarmSend> sends;
  for (std::size_t i = 0; i < opening.owners.size(); ++i) {
    for (int k = 0; k < 2; ++k) {
      AlarmSend s;
      s.owner = opening.owners[i];
      s.parameter = kAlarmParams[k];
      // An enabled slot is written to every owner as its hex text followed by a NUL.
      if (alarms[k].enabled) {
        s.write = true;
        s.value = AlarmParamText(alarms[k].time);
        s.value.push_back('\0');
      } else {
        // A disabled slot becomes a delete, with deleteAlways set only for an owner whose
        // parameter was present when the alarms were opened.
        s.deleteAlways = i < opening.stored.size() && opening.stored[i][k].present;
      }
      sends.push_back(std::move(s));
    }
  }
  return sends;
}

AlarmOpening OpenAlarms(LinkClient& link, std::span<const uint16_t> owners) {
  AlarmOpening o;
  for (uint16_t owner : owners) {
    std::array<StoredAlarm, 2> ext{};
    for (int k = 0; k < 2; ++k) {
      bool answered = false;
      const auto value = link.ReadParameter(owner, kAlarmParams[k], &answered);
      // An unanswered read ends the opening at once: ok stays false and unanswered names that
      // owner.
      if (!answered) {
        o.unanswered = owner;
        return o;
      }
      // A missing parameter leaves the slot absent; a present parameter with unreadable text
      // counts as present without a time.
      if (value) ext[k] = {true, AlarmTimeFromParameter(*value)};
    }
    o.owners.push_back(owner);
    o.stored.push_back(ext);
  }
  o.alarms = MergeAlarms(o.stored);
  o.ok = true;
  return o;
}

AlarmApply ApplyAlarms(LinkClient& link, std::span<const AlarmSend> sends) {
  AlarmApply r;
  for (const AlarmSend& s : sends) {
    const bool ok = s.write ? link.WriteParameter(s.owner, s.parameter, s.value)
                            : link.DeleteParameter(s.owner, s.parameter, s.deleteAlways);
    // Stops at the first failed send, so sent counts only the sends that succeeded before it.
    if (!ok) return r;
    ++r.sent;
  }
  r.ok = true;
  return r;
}

}  // namespace zy
