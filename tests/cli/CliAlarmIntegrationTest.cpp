// zyphone-cli alarm and alarm-parse: the alarms of rooms and extensions as
// the dialog opens them, set and cancelled through the simulator (its
// memory and its room log checked), the refusal, an unanswered read and a
// station the menu does not serve.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "pbxsim/Rooms.h"
#include "pbxsim/Simulator.h"
#include "support/ShellRun.h"

namespace {

using CliRun = zy::test::ShellRun;

// This is the title that both-room cases print first, with the rooms in the order given on the
// command line. The double space after "per" is part of the expected output.
const char* const kTitle2 = "TITLE|Impostazione sveglia per  101-Camera 101 102-Camera 102\n";
// This is the only line printed when a read from the PBX goes unanswered, as the unanswered-read
// test expects.
const char* const kErr311 =
    "ERR|Errore di comunicazione con il sistema. Non è possibile acquisire i dati richiesti.\n";

class CliAlarmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in place, which needs the writable buffer that data() gives
    // since C++17.
    std::string pattern = (std::filesystem::temp_directory_path() / "zy-cli-alarm-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    pbxsim::Scenario s;
    // Extension 200 is the operator that Run logs in as by default. Extension 201 has no operator
    // flag and serves the refusal test.
    auto& op = s.AddExtension(0x0010, "200");
    op.password = "1";
    op.name = "Reception";
    op.grants.operatorFlag = true;
    auto& staff = s.AddExtension(0x0011, "201");
    staff.name = "Bar";
    staff.password = "2";
    // This adds two occupied rooms: id 0x30 is 101 and id 0x31 is 102.
    for (uint16_t i = 0; i < 2; ++i) {
      auto& r = s.AddExtension(static_cast<uint16_t>(0x30 + i), std::to_string(101 + i));
      r.name = "Camera " + std::to_string(101 + i);
      r.flags = "10";
      s.AddRoom(r.id, pbxsim::RoomState::kOccupied);
    }
    // The alarm-parse table shows how a record text reads: the hour and the minute as two hex
    // bytes. For example, 07.30 gives 71e, which is 7 and then 0x1e = 30. By that reading "1e3c"
    // is hour 30 and minute 60, which is no valid time.
    s.SetRecord(0x30, 270, "700");   // 101: one-shot 07:00
    s.SetRecord(0x31, 271, "1e3c");  // 102: a daily alarm with no valid time
    sim = std::make_unique<pbxsim::Simulator>(std::move(s));
    ASSERT_TRUE(sim->Start(0));
    // The PBX's alarm clock stands still: no alarm rings by itself here.
    sim->SetAlarmClock([] { return std::chrono::system_clock::time_point{}; });
  }
  void TearDown() override {
    sim->Stop();
    std::filesystem::remove_all(dir);
  }
  // The XDG variables point into the temp directory, so no real user settings are read. stdin
  // comes from /dev/null and stderr is discarded, which means out holds standard output only.
  CliRun Run(const std::string& args, const std::string& who = "--extension 200 --password 1") {
    const std::string command = "XDG_CONFIG_HOME=" + (dir / "config").string() +
                                " XDG_CONFIG_DIRS=" + (dir / "etc").string() +
                                " " ZY_BINARY_DIR
                                "/tools/cli/zyphone-cli --host 127.0.0.1 --port " +
                                std::to_string(sim->Port()) + " --timeout-ms 300 " + who + " " +
                                args + " 2>/dev/null </dev/null";
    return zy::test::RunShell(command);
  }
  std::filesystem::path dir;
  std::unique_ptr<pbxsim::Simulator> sim;
};

TEST_F(CliAlarmTest, ShowSetAndCancel) {
  // All cases run in order against the same simulator, so each case starts from the records the
  // previous one left behind. An empty optional means the record must be absent.
  const struct {
    std::string args;
    int status;
    std::string out;
    std::optional<std::string> once101, daily101, once102, daily102;
  } cases[] = {
      // The two rooms in either order: both alarms ticked, no time.
      {"alarm 101 102", 0, std::string(kTitle2) + "ONCE|1|\nDAILY|1|\n", "700", {}, {}, "1e3c"},
      {"alarm 102 101",
       0,
       "TITLE|Impostazione sveglia per  102-Camera 102 101-Camera 101\nONCE|1|\nDAILY|1|\n",
       "700",
       {},
       {},
       "1e3c"},
      {"alarm 101",
       0,
       "TITLE|Impostazione sveglia per  101-Camera 101\nONCE|1|07.00\nDAILY|0|\n",
       "700",
       {},
       {},
       "1e3c"},
      // OK refused: the daily box is ticked without a time; nothing sent.
      {"alarm 101 102 --once 730",
       1,
       std::string(kTitle2) + "ONCE|1|\nDAILY|1|\n" + kTitle2 +
           "ONCE|1|07.30\nDAILY|1|\nERR|Manca l'ora di una sveglia attivata.\n",
       "700",
       {},
       {},
       "1e3c"},
      {"alarm 101 102 --once 730 --daily off",
       0,
       std::string(kTitle2) + "ONCE|1|\nDAILY|1|\n" + kTitle2 + "ONCE|1|07.30\nDAILY|0|\n",
       "71e",
       {},
       "71e",
       {}},
      {"alarm 102 --daily 6:5",
       0,
       "TITLE|Impostazione sveglia per  102-Camera 102\nONCE|1|07.30\nDAILY|0|\n"
       "TITLE|Impostazione sveglia per  102-Camera 102\nONCE|1|07.30\nDAILY|1|06.05\n",
       "71e",
       {},
       "71e",
       "605"},
      {"alarm 101 --once ''",
       1,
       "TITLE|Impostazione sveglia per  101-Camera 101\nONCE|1|07.30\nDAILY|0|\n"
       "TITLE|Impostazione sveglia per  101-Camera 101\nONCE|1|    \nDAILY|0|\n"
       "ERR|Manca l'ora di una sveglia attivata.\n",
       "71e",
       {},
       "71e",
       "605"},
      {"alarm 101 102 --once off --daily off",
       0,
       std::string(kTitle2) + "ONCE|1|07.30\nDAILY|1|\n" + kTitle2 + "ONCE|0|07.30\nDAILY|0|\n",
       {},
       {},
       {},
       {}},
      {"alarm 999", 1, "", {}, {}, {}, {}},
      {"alarm 101 201", 1, "", {}, {}, {}, {}},  // a room and an office: no menu
      {"alarm", 2, "", {}, {}, {}, {}},
      {"alarm 101 --once", 2, "", {}, {}, {}, {}},
  };
  for (const auto& c : cases) {
    const CliRun r = Run(c.args);
    EXPECT_EQ(r.status, c.status) << c.args;
    EXPECT_EQ(r.out, c.out) << c.args;
    // Records 270 and 271 are checked for both room ids after every case, including the refused
    // ones, so a refusal is shown to have sent nothing.
    EXPECT_EQ(sim->RecordText(0x30, 270), c.once101) << c.args;
    EXPECT_EQ(sim->RecordText(0x30, 271), c.daily101) << c.args;
    EXPECT_EQ(sim->RecordText(0x31, 270), c.once102) << c.args;
    EXPECT_EQ(sim->RecordText(0x31, 271), c.daily102) << c.args;
  }
  // The PBX logged who set and cancelled them.
  std::vector<std::string> log;
  for (const auto& e : sim->RoomEvents()) {
    const auto& p = e.payload;
    // The actor is read as a NUL-terminated string starting at byte 12 of the payload. Byte 7 is 4
    // when an alarm is set and 3 when it is cancelled, and bytes 9 and 10 are the hour and minute.
    // So "48 4 7:30 200" means room 0x30, set to 7:30, by extension 200.
    const std::string actor(reinterpret_cast<const char*>(p.data()) + 12);
    log.push_back(std::to_string(e.room) + " " + std::to_string(p[7]) + " " + std::to_string(p[9]) +
                  ":" + std::to_string(p[10]) + " " + actor);
  }
  const std::vector<std::string> expected = {
      // --once 730 --daily off: 101 had no daily alarm, so nothing of it
      // is sent; 102's daily alarm without a time goes.
      "48 4 7:30 200", "49 4 7:30 200", "49 3 0:0 200",
      // 102 --daily 6:5
      "49 4 7:30 200", "49 4 6:5 200",
      // both off
      "48 3 7:30 200", "49 3 7:30 200", "49 3 6:5 200"};
  EXPECT_EQ(log, expected);
}

TEST_F(CliAlarmTest, UnansweredReadStopsBeforeAnythingIsSent) {
  // Record 271, the daily alarm, is read before anything is written, so a silent read stops the
  // run with the 101 record and the room log untouched.
  sim->SetReadFault(271, pbxsim::Simulator::ReadFault::kSilent);
  const CliRun r = Run("alarm 101 --once off");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, kErr311);
  EXPECT_EQ(sim->RecordText(0x30, 270), "700");
  EXPECT_TRUE(sim->RoomEvents().empty());
}

TEST_F(CliAlarmTest, NotAnOperator) {
  // Extension 201 lacks the operator flag. The run fails with status 1, prints nothing and changes
  // nothing.
  const CliRun r = Run("alarm 101 --once off", "--extension 201 --password 2");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(sim->RecordText(0x30, 270), "700");
}

TEST(CliAlarmParseTest, Texts) {
  // alarm-parse needs no PBX, and 2>&1 makes sure any error text would show up in out. Each output
  // line is input|shown time|record text. For example, 99 gives 00.59 (minutes capped), 30.75
  // gives 23.59, 2400 gives 23.00, and blank input gives four spaces and "-".
  const zy::test::ShellRun r = zy::test::RunShell(
      ZY_BINARY_DIR
      "/tools/cli/zyphone-cli alarm-parse 7.30 7:30 730 0730 25 99 30.75 6 '' 8.3 "
      "2400 9999999999 '    ' 2>&1");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "7.30|07.30|71e\n7:30|07.30|71e\n730|07.30|71e\n0730|07.30|71e\n25|00.25|19\n"
            "99|00.59|3b\n30.75|23.59|173b\n6|00.06|6\n|    |-\n8.3|08.03|803\n2400|23.00|1700\n"
            "9999999999|23.59|173b\n    |    |-\n");
}

}  // namespace
