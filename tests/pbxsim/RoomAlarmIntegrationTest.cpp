// Wake-up alarms in the simulated PBX: writes and deletes of the two alarm
// parameters logged in the room's log with the logged-in number, wake-up
// calls by command and by the alarm clock, one-shot alarms gone after
// them, and the alarms of a scenario file.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

#include "link/LinkClient.h"
#include "pbxsim/Rooms.h"
#include "pbxsim/Scenario.h"
#include "phone/Session.h"
#include "support/SimLink.h"

namespace zy::test {
namespace {

using pbxsim::WakeOutcome;

// A room event as "code result attempt hh:mm actor".
std::string Show(const pbxsim::RoomEvent& e) {
  const auto& p = e.payload;
  std::string actor;
  if (p.size() > 12) {
    const auto* text = reinterpret_cast<const char*>(p.data() + 11);
    const std::string first(text);
    actor = std::string(text + first.size() + 1);
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04X %d %d %02d:%02d", e.code, p[7], p[8], p[9], p[10]);
  return std::string(buf) + (actor.empty() ? "" : " " + actor);
}

class RoomAlarmSimTest : public SimLinkTest {
 protected:
  void Start() {
    pbxsim::Scenario s;
    auto& op = s.AddExtension(0x0010, "200");
    op.password = "1";
    op.grants.operatorFlag = true;
    auto& office = s.AddExtension(0x0011, "201");
    office.name = "Ufficio";
    for (uint16_t i = 0; i < 2; ++i) {
      auto& r = s.AddExtension(static_cast<uint16_t>(0x30 + i), std::to_string(101 + i));
      r.flags = "10";
      s.AddRoom(r.id, pbxsim::RoomState::kOccupied);
    }
    StartWith(std::move(s), 300ms);
    // The PBX's alarm clock stands still: no alarm rings by itself here.
    sim->SetAlarmClock([] { return std::chrono::system_clock::time_point{}; });
    SessionFlags flags;
    LoginParams p;
    p.extension = "200";
    p.password = "1";
    ASSERT_TRUE(Login(link, p, flags).ok);
  }
  // The room log, shown, after a read that follows the sends.
  std::vector<std::string> Log() {
    (void)link.ReadParameter(0x30, 1);
    std::vector<std::string> out;
    for (const auto& e : sim->RoomEvents()) out.push_back(std::to_string(e.room) + " " + Show(e));
    return out;
  }
};

TEST_F(RoomAlarmSimTest, WritesAndDeletesAreLogged) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(link.WriteParameter(0x30, 270, std::string_view("71e\0", 4)));
  ASSERT_TRUE(link.WriteParameter(0x31, 271, std::string_view("800\0", 4)));
  ASSERT_TRUE(link.DeleteParameter(0x30, 270, true));
  ASSERT_TRUE(link.DeleteParameter(0x30, 271, true));  // none there: nothing logged
  // Not a room: stored, not logged.
  ASSERT_TRUE(link.WriteParameter(0x11, 270, std::string_view("700\0", 4)));
  const std::vector<std::string> expected = {"48 FE09 4 0 07:30 200", "49 FE09 4 0 08:00 200",
                                             "48 FE09 3 0 07:30 200"};
  EXPECT_EQ(Log(), expected);
  EXPECT_EQ(sim->RecordText(0x11, 270), "700");
}

TEST_F(RoomAlarmSimTest, WakeUpCalls) {
  ASSERT_NO_FATAL_FAILURE(Start());
  sim->SetRecord(0x30, 270, "700");
  sim->SetRecord(0x30, 271, "71e");
  sim->SetRecord(0x31, 271, "1e3c");  // no valid time: never rings
  const struct {
    uint16_t room;
    WakeOutcome outcome;
    bool rang;
    const char* event;
  } cases[] = {
      {0x30, WakeOutcome::kBusy, true, "48 FE09 1 1 07:00"},
      {0x30, WakeOutcome::kNoAnswer, true, "48 FE09 2 2 07:00"},
      {0x30, WakeOutcome::kAnswer, true, "48 FE09 0 3 07:00"},    // one-shot gone
      {0x30, WakeOutcome::kNoAnswer, true, "48 FE09 2 1 07:30"},  // now the daily one
      {0x30, WakeOutcome::kAnswer, true, "48 FE09 0 2 07:30"},
      {0x30, WakeOutcome::kAnswer, true, "48 FE09 0 1 07:30"},  // the daily one stays
      {0x31, WakeOutcome::kAnswer, false, ""},
      {0x11, WakeOutcome::kAnswer, false, ""},
  };
  size_t logged = 0;
  for (const auto& c : cases) {
    EXPECT_EQ(sim->WakeRoom(c.room, c.outcome), c.rang) << c.event;
    const auto events = sim->RoomEvents();
    ASSERT_EQ(events.size(), logged + (c.rang ? 1 : 0)) << c.event;
    if (c.rang) EXPECT_EQ(std::to_string(events.back().room) + " " + Show(events.back()), c.event);
    logged = events.size();
  }
  EXPECT_EQ(sim->Record(0x30, 270), std::nullopt);
  EXPECT_EQ(sim->RecordText(0x30, 271), "71e");
  // Three unanswered attempts end a one-shot alarm too.
  sim->SetRecord(0x31, 270, "600");
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(sim->WakeRoom(0x31, WakeOutcome::kBusy));
  EXPECT_EQ(sim->Record(0x31, 270), std::nullopt);
}

TEST_F(RoomAlarmSimTest, TheClockRingsAtTheMinute) {
  ASSERT_NO_FATAL_FAILURE(Start());
  std::tm tm{};
  tm.tm_year = 2026 - 1900;
  tm.tm_mon = 11;
  tm.tm_mday = 14;
  tm.tm_hour = 6;
  tm.tm_min = 59;
  tm.tm_sec = 58;
  tm.tm_isdst = -1;
  std::atomic<std::time_t> now{std::mktime(&tm)};
  sim->SetAlarmClock([&now] { return std::chrono::system_clock::from_time_t(now.load()); });
  sim->SetRecord(0x30, 270, "700");
  sim->SetRecord(0x31, 271, "700");
  sim->RunAlarmClock();
  EXPECT_TRUE(sim->RoomEvents().empty());
  now += 2;  // 07:00:00
  sim->RunAlarmClock();
  sim->RunAlarmClock();  // once per minute
  const auto events = sim->RoomEvents();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(Show(events[0]), "FE09 0 1 07:00");
  EXPECT_EQ(Show(events[1]), "FE09 0 1 07:00");
  EXPECT_EQ(sim->Record(0x30, 270), std::nullopt);
  EXPECT_EQ(sim->RecordText(0x31, 271), "700");
  sim->SetAlarmClock(nullptr);
}

TEST(RoomAlarmScenarioTest, AlarmsOfAScenarioFile) {
  const std::string good = R"({"extensions": [{"id": 48, "number": "101", "room": true}],
      "rooms": [{"number": "101", "alarm": "07:05", "dailyAlarm": "23:59"}]})";
  const pbxsim::Scenario s = pbxsim::Scenario::FromJson(good);
  const auto memory = s.BuildDataMemory();
  EXPECT_EQ(memory.at({48, 270}), (std::vector<uint8_t>{'7', '0', '5', 0}));
  EXPECT_EQ(memory.at({48, 271}), (std::vector<uint8_t>{'1', '7', '3', 'b', 0}));
  for (const char* bad : {"24:00", "7", "07:60", "07:00x", "-1:00"}) {
    const std::string text = std::string(R"({"extensions": [{"id": 48, "number": "101"}],
        "rooms": [{"number": "101", "alarm": ")") +
                             bad + "\"}]}";
    EXPECT_THROW(pbxsim::Scenario::FromJson(text), pbxsim::ScenarioError) << bad;
  }
}

}  // namespace
}  // namespace zy::test
