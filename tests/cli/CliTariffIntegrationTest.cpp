// zyphone-cli's tariff commands and the charge step of its login, run as a
// program with settings in a throw-away folder.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "pbxsim/Simulator.h"
#include "support/ShellRun.h"

namespace {

using namespace std::chrono_literals;

using CliRun = zy::test::ShellRun;

// Every test gets a fresh folder holding one charge table. Settings files are written on demand by
// Store for both configuration roots.
class CliTariffTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "zy-cli-tariff-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    table = (dir / "table.csv").string();
    // The check output at 660 shows how the rows read. Type-0 rows become outgoing classes and
    // type-1 rows incoming ones. Type-2 rows become bands whose day mask is 0x7f for seven days
    // and 0xff with FE added. The type-3 row becomes holiday 25/12.
    std::ofstream(table, std::ios::binary)
        << "Tipo;Nome;Prefissi\n"
           "0;Intl;00\n"
           "0;Italy;0039\n"
           "1;Rooms;2\n"
           "2;Intl;-;00.00;23.59;LU MA ME GI VE SA DO;500;1500\n"
           "2;Italy;-;22.00;06.00;LU MA ME GI VE SA DO FE;0;100\n"
           "2;Rooms;-;00.00;23.59;LU MA ME GI VE SA DO FE;0;60\n"
           "3;Natale;;;;;;;25;12\n";
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // The phone's settings: every one goes to both roots' files.
  void Store(const std::map<std::string, std::string>& settings) {
    for (const char* root : {"config", "etc"}) {
      std::filesystem::create_directories(dir / root / "Corvane Applications");
      std::ofstream ini(dir / root / "Corvane Applications" / "Dalmo.ini");
      for (const auto& [name, value] : settings)
        ini << "[" << name << "]\nValue=\"" << value << "\"\n\n";
    }
  }
  CliRun Run(const std::string& args) const {
    const std::string command = "XDG_CONFIG_HOME=" + (dir / "config").string() +
                                " XDG_CONFIG_DIRS=" + (dir / "etc").string() +
                                " " ZY_BINARY_DIR "/tools/cli/zyphone-cli " + args +
                                " 2>/dev/null </dev/null";
    return zy::test::RunShell(command);
  }
  // Turns on table charging with the given percent. ChargeValue is also stored, for the pulse
  // case.
  void TableCharging(const std::string& percent) {
    Store({{"CheckTime", "1"},
           {"CheckOut", "1"},
           {"CheckIn", "1"},
           {"ExtPercent", percent},
           {"TableFile", table},
           {"CheckCharge", "1"},
           {"ChargeValue", "01200"}});
  }

  std::filesystem::path dir;
  std::string table;
};

TEST_F(CliTariffTest, CheckPrintsClassesBandsAndHolidays) {
  const CliRun both = Run("tariff check " + table);
  EXPECT_EQ(both.status, 0);
  EXPECT_EQ(both.out,
            "class 0 out Intl 00\n"
            "class 1 out Italy 0039\n"
            "class 2 in Rooms 2\n"
            "band 0 out 00.00-23.59 0x7f 500 1500\n"
            "band 1 out 22.00-06.00 0xff 0 100\n"
            "band 2 in 00.00-23.59 0xff 0 60\n"
            "holiday 25/12\n");
  // --in keeps only the incoming class, its band and the holiday.
  const CliRun in = Run("tariff check --in " + table);
  EXPECT_EQ(in.status, 0);
  EXPECT_EQ(in.out, "class 2 in Rooms 2\nband 2 in 00.00-23.59 0xff 0 60\nholiday 25/12\n");
}

TEST_F(CliTariffTest, CheckPrintsTheMessageOfABadTable) {
  const std::string bad = (dir / "bad.csv").string();
  std::ofstream(bad) << "H\n0;A;1\n2;A;x;8.60;9.00;LU;1;1\n0;B;1\n7;C\n";
  const struct {
    std::string file;
    std::string message;
  } cases[] = {
      {bad, "Sono stati riscontrati degli errori alla/e linea/e: 3,5\n"},
      {(dir / "none.csv").string(), "Impossibile aprire la tabella degli addebiti selezionata\n"},
      {dir.string(), "Errore durante la lettura della tabella addebiti selezionata\n"},
  };
  for (const auto& c : cases) {
    const CliRun r = Run("tariff check " + c.file);
    EXPECT_EQ(r.status, 1) << c.file;
    EXPECT_EQ(r.out, c.message);
  }
}

TEST_F(CliTariffTest, CostWithTheStoredSettings) {
  ZY_REQUIRE_CLI_SETTINGS();
  TableCharging("10");
  const struct {
    std::string args;
    std::string out;
  } cases[] = {
      {"--number 00441234 --start 2026-12-14T10:00 --seconds 90", "3025\n"},
      {"--number 00441234 --start 2026-12-14T10:00 --seconds 90 --pulses 2", "2400\n"},
      {"--number 00390212 --start 2026-12-14T23:30 --seconds 60", "110\n"},
      {"--number 00390212 --start 2026-12-14T12:00 --seconds 60", "???\n"},
      {"--number 00441234 --start 2026-12-25T10:00 --seconds 60", "???\n"},
      {"--number 00441234 --start 2026-02-30T10:00 --seconds 60", "???\n"},
      {"--number 00441234 --start 2026-12-14T10:00 --seconds 0", "0\n"},
      {"--number x --start 2026-12-14T10:00 --seconds 60 --incoming --owner-number 201", "66\n"},
      {"--number x --start 2026-12-14T10:00 --seconds 60 --incoming", "???\n"},
  };
  for (const auto& c : cases) {
    const CliRun r = Run("tariff cost " + c.args);
    EXPECT_EQ(r.status, 0) << c.args;
    EXPECT_EQ(r.out, c.out) << c.args;
  }
  // Nothing stored: no way of charging is on.
  Store({});
  // An empty store turns off every way of charging, so the answer is "none" and not a cost.
  EXPECT_EQ(Run("tariff cost --number 00441234 --start 2026-12-14T10:00 --seconds 90").out,
            "none\n");
}

TEST_F(CliTariffTest, CostRefusesBadSettings) {
  ZY_REQUIRE_CLI_SETTINGS();
  // A percent that is not a number makes the settings invalid.
  TableCharging("ten");
  const CliRun percent = Run("tariff cost --number 0044 --start 2026-12-14T10:00 --seconds 90");
  EXPECT_EQ(percent.status, 1);
  EXPECT_EQ(percent.out, "Parametri di calcolo tassazione non validi\n");
  Store({{"CheckTime", "1"},
         {"CheckOut", "1"},
         {"CheckIn", "0"},
         {"ExtPercent", "0"},
         {"TableFile", (dir / "none.csv").string()}});
  const CliRun file = Run("tariff cost --number 0044 --start 2026-12-14T10:00 --seconds 90");
  EXPECT_EQ(file.status, 1);
  // An unopenable table prints its own message first, then the general refusal.
  EXPECT_EQ(file.out,
            "Impossibile aprire la tabella degli addebiti selezionata\n"
            "Parametri di calcolo tassazione non validi\n");
  // A start without a time is a usage error, exit 2.
  EXPECT_EQ(Run("tariff cost --number 0044 --start 2026-12-14 --seconds 90").status, 2);
}

TEST_F(CliTariffTest, MaskWithTheStoredSettings) {
  ZY_REQUIRE_CLI_SETTINGS();
  Store({{"CheckDMD", "0"}, {"MaskDigits", "4"}});
  const CliRun r = Run("tariff mask 0212345678 '<1234' Reception");
  EXPECT_EQ(r.status, 0);
  // With CheckDMD 0, the last four digits are masked. The '<' prefix is kept, and text without
  // digits passes through.
  EXPECT_EQ(r.out, "021234****\n<****\nReception\n");
  Store({{"CheckDMD", "1"}, {"MaskDigits", "4"}});
  EXPECT_EQ(Run("tariff mask 0212345678").out, "0212345678\n");
}

TEST_F(CliTariffTest, LoginStopsAtABadTableBeforeThePbx) {
  ZY_REQUIRE_CLI_SETTINGS();
  pbxsim::Scenario s;
  s.AddExtension(0x0010, "200").password = "1234";
  pbxsim::Simulator sim(std::move(s));
  ASSERT_TRUE(sim.Start(0));
  const std::string login = "--host 127.0.0.1 --port " + std::to_string(sim.Port()) +
                            " --timeout-ms 2000 --extension 200 --password 1234 login";
  std::ofstream(table, std::ios::binary) << "H\n0;A;1\n0;B;1x\n";
  TableCharging("0");
  const CliRun refused = Run(login);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out,
            "Sono stati riscontrati degli errori alla/e linea/e: 3\n"
            "Parametri di calcolo tassazione non validi\n");
  // The table is checked before any connection, so the simulator saw neither a connection nor a
  // login attempt.
  EXPECT_EQ(sim.ConnectionCount(), 0u) << "nothing reached the PBX";
  EXPECT_EQ(sim.Login().attempts, 0u);

  // Rewriting a valid table lets the same login go through on the first attempt, as extension
  // 0x0010.
  std::ofstream(table, std::ios::binary) << "H\n0;A;1\n0;B;1\n";
  const CliRun ok = Run(login);
  EXPECT_EQ(ok.status, 0) << ok.out;
  EXPECT_EQ(sim.Login().attempts, 1u);
  EXPECT_EQ(sim.Login().extensionId, 0x0010);
  sim.Stop();
}

}  // namespace
