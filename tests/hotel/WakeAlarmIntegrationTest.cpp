// The alarm opening and OK against the simulated PBX: stored alarms read in
// any order, an unanswered read that stops the opening, and the sends of OK
// as the PBX keeps them (written with their NUL, deleted even when the
// phone's cache has lost them since the opening).
#include <gtest/gtest.h>

#include "hotel/WakeAlarm.h"
#include "pbxsim/Rooms.h"
#include "phone/Session.h"
#include "support/SimLink.h"

namespace zy::test {
namespace {

class WakeAlarmLinkTest : public SimLinkTest {
 protected:
  void Start() {
    pbxsim::Scenario s;
    auto& op = s.AddExtension(0x0010, "200");
    op.password = "1";
    op.grants.operatorFlag = true;
    op.grants.edition = pbxsim::edition::kHotel;
    for (uint16_t i = 0; i < 3; ++i) {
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
};

TEST_F(WakeAlarmLinkTest, OpeningsOfStoredAlarms) {
  ASSERT_NO_FATAL_FAILURE(Start());
  sim->SetRecord(0x30, 270, "700");   // 07:00
  sim->SetRecord(0x31, 271, "1e3c");  // 30:60, no time
  sim->SetRecord(0x32, 270, "71e");
  sim->SetRecord(0x32, 271, "800");
  const struct {
    const char* what;
    std::vector<uint16_t> owners;
    AlarmSlot oneShot;
    AlarmSlot daily;
  } cases[] = {
      {"07:00 then none", {0x30, 0x31}, {true, kNoAlarmTime}, {true, kNoAlarmTime}},
      {"none then 07:00", {0x31, 0x30}, {true, kNoAlarmTime}, {true, kNoAlarmTime}},
      {"07:00 alone", {0x30}, {true, 0x0700}, {}},
      {"1e3c alone", {0x31}, {}, {true, kNoAlarmTime}},
      {"both kinds", {0x32}, {true, 0x071e}, {true, 0x0800}},
      {"absent", {0x33}, {}, {}},
  };
  for (const auto& c : cases) {
    const AlarmOpening o = OpenAlarms(link, c.owners);
    ASSERT_TRUE(o.ok) << c.what;
    EXPECT_EQ(o.owners, c.owners) << c.what;
    EXPECT_EQ(o.alarms[kAlarmOneShot], c.oneShot) << c.what;
    EXPECT_EQ(o.alarms[kAlarmDaily], c.daily) << c.what;
  }
}

TEST_F(WakeAlarmLinkTest, UnansweredReadStopsTheOpening) {
  ASSERT_NO_FATAL_FAILURE(Start());
  sim->SetRecord(0x30, 270, "700");
  sim->SetRecord(0x31, 271, "800");
  for (uint16_t param : {kParamOneShotAlarm, kParamDailyAlarm}) {
    sim->SetReadFault(param, pbxsim::Simulator::ReadFault::kSilent);
    const AlarmOpening o = OpenAlarms(link, std::vector<uint16_t>{0x30, 0x31});
    EXPECT_FALSE(o.ok) << param;
    EXPECT_EQ(o.unanswered, 0x30) << param;
    sim->SetReadFault(param, pbxsim::Simulator::ReadFault::kAnswer);
  }
  // Nothing of the PBX's alarms went.
  EXPECT_EQ(sim->RecordText(0x30, 270), "700");
  EXPECT_EQ(sim->RecordText(0x31, 271), "800");
  EXPECT_EQ(CountReceived(0xFE13), 0u);
}

TEST_F(WakeAlarmLinkTest, OkWritesAndDeletesWhatTheOpeningFound) {
  ASSERT_NO_FATAL_FAILURE(Start());
  sim->SetRecord(0x30, 270, "700");
  sim->SetRecord(0x31, 271, "800");
  const std::vector<uint16_t> owners = {0x30, 0x31};
  const AlarmOpening o = OpenAlarms(link, owners);
  ASSERT_TRUE(o.ok);
  // The cache loses what the opening saw (a reconnection empties it).
  link.ClearCache();
  const std::array<AlarmSlot, 2> alarms = {AlarmSlot{true, ParseAlarmBox("730")}, AlarmSlot{}};
  ASSERT_FALSE(AlarmRefusal(alarms));
  const auto r = ApplyAlarms(link, PlanAlarmSends(o, alarms));
  EXPECT_TRUE(r.ok);
  // A read after the sends is answered after them.
  ASSERT_TRUE(OpenAlarms(link, owners).ok);
  for (uint16_t owner : owners) {
    EXPECT_EQ(sim->Record(owner, 270), (std::vector<uint8_t>{'7', '1', 'e', 0})) << owner;
    EXPECT_EQ(sim->Record(owner, 271), std::nullopt) << owner;
  }
}

TEST_F(WakeAlarmLinkTest, SendsOnADeadLinkAreReported) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const AlarmOpening o = OpenAlarms(link, std::vector<uint16_t>{0x30});
  ASSERT_TRUE(o.ok);
  link.Close();
  const auto r = ApplyAlarms(link, PlanAlarmSends(o, {AlarmSlot{true, 0x0700}, AlarmSlot{}}));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.sent, 0u);
}

}  // namespace
}  // namespace zy::test
