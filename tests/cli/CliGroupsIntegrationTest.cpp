// zyphone-cli groups: the groups of the simulated PBX as the panel lists
// them, the descriptions from the data folder's group files, and a PBX that
// leaves the reads unanswered.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "pbxsim/Simulator.h"
#include "support/ShellRun.h"

namespace {

// Each test gets a temporary folder that stands in for the config, config-dirs and data homes of
// the program. It also gets operator 200 and five extensions spread over groups 3, 12, 7 and 0,
// plus a description file for group 3.
class CliGroupsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "zy-cli-groups-XXXXXX").string();
    // mkdtemp must succeed before `dir` is used for any of the paths.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    pbxsim::Scenario s;
    auto& op = s.AddExtension(0x0010, "200");
    op.password = "1";
    op.grants.operatorFlag = true;
    struct Ext {
      uint16_t id;
      const char* number;
      uint32_t group;
      bool groupOperator;
    };
    for (const Ext& e :
         {Ext{0x11, "201", 3, false}, Ext{0x12, "202", 3, true}, Ext{0x13, "203", 12, false},
          Ext{0x14, "204", 7, true}, Ext{0x15, "205", 0, false}}) {
      auto& x = s.AddExtension(e.id, e.number);
      x.group = e.group;
      // Flags "20" marks a group operator, which `groups` prints with a leading bullet, as in •202
      // and •204.
      x.flags = e.groupOperator ? "20" : "0";
    }
    sim = std::make_unique<pbxsim::Simulator>(std::move(s));
    ASSERT_TRUE(sim->Start(0));
    std::filesystem::create_directories(dir / "data" / "Dalmo");
    // The file holds Windows-1252 text with CRLF line ends. Only its first line becomes the
    // description, with \xE8 printed as è.
    std::ofstream(dir / "data" / "Dalmo" / "Group03.txt", std::ios::binary)
        << "Sala \xE8 giardino\r\nseconda";
  }
  void TearDown() override {
    sim->Stop();
    std::filesystem::remove_all(dir);
  }
  // Stderr is discarded, so `out` holds only stdout. The 300 ms timeout keeps the silent case
  // short.
  zy::test::ShellRun Run(const std::string& args) const {
    const std::string command =
        "XDG_CONFIG_HOME=" + (dir / "config").string() +
        " XDG_CONFIG_DIRS=" + (dir / "etc").string() + " XDG_DATA_HOME=" + (dir / "data").string() +
        " " ZY_BINARY_DIR "/tools/cli/zyphone-cli --host 127.0.0.1 --port " +
        std::to_string(sim->Port()) + " --timeout-ms 300 --extension 200 --password 1 " + args +
        " 2>/dev/null </dev/null";
    return zy::test::RunShell(command);
  }
  std::filesystem::path dir;
  std::unique_ptr<pbxsim::Simulator> sim;
};

TEST_F(CliGroupsTest, ListsGroupsOrUnansweredReads) {
  ZY_REQUIRE_CLI_SETTINGS();  // the WiFi settings and the data folder
  // Extension 205 has group 0 and appears in no row. The rows are expected in the order 12, 7, 3.
  const struct {
    const char* name;
    bool silent;
    std::string args;
    int status;
    std::string out;
  } cases[] = {
      {"list", false, "groups", 0,
       "Gruppo|Descrizione|Appartenenti\n"
       "12||203\n"
       "7||\u2022204\n"
       "3|Sala \u00E8 giardino|201,\u2022202\n"},
      {"extraArgument", false, "groups 3", 2, ""},
      {"unanswered", true, "groups", 2,
       "Errore di comunicazione con il sistema. Non \u00E8 possibile acquisire i dati "
       "richiesti.\n"},
  };
  for (const auto& c : cases) {
    // Every case sets the read fault for 275 again, so only the silent case leaves reads
    // unanswered.
    sim->SetReadFault(275, c.silent ? pbxsim::Simulator::ReadFault::kSilent
                                    : pbxsim::Simulator::ReadFault::kAnswer);
    const zy::test::ShellRun r = Run(c.args);
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.out, c.out) << c.name;
  }
}

}  // namespace
