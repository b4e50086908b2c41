// The simulator program's call handler mode against the run's database
// server: generated missed calls, a group call nobody answered (group id
// qualified with the scenario's node, its `calls` row, a bump), other
// operators serving, claiming and giving back calls.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Loopback.h"
#include "support/DbServer.h"

namespace pbxsim::test {
namespace {

// Runs the simulator program as a child process in call handler mode, on a schema of its own, with
// a scenario of two extensions and two groups written to a temporary folder.
class CallHandlerProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skips rather than fails when the test run gives no path of the program.
    if (ProgramPath().empty()) GTEST_SKIP() << "no path of the program";
    ZY_REQUIRE_DB_SERVER(server);
    // Each test gets its own schema, so counts and row ids below never include rows of another
    // test.
    schema = zy::test::SchemaNameForTest();
    // Empty tables; the program adds its rows of `systick` and `missed_flag`.
    ASSERT_TRUE(zy::test::FreshSchema(server, schema));
    // The probe reads the same schema the program writes, so each query sees the program's
    // committed rows.
    probe.emplace(server, schema);
    // The process id and the schema both go into the folder name, so parallel runs neither share
    // nor remove each other's scenario file.
    folder = std::filesystem::temp_directory_path() /
             ("pbxsim-ch-" + std::to_string(::getpid()) + "-" + schema);
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "groups.json") << R"({
      "loginDefaults": {"node": 3},
      "extensions": [
        {"id": "0x8010", "number": "200", "name": "Centralino", "password": "1234"},
        {"id": "0x0011", "number": "201", "name": "Reception", "password": "1234"}],
      "groups": [
        {"id": "0x7001", "label": "Ricev", "description": "Ricevimento", "members": ["0x8010"]},
        {"id": "0x7002", "label": "Ristoro", "description": "Bar", "members": ["0x0011"]}]
    })";
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload keeps a failing removal from throwing in TearDown; the folder is
    // still empty when SetUp skipped before setting it.
    if (!folder.empty()) std::filesystem::remove_all(folder, ec);
  }

  // Port 0 lets the system choose the listening port, and --commands makes the program read
  // commands from stdin, which Ask relies on.
  bool Start(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {
        ProgramPath(),
        "--port",
        "0",
        "--commands",
        "--scenario",
        (folder / "groups.json").string(),
        "--call-handler",
        "127.0.0.1:" + std::to_string(server.port) + ":root::" + schema};
    args.insert(args.end(), extra.begin(), extra.end());
    if (!run.Spawn(args, true)) return false;
    // WaitLine gives an empty string when the ready line never comes, so Start then returns false.
    return !run.WaitLine("pbxsim call handler on").empty();
  }
  // Writes one command and reads exactly one line back, so each answer is paired with its own
  // command.
  std::string Ask(const std::string& command) {
    run.WriteLine(command);
    return run.ReadLine();
  }
  std::optional<std::string> Value(const std::string& query) { return probe->Value(query); }

  zy::test::DbServer server;
  std::string schema;
  std::optional<zy::test::DbProbe> probe;
  std::filesystem::path folder;
  ProgramRun run;
};

// The program is started with --generate-missed 5, so rows 1 to 5 exist before any command and the
// group call below becomes row 6.
TEST_F(CallHandlerProgramTest, GroupCallsBecomeMissedRowsThatOperatorsHandle) {
  ASSERT_TRUE(Start({"--generate-missed", "5"}));
  // Groups in turn, qualified with node 3: 0x7001 -> 0x4181, 0x7002 -> 0x4182.
  EXPECT_EQ(Value("SELECT GROUP_CONCAT(`GroupId` ORDER BY `Id`) FROM `missed`"),
            "16769,16770,16769,16770,16769");
  // Every generated row joins to a `calls` row carrying the same number.
  EXPECT_EQ(Value("SELECT COUNT(*) FROM `missed` m JOIN `calls` c ON c.`Id`=m.`CallId` AND "
                  "c.`Number`=m.`CallerNumber`"),
            "5");
  // The counter in `missed_flag` is 1 after the generation and is bumped once by each change that
  // takes effect.
  EXPECT_EQ(Value("SELECT `TimeStamp` FROM `missed_flag`"), "1");

  EXPECT_EQ(Ask("ring-group 0x7001 0612345678 Mario \"Rossi\""), "missed 6");
  EXPECT_EQ(Value("SELECT CONCAT_WS('|',`CallerNumber`,`CallerName`,`GroupId`,`ExtId`,`Flags`,"
                  "`Occurrences`) FROM `missed` WHERE `Id`=6"),
            "0612345678|Mario \"Rossi\"|16769|0|0|1");
  EXPECT_EQ(Value("SELECT c.`Number` FROM `missed` m JOIN `calls` c ON c.`Id`=m.`CallId` WHERE "
                  "m.`Id`=6"),
            "0612345678");
  // The group call bumped the counter from 1 to 2.
  EXPECT_EQ(Value("SELECT `TimeStamp` FROM `missed_flag`"), "2");

  struct Step {
    std::string command;
    std::string answer;
    std::string row;  // ExtId|ExtNum|ExtName|Flags of row 6 after it
    std::string counter;
  };
  // 0x8010 qualified with node 3 is 0x8C10 (35856); 0x0011 stays 17.
  const Step steps[] = {
      {"claim 6 201", "ok", "17|201|Reception|2", "3"},
      {"forget 6", "ok", "0|||0", "4"},
      {"serve 6 200", "ok", "35856|200|Centralino|1", "5"},
      {"serve 6 999", "refused no extension 999", "35856|200|Centralino|1", "5"},
      {"forget 77", "refused no change", "35856|200|Centralino|1", "5"},
      {"ring-group 0x7003 1", "refused no group 28675", "35856|200|Centralino|1", "5"},
      {"ring-group x 1", "refused", "35856|200|Centralino|1", "5"},
      {"claim abc 200", "refused", "35856|200|Centralino|1", "5"},
  };
  // A refused command leaves row 6 and the counter as they were, as each of the last five steps
  // shows; 28675 in the group refusal is 0x7003 in decimal, not qualified with the node.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.command);
    EXPECT_EQ(Ask(s.command), s.answer);
    EXPECT_EQ(Value("SELECT CONCAT_WS('|',`ExtId`,`ExtNum`,`ExtName`,`Flags`) FROM `missed` "
                    "WHERE `Id`=6"),
              s.row);
    EXPECT_EQ(Value("SELECT `TimeStamp` FROM `missed_flag`"), s.counter);
  }
  // A zero exit code shows the program ended cleanly after serving the commands.
  EXPECT_EQ(run.Terminate(), 0);
}

}  // namespace
}  // namespace pbxsim::test
