// zyphone-cli missed against the simulator and the run's database server:
// the printed rows of the extension's groups, calling back (only a free row,
// only the digits, the claim given back at the end), names for the phone
// book, and deleting behind the settings password.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "pbxsim/Simulator.h"
#include "support/DbServer.h"
#include "support/ShellRun.h"

namespace zy {
namespace {

using CliRun = zy::test::ShellRun;

class CliMissedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZY_REQUIRE_DB_SERVER(server);
    schema = test::SchemaNameForTest();
    ASSERT_TRUE(test::FreshSchema(server, schema));
    probe.emplace(server, schema);
    pbxsim::Scenario s;
    auto& op = s.AddExtension(0x0010, "200");
    op.password = "1234";
    op.name = "Centralino";
    op.grants.node = 2;
    s.AddGroup({0x7001, "Ricev", "Ricevimento", {0x0011, 0x0010}});
    s.AddGroup({0x7002, "Bar", "Bar", {0x0011}});
    sim = std::make_unique<pbxsim::Simulator>(std::move(s));
    ASSERT_TRUE(sim->Start(0));
    // 0x7001 and 0x7002 with node 2: 0x4101, 0x4102.
    ASSERT_TRUE(probe->Exec(
        "INSERT INTO `missed_flag` VALUES (1,40);"
        "INSERT INTO `calls` (`Id`,`CallTime`,`Number`,`Flags`) VALUES "
        "(501,'2026-12-13 10:00:00','06 1234-567',0);"
        "INSERT INTO `missed` (`Id`,`CallerNumber`,`CallerName`,`CallTime`,`ExtId`,`Flags`,"
        "`GroupId`,`Occurrences`,`CallId`) VALUES "
        "(1,'06 1234-567','Rossi|Mario','2026-12-13 10:00:00',0,0,16641,2,501),"
        "(2,'Privato','','2026-12-13 10:01:00',0,0,16641,1,502),"
        "(3,'0699','Preso','2026-12-13 10:02:00',4242,2,16641,1,503),"
        "(4,'0698','Bar','2026-12-13 10:03:00',0,0,16642,1,504)"));
    base = "--host 127.0.0.1 --port " + std::to_string(sim->Port()) +
           " --timeout-ms 2000 --extension 200 --password 1234 --db-host 127.0.0.1 --db-port " +
           std::to_string(server.port) + " --db-user root --db-password '' --db-schema " + schema +
           " missed ";
  }
  void TearDown() override {
    if (sim) sim->Stop();
  }
  CliRun Run(const std::string& args) {
    return zy::test::RunShell("XDG_CONFIG_HOME=" ZY_BINARY_DIR
                              "/cli-test-config XDG_CONFIG_DIRS=" ZY_BINARY_DIR
                              "/cli-test-config " ZY_BINARY_DIR "/tools/cli/zyphone-cli " +
                              base + args + " 2>/dev/null </dev/null");
  }
  // The keys the simulator has read, waiting until `count` digits came.
  std::string Digits(size_t count) {
    std::string keys;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    do {
      keys.clear();
      for (const auto& f : sim->Received()) {
        const char c = static_cast<char>(f.subject);
        if (f.code == 0xFE14 && ((c >= '0' && c <= '9') || c == '*' || c == '#')) keys += c;
      }
      if (keys.size() >= count) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < until);
    return keys;
  }
  std::optional<std::string> Value(const std::string& q) { return probe->Value(q); }

  test::DbServer server;
  std::string schema;
  std::optional<test::DbProbe> probe;
  std::unique_ptr<pbxsim::Simulator> sim;
  std::string base;
};

constexpr const char* kList =
    "1|0|06 1234-567|Rossi Mario|2026-12-13 10:00:00|2|Ricevimento\n"
    "2|0|Privato||2026-12-13 10:01:00|1|Ricevimento\n"
    "3|5|0699|Preso|2026-12-13 10:02:00|1|Ricevimento\n";

TEST_F(CliMissedTest, PrintsTheRowsOfTheOwnGroups) {
  const CliRun r = Run("");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kList);
}

TEST_F(CliMissedTest, CallsBackOnlyAFreeRowWithDigits) {
  struct Case {
    std::string id;
    std::string answer;
    int status;
  };
  const Case refused[] = {{"2", "refused\n", 1}, {"3", "refused\n", 1}, {"9", "refused\n", 1}};
  for (const Case& c : refused) {
    SCOPED_TRACE(c.id);
    const CliRun r = Run("--call-back " + c.id);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.answer + kList);
  }
  EXPECT_EQ(Value("SELECT `TimeStamp` FROM `missed_flag`"), "40");
  EXPECT_EQ(Digits(0), "");

  const CliRun r = Run("--call-back 1");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), "claimed\n");
  // Shown claimed while the run lasts.
  EXPECT_NE(r.out.find("1|5|06 1234-567|"), std::string::npos) << r.out;
  // The outside-line digit, then only the digits of the number.
  EXPECT_EQ(Digits(10), "0061234567");
  // Given back at the end of the run, as at the phone's: claim and release
  // each raised the counter.
  EXPECT_EQ(Value("SELECT CONCAT_WS('|',`Flags`,`ExtId`) FROM `missed` WHERE `Id`=1"), "0|0");
  EXPECT_EQ(Value("SELECT `TimeStamp` FROM `missed_flag`"), "42");
}

TEST_F(CliMissedTest, AddsANameForTheNumber) {
  const CliRun r = Run("--add-name 1 'Città \"Nuova\"'");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.substr(0, 6), "added\n");
  EXPECT_NE(r.out.find("1|0|06 1234-567|Città \"Nuova\"|"), std::string::npos) << r.out;
  EXPECT_EQ(Value("SELECT CONCAT(`Number`,'/',HEX(`Name`)) FROM `newbook`"),
            "06 1234-567/43697474E020224E756F766122");
  const CliRun none = Run("--add-name 9 Nessuno");
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out.substr(0, none.out.find('\n')), "Impossibile aggiungere il nome in elenco");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM `newbook`"), "1");
}

TEST_F(CliMissedTest, DeletesOnlyWithTheSettingsPassword) {
  for (const char* password : {"", "--settings-password sbagliata"}) {
    SCOPED_TRACE(password);
    const CliRun r = Run(std::string("--delete 1 2 ") + password);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Password non valida\n");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM `missed`"), "4");
  }
  const CliRun r = Run("--delete 1 2 --settings-password vonpek");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "deleted 2\n3|5|0699|Preso|2026-12-13 10:02:00|1|Ricevimento\n");
  EXPECT_EQ(Value("SELECT GROUP_CONCAT(`Id` ORDER BY `Id`) FROM `missed`"), "3,4");
  EXPECT_EQ(Value("SELECT `Flags` FROM `calls` WHERE `Id`=501"), "5");
  EXPECT_EQ(Value("SELECT `TimeStamp` FROM `missed_flag`"), "41");
}

}  // namespace
}  // namespace zy

namespace zy {
namespace {

// While the client waits, a group call arrives and the change counter moves:
// with a short check period the printed list has the new row; with the
// standard 2 s period a 2 s wait ends before the first check.
TEST_F(CliMissedTest, WaitingChecksForChangesAtTheGivenPeriod) {
  struct Case {
    std::string options;
    bool newRowShown;
  };
  const Case cases[] = {{"--wait 2 --check-ms 50", true}, {"--wait 2", false}};
  int id = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    const std::string number = "061111" + std::to_string(id);
    const size_t connectionsBefore = sim->ConnectionCount();
    CliRun r;
    std::thread client([&] { r = Run(c.options); });
    // After the client's first load: it has logged in, and its load follows
    // at once.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (sim->ConnectionCount() == connectionsBefore &&
           std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_TRUE(probe->Exec(
        "INSERT INTO `missed` (`Id`,`CallerNumber`,`CallerName`,`CallTime`,`ExtId`,`Flags`,"
        "`GroupId`,`Occurrences`,`CallId`) VALUES (" +
        std::to_string(id) + ",'" + number + "','Nuovo','2026-12-13 11:00:00',0,0,16641,1," +
        std::to_string(600 + id) +
        ");"
        "UPDATE `missed_flag` SET `TimeStamp`=`TimeStamp`+1"));
    client.join();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.find("|" + number + "|Nuovo|") != std::string::npos, c.newRowShown) << r.out;
    ++id;
  }
}

}  // namespace
}  // namespace zy
