// zyphone-cli rooms and room: the rooms' logs from the simulator as export
// lines (with the charge records a clearing query brings), check-out and
// room ready, and a PBX that does not answer.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "pbxsim/Simulator.h"
#include "support/ShellRun.h"

namespace {

using CliRun = zy::test::ShellRun;

// Two occupied rooms (101, 102) each carry one logged event. Room 101 also has credentials and a
// charge. The operator (200) and the staff extension (201) show that a non-room is refused.
class CliRoomsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "zy-cli-rooms-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    pbxsim::Scenario s;
    auto& op = s.AddExtension(0x0010, "200");
    op.password = "1";
    op.name = "Reception";
    op.grants.operatorFlag = true;
    auto& staff = s.AddExtension(0x0011, "201");
    staff.name = "Bar";
    for (uint16_t i = 0; i < 2; ++i) {
      auto& r = s.AddExtension(static_cast<uint16_t>(0x30 + i), std::to_string(101 + i));
      r.name = "Camera " + std::to_string(101 + i);
      r.flags = "10";
      s.AddRoom(r.id, pbxsim::RoomState::kOccupied);
    }
    // One time serves both events and the charge. It appears in every expected line as 14/12/26
    // 10:00:00.
    const pbxsim::ChargeTime t{2026, 12, 14, 10, 0, 0};
    s.AddRoomEvent(pbxsim::MakeRoomEvent(0x30, pbxsim::code::kRoomCheckIn, t));
    pbxsim::RoomAlarm alarm;
    alarm.result = 4;
    alarm.hour = 6;
    alarm.minute = 5;
    alarm.actor = "Reception";
    s.AddRoomEvent(pbxsim::MakeRoomEvent(0x31, pbxsim::code::kRoomAlarm, t, "", alarm));
    // These credentials fill the fourth and fifth fields of room 101's export line in kLines.
    s.SetRoomCredentials(0x30, "ospite", "segreto", "2");
    // The amount 450 is printed as 4,50 on the charge line that a clearing query brings back.
    s.AddCharge(pbxsim::ChargeOrCredit(0x30, t, false, "101", 450, 3));
    sim = std::make_unique<pbxsim::Simulator>(std::move(s));
    ASSERT_TRUE(sim->Start(0));
  }
  void TearDown() override {
    sim->Stop();
    std::filesystem::remove_all(dir);
  }
  // The 300 ms timeout keeps the unanswered check-out in ASilentPbxChecksNothingOut short.
  CliRun Run(const std::string& args) const {
    const std::string command =
        "XDG_CONFIG_HOME=" + (dir / "config").string() +
        " XDG_CONFIG_DIRS=" + (dir / "etc").string() +
        " " ZY_BINARY_DIR "/tools/cli/zyphone-cli --host 127.0.0.1 --port " +
        std::to_string(sim->Port()) + " --timeout-ms 300 --extension 200 --password 1 " + args +
        " 2>/dev/null </dev/null";
    return zy::test::RunShell(command);
  }
  std::filesystem::path dir;
  std::unique_ptr<pbxsim::Simulator> sim;
};

// The lines come in room order, 101 then 102, even though the first case asks for "102 101".
const char* const kLines =
    "101-Camera 101;check-in;14/12/26 10:00:00;ospite;segreto;\n"
    "102-Camera 102;Sveglia 06:05 impostata da Reception;14/12/26 10:00:00;;;\n";

// The cases share one simulator and run in order. Clearing empties room 101's log, so the next
// "rooms 101" prints nothing. Both rooms are then checked out and 102 is made ready.
TEST_F(CliRoomsTest, LogsReadClearedCheckedOutAndReady) {
  const struct {
    std::string args;
    int status;
    std::string out;
  } cases[] = {
      {"rooms 102 101", 0, kLines},
      {"rooms 201", 1, ""},  // not a room
      {"rooms 999", 1, ""},
      {"rooms", 2, ""},
      {"room leave 101", 2, ""},
      // Clearing: the room's charge record comes along and is printed.
      {"rooms --clear 101", 0,
       std::string(kLines).substr(0, std::string(kLines).find('\n') + 1) +
           "charge 101-Camera 101;;;101;;3;14/12/26 10:00:00;;;;4,50\n"},
      {"rooms 101", 0, ""},
      {"room checkout 101 102", 0, "checkout 101\ncheckout 102\n"},
      {"room ready 102", 0, "ready 102\n"},
  };
  for (const auto& c : cases) {
    const CliRun r = Run(c.args);
    EXPECT_EQ(r.status, c.status) << c.args;
    EXPECT_EQ(r.out, c.out) << c.args;
  }
  // Room 101 was only checked out. Room 102 was also made ready, and check-out also removed 101's
  // credentials record.
  EXPECT_EQ(sim->RoomStateOf(0x30), pbxsim::RoomState::kVacated);
  EXPECT_EQ(sim->RoomStateOf(0x31), pbxsim::RoomState::kFree);
  EXPECT_FALSE(sim->Record(0x30, pbxsim::kRoomCredentialsParam).has_value());
}

TEST_F(CliRoomsTest, ASilentPbxChecksNothingOut) {
  // The login and the extension list are answered; the check-out is not.
  sim->SetUnanswered(0xFE18, true);
  const CliRun r = Run("room checkout 101");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  // A failed check-out leaves the room occupied and its credentials in place.
  EXPECT_EQ(sim->RoomStateOf(0x30), pbxsim::RoomState::kOccupied);
  EXPECT_TRUE(sim->Record(0x30, pbxsim::kRoomCredentialsParam).has_value());
  size_t deletes = 0;
  // Counts the frames the simulator received with code 0xFE13, which must stay at zero.
  for (const auto& f : sim->Received()) deletes += f.code == 0xFE13;
  EXPECT_EQ(deletes, 0u);
}

}  // namespace
