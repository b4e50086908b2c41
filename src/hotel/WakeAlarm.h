// Wake-up alarms of extensions: the one-shot alarm (parameter 270) and the
// daily alarm (parameter 271), each stored by the PBX as the time
// (hour << 8 | minute) in lower-case hexadecimal with a NUL. The PBX places
// the wake-up calls itself; the phone reads, writes and deletes the two
// parameters.
//
// The pure part: the text of a time box read as a time, a stored value read
// as a time, and what the alarm dialog opens with for several extensions
// (an alarm is ticked when any of them has it; its time is shown only when
// all of them have the same valid time, whatever their order). The link
// part: the reads of the opening (an unanswered read stops it, so an alarm
// the phone has not seen is never taken for none) and the sends of OK
// (writes, or deletes of what the opening found even when the phone's cache
// has lost it since).
//
// Threading: the pure functions on any thread; OpenAlarms and ApplyAlarms on
// the window thread or the command-line client's main thread (synchronous
// link requests).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zy {

class LinkClient;

inline constexpr uint16_t kParamOneShotAlarm = 270;
inline constexpr uint16_t kParamDailyAlarm = 271;
// No valid time.
inline constexpr uint16_t kNoAlarmTime = 0xFFFF;
// A time box keeps at most this many characters of what was typed.
inline constexpr std::size_t kAlarmBoxChars = 10;

// Texts (string table ids).
inline constexpr int kStrAlarmTitle = 61971;      // "Impostazione sveglia per "
inline constexpr int kStrAlarmNotSent = 61972;    // link lost: alarms not sent
inline constexpr int kStrAlarmNeedsTime = 61973;  // refusal: an enabled alarm lacks a time

// The two alarms, in parameter order.
enum AlarmKind : int { kAlarmOneShot = 0, kAlarmDaily = 1 };
inline constexpr std::array<uint16_t, 2> kAlarmParams = {kParamOneShotAlarm, kParamDailyAlarm};

// The eleven times offered in each time box.
inline constexpr std::array<std::string_view, 11> kAlarmChoices = {
    "06.00", "06.30", "07.00", "07.30", "08.00", "08.30",
    "09.00", "09.30", "10.00", "10.30", "11.00"};

// A time box's text as a time: empty or blanks only is kNoAlarmTime; "h.m" (any non-digit
// separating them) or an all-digit "hhmm"; hour clamped to 23, minute to
// 59; only the first kAlarmBoxChars characters count.
uint16_t ParseAlarmBox(std::string_view text);
// What a time box shows for a time: "%02d.%02d", or four blanks for none.
std::string AlarmBoxText(uint16_t time);
// The stored text of a time: "%x" (no NUL).
std::string AlarmParamText(uint16_t time);
// A stored value as a time: lower- or upper-case hexadecimal up to its NUL;
// kNoAlarmTime when it is no valid time (empty, not hexadecimal, above
// 0xFFFF, hour above 23 or minute above 59).
uint16_t AlarmTimeFromParameter(std::string_view stored);

struct AlarmSlot {
  bool enabled = false;
  uint16_t time = kNoAlarmTime;
  bool operator==(const AlarmSlot&) const = default;
};

// What the PBX holds for one alarm of one extension.
struct StoredAlarm {
  bool present = false;
  uint16_t time = kNoAlarmTime;  // when present
};

// The dialog's two alarms from the extensions' stored alarms (`stored[i]`
// is extension i's one-shot and daily alarm): enabled when any extension
// has it, with the time when all have it at the same valid time.
std::array<AlarmSlot, 2> MergeAlarms(std::span<const std::array<StoredAlarm, 2>> stored);

// Whether OK may go ahead: no enabled alarm without a time. Otherwise the
// alarm to fix (its box takes the focus).
std::optional<AlarmKind> AlarmRefusal(const std::array<AlarmSlot, 2>& alarms);

// One send of OK.
struct AlarmSend {
  uint16_t owner = 0;
  uint16_t parameter = 0;
  bool write = false;         // else delete
  std::string value;          // write: "%x" and its NUL
  bool deleteAlways = false;  // delete: sent even when the cache lacks it
  bool operator==(const AlarmSend&) const = default;
};

struct AlarmOpening {
  bool ok = false;          // false: a read went unanswered
  uint16_t unanswered = 0;  // the extension of that read
  std::vector<uint16_t> owners;
  std::vector<std::array<StoredAlarm, 2>> stored;  // per owner
  std::array<AlarmSlot, 2> alarms;
};

// The sends of OK for the opening's extensions and the dialog's alarms
// (which must not be refused): per extension, 270 then 271, written when
// enabled, else deleted (always, when the opening found it).
std::vector<AlarmSend> PlanAlarmSends(const AlarmOpening& opening,
                                      const std::array<AlarmSlot, 2>& alarms);

// Reads 270 and 271 of each extension in order; stops at the first read
// without an answer.
AlarmOpening OpenAlarms(LinkClient& link, std::span<const uint16_t> owners);

struct AlarmApply {
  bool ok = false;  // every send went out
  std::size_t sent = 0;
};
// Sends the plan in order; stops at the first send the link refuses.
[[nodiscard]] AlarmApply ApplyAlarms(LinkClient& link, std::span<const AlarmSend> sends);

}  // namespace zy
