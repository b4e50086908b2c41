// Room events from their payloads to the cells of the status panel: the
// parser's bounds, the time through the platform's daylight saving rules,
// the descriptions, the labels and which check-in row shows the WiFi
// credentials.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "hotel/RoomEntry.h"
#include "hotel/RoomText.h"
#include "link/Frame.h"

namespace zy {
namespace {

// Runs the test body in a time zone and puts the old one back.
class ZoneGuard {
 public:
  // Tests room event parsing and the texts the status panel shows. Payloads are kFixed, laid out
  // as its comment says, followed by an optional text tail added by Payload. Cases check the
  // fields per event code, the refusal of short payloads and unknown codes both directly and
  // through ApplyRoomEvent, and local time turned into calendar time under daylight saving. They
  // also cover descriptions in Italian and English, the bounded credentials parser and the column
  // texts. ZoneGuard sets TZ and calls tzset for one test, then restores the earlier value or
  // removes TZ, so later tests see the process's own zone again.
  explicit ZoneGuard(const char* zone) {
    // The old value is copied before setenv runs, since the pointer getenv returns may not survive
    // a change to the environment. had_ tells an unset TZ from one set to an empty string.
    if (const char* old = std::getenv("TZ")) old_ = old;
    had_ = std::getenv("TZ") != nullptr;
    setenv("TZ", zone, 1);
    // tzset makes the C time functions read the new TZ now rather than keep the zone they loaded
    // before.
    tzset();
  }
  ~ZoneGuard() {
    if (had_) {
      setenv("TZ", old_.c_str(), 1);
    } else {
      // Removed rather than set to empty, because an empty TZ is not the same as no TZ.
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::string old_;
  bool had_ = false;
};

// head is taken by value, so kFixed is copied and never changed.
std::vector<uint8_t> Payload(std::vector<uint8_t> head, const std::string& tail = "") {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// status, yy, mm, dd, hh, mi, ss, result, attempt, alarm hour, alarm minute
const std::vector<uint8_t> kFixed = {9, 26, 12, 13, 8, 30, 15, 0, 2, 7, 45};

TEST(RoomEventTest, PayloadsPerCode) {
  // UTC0 fixes the zone, so the expected calendar time does not depend on the host.
  ZoneGuard zone("UTC0");
  const struct {
    uint16_t code;
    std::string tail;
    std::string text;
    std::string actor;
  } cases[] = {
      {0xFE09, std::string("t\0Reception\0", 12), "t", "Reception"},
      {0xFE0A, std::string("guest\0", 6), "guest", ""},
      // Only an alarm event carries an actor: the bytes after the text's
      // NUL are not read as one.
      {0xFE0B, std::string("x\0Reception\0", 12), "x", ""},
      {0xFE0C, std::string("\0", 1), "", ""},
      {0xFE0D, "", "", ""},
      // Texts end at the payload's end when their NUL is missing.
      {0xFE09, "unterminated", "unterminated", ""},
      {0xFE09, std::string("t\0actor-no-nul", 14), "t", "actor-no-nul"},
  };
  // Every case shares kFixed, so status, result, attempt and alarm time are the same throughout;
  // only the text and actor differ by code and tail.
  for (const auto& c : cases) {
    const auto p = Payload(kFixed, c.tail);
    const RoomParse r = ParseRoomEvent(c.code, 0x30, p.data(), p.size());
    ASSERT_TRUE(r.entry) << std::hex << c.code << " " << RoomParseFaultText(r.fault);
    const CRoomEntry& e = *r.entry;
    EXPECT_EQ(e.code, c.code);
    EXPECT_EQ(e.room, 0x30);
    EXPECT_EQ(e.status, 9);
    EXPECT_EQ(e.text, c.text) << std::hex << c.code;
    EXPECT_EQ(e.actor, c.actor) << std::hex << c.code;
    EXPECT_EQ(e.alarmResult, 0);
    EXPECT_EQ(e.attempt, 2);
    EXPECT_EQ(e.alarmHour, 7);
    EXPECT_EQ(e.alarmMinute, 45);
    ASSERT_TRUE(e.time);
    EXPECT_EQ(*e.time, 1797150615);  // 2026-12-13 08:30:15 UTC
  }
}

TEST(RoomEventTest, ShortPayloadsAndOtherCodesAreRefused) {
  // Every length below kRoomEventFixedBytes is refused as short, down to zero, and the full header
  // alone is enough.
  for (size_t n = 0; n < kRoomEventFixedBytes; ++n) {
    const RoomParse r = ParseRoomEvent(0xFE0A, 1, kFixed.data(), n);
    EXPECT_FALSE(r.entry) << n;
    EXPECT_EQ(r.fault, RoomParseFault::kShort) << n;
  }
  EXPECT_TRUE(ParseRoomEvent(0xFE0A, 1, kFixed.data(), kFixed.size()).entry);
  // The codes on either side of 0xFE09 and 0xFE0D, and 0xFE34, are refused as unknown even with a
  // full payload.
  for (uint16_t code : {0xFE08, 0xFE0E, 0xFE34}) {
    EXPECT_EQ(ParseRoomEvent(code, 1, kFixed.data(), kFixed.size()).fault,
              RoomParseFault::kUnknownCode);
  }
  // Through the container: the short one is counted, the good one kept.
  CRoomInfo info;
  const ReceivedFrame shortFrame{5, 1, 0xFE0A, kFixed.data()};
  const ReceivedFrame good{static_cast<uint16_t>(kFixed.size()), 1, 0xFE0A, kFixed.data()};
  // The first field is the payload length. At 5 bytes the frame is short, so ApplyRoomEvent
  // returns false and counts it as dropped, while the full frame is stored.
  EXPECT_FALSE(ApplyRoomEvent(shortFrame, info));
  EXPECT_TRUE(ApplyRoomEvent(good, info));
  EXPECT_EQ(info.Size(), 1u);
  EXPECT_EQ(info.Dropped(), 1u);
}

TEST(RoomEventTest, LocalTimeThroughDaylightSaving) {
  // POSIX rule: one hour east of UTC in winter and two in summer, moving forward at 02:00 on the
  // last Sunday of March and back at 03:00 on the last Sunday of October.
  ZoneGuard zone("CET-1CEST,M3.5.0/2,M10.5.0/3");
  const struct {
    ChargeDateTime local;
    std::optional<int64_t> utc;
    const char* cell;
  } cases[] = {
      // Winter: one hour ahead of UTC; summer: two.
      {{2026, 1, 15, 12, 0, 0}, 1768474800, "15/01/26 12:00:00"},
      {{2026, 7, 15, 12, 0, 0}, 1784109600, "15/07/26 12:00:00"},
      // The last minute before the change and the first after it.
      {{2026, 3, 29, 1, 59, 59}, 1774745999, "29/03/26 01:59:59"},
      {{2026, 3, 29, 3, 0, 0}, 1774746000, "29/03/26 03:00:00"},
      // Out of range: the event stays, without a time, the cell as received.
      {{2026, 13, 1, 10, 0, 0}, std::nullopt, "01/13/26 10:00:00"},
      {{2026, 4, 31, 10, 0, 0}, std::nullopt, "31/04/26 10:00:00"},
      {{2026, 4, 30, 24, 0, 0}, std::nullopt, "30/04/26 24:00:00"},
      {{2026, 4, 30, 10, 60, 0}, std::nullopt, "30/04/26 10:60:00"},
      {{2026, 0, 30, 10, 0, 0}, std::nullopt, "30/00/26 10:00:00"},
  };
  for (const auto& c : cases) {
    // Each case overwrites the date and time bytes of a copy of kFixed, with the year stored as
    // years since 2000.
    std::vector<uint8_t> p = kFixed;
    p[1] = static_cast<uint8_t>(c.local.year - 2000);
    p[2] = c.local.month;
    p[3] = c.local.day;
    p[4] = c.local.hour;
    p[5] = c.local.minute;
    p[6] = c.local.second;
    const RoomParse r = ParseRoomEvent(0xFE0B, 1, p.data(), p.size());
    ASSERT_TRUE(r.entry) << c.cell;
    // 01:59:59 and 03:00:00 on the change day are one second apart in UTC, 1774745999 and
    // 1774746000, because the hour between them does not exist locally. Month 13 or 0, April 31,
    // hour 24 or minute 60 give no time, yet the event is kept and the cell shows the bytes as
    // received, so month 13 appears as 01/13/26.
    EXPECT_EQ(r.entry->time, c.utc) << c.cell;
    EXPECT_EQ(RoomTimeText(*r.entry), c.cell);
  }
}

// Builds an alarm entry directly, setting only the fields the description reads.
CRoomEntry Alarm(uint8_t result, uint8_t attempt, uint8_t hour, uint8_t minute,
                 std::string actor = "") {
  CRoomEntry e;
  e.code = kRoomEventAlarm;
  e.alarmResult = result;
  e.attempt = attempt;
  e.alarmHour = hour;
  e.alarmMinute = minute;
  e.actor = std::move(actor);
  return e;
}

TEST(RoomEventTest, Descriptions) {
  CRoomEntry checkIn;
  checkIn.code = kRoomEventCheckIn;
  CRoomEntry checkOut;
  checkOut.code = kRoomEventCheckOut;
  CRoomEntry noOut;
  noOut.code = kRoomEventCheckInNoOut;
  CRoomEntry inOut;
  inOut.code = kRoomEventCheckInOut;
  const struct {
    CRoomEntry entry;
    const char* italian;
    const char* english;
  } cases[] = {
      {Alarm(0, 2, 0, 0), "Sveglia tentativo 2 risposta", "Wake-up call attempt 2 answered"},
      {Alarm(1, 1, 0, 0), "Sveglia tentativo 1 occupato", "Wake-up call attempt 1 busy"},
      {Alarm(2, 3, 0, 0), "Sveglia tentativo 3 nessuna risposta",
       "Wake-up call attempt 3 no answer"},
      {Alarm(3, 0, 7, 30, "Centralino"), "Sveglia 07:30 cancellata da Centralino",
       "Wake-up call 07:30 cancelled by Centralino"},
      {Alarm(4, 0, 6, 5, "Reception"), "Sveglia 06:05 impostata da Reception",
       "Wake-up call 06:05 set by Reception"},
      {Alarm(4, 0, 6, 5), "Sveglia 06:05 impostata da ", "Wake-up call 06:05 set by "},
      {Alarm(7, 0, 6, 5, "x"), "Sveglia 7", "Wake-up call 7"},
      {Alarm(255, 0, 0, 0), "Sveglia 255", "Wake-up call 255"},
      {checkIn, "check-in", "check-in"},
      {checkOut, "check-out", "check-out"},
      {noOut, "check-in senza check-out", "check-in without check-out"},
      {inOut, "check-in/out", "check-in/out"},
  };
  // Results 0 to 2 name the attempt; 3 and 4 give the alarm time with a two-digit hour and minute,
  // then the actor, so 6 and 5 become 06:05. A missing actor leaves the text ending after the
  // preposition, and any other result shows just its number, ignoring the actor.
  for (const auto& c : cases) {
    EXPECT_EQ(RoomDescription(c.entry, Language::Italian), c.italian);
    EXPECT_EQ(RoomDescription(c.entry, Language::English), c.english);
  }
}

class Extensions : public CExtInfo {
 public:
  // Three entries: 0x30 with a name, 0x31 with an empty one, which gives the room cell 102- below,
  // and 0x10.
  Extensions() {
    Publish({{true, 0x30, "Camera 101", "101"},
             {true, 0x31, "", "102"},
             {false, 0x10, "Centralino", "200"}});
  }
};

TEST(RoomEventTest, CredentialsParseBounded) {
  const struct {
    std::string value;
    RoomCredentials expected;
    std::optional<uint16_t> plan;
  } cases[] = {
      {std::string("user\0pw\0"
                   "12\0",
                   11),
       {"user", "pw", "12"},
       12},
      {std::string("user\0pw\0"
                   "12",
                   10),
       {"user", "pw", "12"},
       12},
      {std::string("user\0pw", 7), {"user", "pw", ""}, std::nullopt},
      {"", {"", "", ""}, std::nullopt},
      {std::string("u\0p\0"
                   "70000\0",
                   10),
       {"u", "p", "70000"},
       std::nullopt},
      {std::string("u\0p\0"
                   "1x\0extra",
                   12),
       {"u", "p", "1x"},
       std::nullopt},
  };
  // Values hold up to three NUL-separated texts, user, password and plan, with the last NUL
  // optional, and anything after the third text is ignored. RoomPlanCode gives a number only for
  // an all-digit plan that fits uint16_t: 12 gives 12, while 70000 and 1x give none. A missing
  // plan gives an empty text and no code.
  for (const auto& c : cases) {
    const auto parsed = ParseRoomCredentials(
        std::span(reinterpret_cast<const uint8_t*>(c.value.data()), c.value.size()));
    EXPECT_EQ(parsed, c.expected);
    EXPECT_EQ(RoomPlanCode(parsed), c.plan);
  }
}

TEST(RoomEventTest, ColumnsAndOnlyTheLatestCheckInShowsTheCredentials) {
  ZoneGuard zone("UTC0");
  // UTC0 makes the calendar times follow the local times as written, so the latest check-in is the
  // one with the latest local time.
  const Extensions extensions;
  const auto event = [](uint16_t code, uint16_t room, ChargeDateTime t) {
    CRoomEntry e;
    e.code = code;
    e.room = room;
    e.local = t;
    e.time = LocalToCalendarTime(t);
    return e;
  };
  // Room 0x30 has three check-ins. The one at index 2 is the latest by time, later than index 0
  // and the one pushed last, so only it gets the credentials. 0x31 is a known extension without
  // credentials, and 0x99 has credentials but no extension.
  std::vector<CRoomEntry> v = {
      event(kRoomEventCheckIn, 0x30, {2026, 12, 1, 10, 0, 0}),   // a past guest
      event(kRoomEventCheckOut, 0x30, {2026, 12, 5, 10, 0, 0}),  //
      event(kRoomEventCheckIn, 0x30, {2026, 12, 9, 10, 0, 0}),   // the guest now
      event(kRoomEventCheckIn, 0x31, {2026, 12, 9, 10, 0, 0}),   // no credentials
      event(kRoomEventCheckIn, 0x99, {2026, 12, 9, 10, 0, 0}),   // no extension
  };
  // The latest check-in wins by its time even when it arrives first.
  v.push_back(event(kRoomEventCheckIn, 0x30, {2026, 11, 1, 10, 0, 0}));
  const std::unordered_map<uint16_t, RoomCredentials> wifi = {{0x30, {"ospite", "segreto", "2"}},
                                                              {0x99, {"x", "y", "1"}}};
  // The plan namer receives the plan code, 2 for 0x30 and 1 for 0x99, and its text fills the last
  // column.
  ComputeRoomColumnTexts(
      v, extensions, wifi, [](uint16_t code) { return "Piano " + std::to_string(code); },
      Language::Italian);
  using Row = std::array<std::string, kRoomColumns>;
  EXPECT_EQ(v[0].columnTexts, (Row{"101-Camera 101", "check-in", "01/12/26 10:00:00", "", "", ""}));
  EXPECT_EQ(v[1].columnTexts,
            (Row{"101-Camera 101", "check-out", "05/12/26 10:00:00", "", "", ""}));
  EXPECT_EQ(v[2].columnTexts, (Row{"101-Camera 101", "check-in", "09/12/26 10:00:00", "ospite",
                                   "segreto", "Piano 2"}));
  // The room cell is the number, a dash and the name, so the empty name of 0x31 leaves 102-. The
  // unknown 0x99 gets an empty room cell while its credentials still show.
  EXPECT_EQ(v[3].columnTexts, (Row{"102-", "check-in", "09/12/26 10:00:00", "", "", ""}));
  EXPECT_EQ(v[4].columnTexts, (Row{"", "check-in", "09/12/26 10:00:00", "x", "y", "Piano 1"}));
  // The older check-in pushed last shows no credentials.
  EXPECT_EQ(v[5].columnTexts[kRoomColWifiUser], "");
}

}  // namespace
}  // namespace zy
