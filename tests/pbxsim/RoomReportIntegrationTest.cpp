// The simulator's `show ROOM` lines and the arguments of `unanswered`.
#include <gtest/gtest.h>

#include "pbxsim/Charges.h"
#include "pbxsim/RoomReport.h"
#include "pbxsim/Rooms.h"
#include "pbxsim/Simulator.h"

namespace {

// Room 101 gets an alarm, a group, credentials and a charge. Room 102 is free and has no records,
// so every optional line shows "-".
TEST(RoomReportTest, ShowsWhatThePbxHoldsForARoom) {
  pbxsim::Scenario s;
  auto& op = s.AddExtension(0x0010, "200");
  op.password = "1";
  auto& r = s.AddExtension(0x31, "101");
  r.flags = "80000030";
  s.AddRoom(0x31, pbxsim::RoomState::kOccupied);
  s.SetRecord(0x31, 270, "71e");
  s.SetRecord(0x31, 275, "5");
  s.SetRoomCredentials(0x31, "101", "a-b", "91");
  const pbxsim::ChargeTime t{2026, 12, 14, 10, 0, 0};
  const pbxsim::ChargeRecord charge = pbxsim::AssignedCharge(0x31, t, "101", 91, 2500, 1, 1);
  s.AddCharge(charge);
  auto& free = s.AddExtension(0x32, "102");
  free.flags = "10";
  s.AddRoom(0x32, pbxsim::RoomState::kFree);
  pbxsim::Simulator sim(std::move(s));

  // The expected charge line carries the charge payload as lower-case two-digit hex. b holds the
  // two digits plus the NUL that snprintf writes.
  std::string hex;
  char b[3];
  for (uint8_t x : charge.payload) {
    std::snprintf(b, sizeof b, "%02x", x);
    hex += b;
  }
  const struct {
    std::string number;
    std::optional<std::string> lines;
  } cases[] = {
      {"101",
       "room 101 31 occupied\n270 71e\n271 -\n273 80000030\n275 5\n1073 101|a-b|91\n"
       "charge FE34 " +
           hex + "\n"},
      {"102", "room 102 32 free\n270 -\n271 -\n273 10\n275 -\n1073 -\n"},
      {"200", std::nullopt},  // not a room
      {"999", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(pbxsim::ShowRoom(sim, c.number), c.lines) << c.number;
}

TEST(RoomReportTest, UnansweredArguments) {
  const struct {
    std::string args;
    bool ok;
    uint16_t number;
    bool on;
  } cases[] = {
      {"273 on", true, 273, true},   {"0xFE19 off", true, 0xFE19, false},
      {"273", false, 0, false},      {"273 maybe", false, 0, false},
      {"70000 on", false, 0, false}, {"x on", false, 0, false},
      {"", false, 0, false},
  };
  for (const auto& c : cases) {
    uint16_t n = 0;
    bool on = false;
    EXPECT_EQ(pbxsim::ParseUnansweredCommand(c.args, n, on), c.ok) << c.args;
    // The outputs are compared only when parsing succeeds.
    if (c.ok) {
      EXPECT_EQ(n, c.number) << c.args;
      EXPECT_EQ(on, c.on) << c.args;
    }
  }
}

}  // namespace
