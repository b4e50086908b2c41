// zyphone-cli's database commands and the call handler's part of `login`,
// run as programs against the run's database server and the simulator.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "history/DbValues.h"
#include "pbxsim/Simulator.h"
#include "support/DbServer.h"
#include "support/ShellRun.h"

namespace zy {
namespace {

using ProgramRun = zy::test::ShellRun;

// RunProgram merges stderr into stdout, so `out` holds the trace lines as well as the results, and
// the tests compare against that combined text.
ProgramRun RunProgram(const std::string& command) { return zy::test::RunShell(command + " 2>&1"); }

// Each test gets its own freshly made schema on the run's server. `probe` reads and writes that
// schema directly, and `db` holds the connection options that every command is prefixed with.
class CliDbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZY_REQUIRE_DB_SERVER(server);
    schema = test::SchemaNameForTest();
    // The schema must be recreated before the probe is placed on it, because the probe is bound to
    // the name in `schema`.
    ASSERT_TRUE(test::FreshSchema(server, schema));
    probe.emplace(server, schema);
    // The trailing space lets a command be appended straight after these options, as in `db + "db
    // init"`.
    db = "--db-host 127.0.0.1 --db-port " + std::to_string(server.port) +
         " --db-user root --db-password '' --db-schema " + schema + " --timeout-ms 1000 ";
  }
  // `input` goes inside single quotes as printf's format and is piped to the program's stdin. It
  // therefore cannot contain a single quote, and printf expands its escapes.
  ProgramRun Cli(const std::string& args, const std::string& input = "") {
    return RunProgram("XDG_CONFIG_HOME=" ZY_BINARY_DIR
                      "/cli-test-config XDG_CONFIG_DIRS=" ZY_BINARY_DIR
                      "/cli-test-config printf '" +
                      input + "' | " ZY_BINARY_DIR "/tools/cli/zyphone-cli " + args);
  }

  test::DbServer server;
  std::string schema;
  std::string db;
  std::optional<test::DbProbe> probe;
};

TEST_F(CliDbTest, DbCommandsPrintTheirResults) {
  ProgramRun r = Cli(db + "db init");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "1\n");
  // Only the password differs from the working options, so the failure comes from the database
  // login itself.
  r = Cli(db + "--db-password wrong db init");
  EXPECT_EQ(r.status, 1);
  // After the trace lines of the two attempts.
  EXPECT_TRUE(r.out.ends_with("\n-7\n")) << r.out;

  // Each `db bump` prints ok and raises missed_flag's TimeStamp by one after `db init`: 1 on the
  // first pass, then 2.
  for (const char* expected : {"1", "2"}) {
    r = Cli(db + "db bump");
    EXPECT_EQ(r.out, "ok\n");
    EXPECT_EQ(probe->Value("SELECT `TimeStamp` FROM `missed_flag`"), expected);
  }

  // One row is owned by the qualified id of 0x8010 on node 2 and one by the bare 0x8010. "released
  // 1" shows that only the qualified row matched, and the counter rises from 2 to 3.
  const uint16_t own = QualifyObjectId(0x8010, 2);
  ASSERT_TRUE(probe->Exec("INSERT INTO `missed` (`CallTime`,`ExtId`,`Flags`) VALUES (NOW()," +
                          std::to_string(own) + ",2),(NOW()," + std::to_string(0x8010) + ",2)"));
  r = Cli(db + "db release --own-id 0x8010 --node 2");
  EXPECT_EQ(r.out, "released 1\n");
  EXPECT_EQ(probe->Value("SELECT `TimeStamp` FROM `missed_flag`"), "3");
  // Leaving out --node is refused with status 2.
  r = Cli(db + "db release --own-id 0x8010");
  EXPECT_EQ(r.status, 2);
}

TEST_F(CliDbTest, WatchStepsTheHeartbeat) {
  // A frozen counter: first read, unchanged (stalled), unchanged again.
  ASSERT_TRUE(probe->Exec("INSERT INTO `systick` VALUES (1, 77)"));
  // The first 48 characters cover "HEARTBEAT 1 60000\n" (18), "HEARTBEAT 3 10000\n" (18) and
  // "HEARTBEAT 3 " (12), so the third line's last value is not compared.
  const ProgramRun r = Cli(db + "db watch 1 --poll-ms 300");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.substr(0, 48), "HEARTBEAT 1 60000\nHEARTBEAT 3 10000\nHEARTBEAT 3 ") << r.out;
  // No row: nothing read, nothing changes.
  ASSERT_TRUE(probe->Exec("DELETE FROM `systick`"));
  EXPECT_EQ(Cli(db + "db watch 0 --poll-ms 300").out, "HEARTBEAT 0 keep\n");
}

// Row 9 has Flags 2 and is owned by the qualified id of extension 0x0010 on node 0. A successful
// login prints "callhandler 1" and sets that row's Flags back to 0.
TEST_F(CliDbTest, LoginStartsTheDatabaseAndGivesBackClaims) {
  pbxsim::Scenario s;
  auto& e = s.AddExtension(0x0010, "200");
  e.password = "1234";
  pbxsim::Simulator sim(std::move(s));
  ASSERT_TRUE(sim.Start(0));
  const std::string pbx = "--host 127.0.0.1 --port " + std::to_string(sim.Port()) +
                          " --extension 200 --password 1234 --timeout-ms 2000 ";
  ASSERT_TRUE(
      probe->Exec("INSERT INTO `missed` (`Id`,`CallTime`,`ExtId`,`Flags`) VALUES (9,NOW()," +
                  std::to_string(QualifyObjectId(0x0010, 0)) + ",2)"));
  ProgramRun r = Cli(pbx + db + "login");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("callhandler 1\n"), std::string::npos) << r.out;
  EXPECT_EQ(probe->Value("SELECT `Flags` FROM `missed` WHERE `Id`=9"), "0");

  // A database that does not answer: message 130, and the login stops
  // before the PBX is asked.
  sim.ClearReceived();
  r = Cli(pbx + db + "--db-password wrong login");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("Impossibile avviare l'applicazione di gestione chiamate"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("ownId"), std::string::npos) << r.out;
  // No frame with code 0xFE21 may reach the simulator once the database has refused the
  // connection.
  for (const pbxsim::Frame& f : sim.Received()) EXPECT_NE(f.code, 0xFE21) << "a login went out";
  sim.Stop();
}

}  // namespace
}  // namespace zy
