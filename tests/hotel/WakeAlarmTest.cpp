// The alarm core: time-box texts, stored values, what the dialog opens with
// for several extensions in any order, the refusal and the sends of OK.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "hotel/WakeAlarm.h"

namespace zy {
namespace {

// T packs the hour into the high byte and the minute into the low byte. For example, T(7, 30) is
// 7*256+30 = 1822, or 0x071e, which is the same value StoredValues expects from the text "71e".
constexpr uint16_t T(int h, int m) { return static_cast<uint16_t>(h << 8 | m); }

// Each row is parsed and then shown again, so one row checks both ParseAlarmBox and AlarmBoxText.
// The rows pin down clamping: minutes above 59 become 59 ("99" gives 00.59) and hours above 23
// become 23 ("30.75" gives 23.59). They also show that blank text stays kNoAlarmTime while a lone
// letter gives midnight.
TEST(WakeAlarmTest, TimeBoxTexts) {
  const struct {
    const char* text;
    uint16_t time;
    const char* shown;
  } cases[] = {
      {"7.30", T(7, 30), "07.30"},
      {"7:30", T(7, 30), "07.30"},
      {"730", T(7, 30), "07.30"},
      {"0730", T(7, 30), "07.30"},
      {"25", T(0, 25), "00.25"},
      {"99", T(0, 59), "00.59"},
      {"30.75", T(23, 59), "23.59"},
      {"6", T(0, 6), "00.06"},
      {"", kNoAlarmTime, "    "},
      {"8.3", T(8, 3), "08.03"},
      {"2400", T(23, 0), "23.00"},
      {"2359", T(23, 59), "23.59"},
      {"0000", T(0, 0), "00.00"},
      {"9999999999", T(23, 59), "23.59"},
      {"4294967296", T(23, 59), "23.59"},  // 2^32: would wrap to 00.00 in 32 bits
      {"0000000730", T(7, 30), "07.30"},
      {"07300000000", T(23, 0), "23.00"},  // only the first ten characters count
      {"99999999999999999999.5", T(23, 59), "23.59"},
      {"99999999.5", T(23, 5), "23.05"},
      {"999999999.5", T(23, 0), "23.00"},
      {".30", T(0, 30), "00.30"},
      {"7.", T(7, 0), "07.00"},
      {"7 30", T(7, 30), "07.30"},
      {"7.3x0", T(7, 3), "07.03"},
      // What a box without a time shows stays no time (never midnight).
      {"    ", kNoAlarmTime, "    "},
      {" ", kNoAlarmTime, "    "},
      {"h", T(0, 0), "00.00"},
      {"11.00", T(11, 0), "11.00"},
  };
  for (const auto& c : cases) {
    const uint16_t t = ParseAlarmBox(c.text);
    // The input is quoted in the failure message so that empty and blank rows can be told apart.
    EXPECT_EQ(t, c.time) << '"' << c.text << '"';
    EXPECT_EQ(AlarmBoxText(t), c.shown) << '"' << c.text << '"';
  }
  // The offered times read as themselves.
  for (std::string_view choice : kAlarmChoices) {
    // Each offered choice must come back unchanged after a parse and a show, so kAlarmChoices has
    // to hold texts already in the shown "hh.mm" form.
    EXPECT_EQ(AlarmBoxText(ParseAlarmBox(choice)), choice);
  }
}

// Stored values are hexadecimal text of the packed time: "71e" is 0x071e, hour 7 minute 30. Either
// letter case and one trailing NUL are accepted. Anything that decodes to hour 24 or more, minute
// 60 or more, or a value above 16 bits gives kNoAlarmTime, as do blanks, separators and empty
// text.
TEST(WakeAlarmTest, StoredValues) {
  const struct {
    std::string stored;
    uint16_t time;
  } cases[] = {
      {"71e", T(7, 30)},
      {"71E", T(7, 30)},
      {std::string("71e\0", 4), T(7, 30)},
      {"0", T(0, 0)},
      {"173b", T(23, 59)},
      {"1e3c", kNoAlarmTime},  // 30:60
      {"183b", kNoAlarmTime},  // hour 24
      {"73c", kNoAlarmTime},   // minute 60
      {"ffff", kNoAlarmTime},
      {"1071e", kNoAlarmTime},  // above 16 bits, not its low half
      {"ffffffffff", kNoAlarmTime},
      {"", kNoAlarmTime},
      {"7:30", kNoAlarmTime},
      {" 71e", kNoAlarmTime},
  };
  for (const auto& c : cases) EXPECT_EQ(AlarmTimeFromParameter(c.stored), c.time) << c.stored;
  // Writing goes the other way, using lower-case hex without leading zeros: T(0, 5) is "5" and
  // T(23, 59) is 0x173b, so "173b".
  EXPECT_EQ(AlarmParamText(T(7, 30)), "71e");
  EXPECT_EQ(AlarmParamText(T(0, 5)), "5");
  EXPECT_EQ(AlarmParamText(T(23, 59)), "173b");
}

// Extension alarms as "one-shot/daily": "-" absent, "?" present without a
// valid time, else hh.mm.
StoredAlarm S(const char* text) {
  // "-" yields a default StoredAlarm, which the cases treat as no alarm, while "?" marks an alarm
  // that is present but holds kNoAlarmTime.
  if (std::string(text) == "-") return {};
  if (std::string(text) == "?") return {true, kNoAlarmTime};
  return {true, ParseAlarmBox(text)};
}

// MergeAlarms takes each room's one-shot and daily alarm and folds them into one slot per kind. A
// slot is expected to be ticked with its time only when every room holds the same time. It is
// ticked without a time when rooms differ, when only some rooms hold it, or when one holds no
// valid time.
TEST(WakeAlarmTest, OpeningDoesNotDependOnOrder) {
  const struct {
    const char* what;
    std::vector<std::array<const char*, 2>> rooms;
    AlarmSlot oneShot;
    AlarmSlot daily;
  } cases[] = {
      {"one room, daily 08:00", {{"-", "08.00"}}, {false, kNoAlarmTime}, {true, T(8, 0)}},
      {"none", {{"-", "-"}, {"-", "-"}}, {}, {}},
      {"06:30 and 07:00", {{"06.30", "-"}, {"07.00", "-"}}, {true, kNoAlarmTime}, {}},
      {"07:00 with one without", {{"07.00", "-"}, {"-", "-"}}, {true, kNoAlarmTime}, {}},
      {"both at 07:00", {{"07.00", "07.00"}, {"07.00", "07.00"}}, {true, T(7, 0)}, {true, T(7, 0)}},
      {"stored no time", {{"?", "09.30"}}, {true, kNoAlarmTime}, {true, T(9, 30)}},
      {"no time and 07:00", {{"?", "-"}, {"07.00", "-"}}, {true, kNoAlarmTime}, {}},
      {"three, two alike",
       {{"07.00", "-"}, {"07.00", "-"}, {"07.30", "-"}},
       {true, kNoAlarmTime},
       {}},
  };
  for (const auto& c : cases) {
    std::vector<std::array<StoredAlarm, 2>> stored;
    for (const auto& r : c.rooms) stored.push_back({S(r[0]), S(r[1])});
    // Every order of the rooms opens alike.
    std::vector<std::size_t> order(stored.size());
    // The order must start sorted so that next_permutation walks through all n! orders before
    // returning false; three rooms give six runs.
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    do {
      std::vector<std::array<StoredAlarm, 2>> shuffled;
      for (std::size_t i : order) shuffled.push_back(stored[i]);
      // Each permutation rebuilds the room list in that order, so a result that depended on which
      // room comes first would fail for some order.
      const auto alarms = MergeAlarms(shuffled);
      EXPECT_EQ(alarms[kAlarmOneShot], c.oneShot) << c.what;
      EXPECT_EQ(alarms[kAlarmDaily], c.daily) << c.what;
    } while (std::next_permutation(order.begin(), order.end()));
  }
}

// AlarmRefusal returns the index of a ticked slot that has no time, and nullopt when every ticked
// slot has one.
TEST(WakeAlarmTest, RefusalAndSends) {
  const std::array<AlarmSlot, 2> emptyOneShot = {AlarmSlot{true, kNoAlarmTime}, AlarmSlot{}};
  EXPECT_EQ(AlarmRefusal(emptyOneShot), kAlarmOneShot);
  const std::array<AlarmSlot, 2> emptyDaily = {AlarmSlot{true, T(7, 0)},
                                               AlarmSlot{true, kNoAlarmTime}};
  EXPECT_EQ(AlarmRefusal(emptyDaily), kAlarmDaily);
  // A box without a time that is not ticked does not matter.
  EXPECT_EQ(AlarmRefusal({AlarmSlot{false, kNoAlarmTime}, AlarmSlot{true, T(6, 30)}}),
            std::nullopt);

  AlarmOpening opening;
  opening.ok = true;
  // There are two owners: 0x30 was stored with a one-shot alarm at 07:00, and 0x31 with a daily
  // alarm that has no valid time.
  opening.owners = {0x30, 0x31};
  opening.stored = {{StoredAlarm{true, T(7, 0)}, StoredAlarm{}},
                    {StoredAlarm{}, StoredAlarm{true, kNoAlarmTime}}};
  const auto sends =
      PlanAlarmSends(opening, {AlarmSlot{true, T(7, 30)}, AlarmSlot{false, kNoAlarmTime}});
  const std::vector<AlarmSend> expected = {
      {0x30, 270, true, std::string("71e\0", 4), false},
      {0x30, 271, false, "", false},
      {0x31, 270, true, std::string("71e\0", 4), false},
      {0x31, 271, false, "", true},  // found at the opening: deleted even if uncached
  };
  EXPECT_EQ(sends, expected);
  // With both slots unticked, no send writes, and deleteAlways follows what each owner had stored:
  // the first send (0x30's one-shot) and the fourth (0x31's daily).
  const auto both = PlanAlarmSends(opening, {AlarmSlot{}, AlarmSlot{}});
  ASSERT_EQ(both.size(), 4u);
  EXPECT_TRUE(both[0].deleteAlways);
  EXPECT_FALSE(both[1].deleteAlways);
  EXPECT_FALSE(both[2].deleteAlways);
  EXPECT_TRUE(both[3].deleteAlways);
  EXPECT_TRUE(std::none_of(both.begin(), both.end(), [](const AlarmSend& s) { return s.write; }));
}

}  // namespace
}  // namespace zy
