// zyphone-cli aux: the charge assignment steps against the simulator: the
// title, the rows after the steps and one FE28 line per frame, which the
// PBX keeps as charge records; steps the dialog would not take stop before
// anything is sent; an extension without the right, or a PBX that does
// not answer the table, stops with the message.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "pbxsim/Simulator.h"
#include "support/ShellRun.h"

namespace {

using CliRun = zy::test::ShellRun;

class CliAuxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "zy-cli-aux-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    pbxsim::Scenario s;
    auto& op = s.AddExtension(0x8010, "200");
    op.password = "1";
    op.name = "Reception";
    op.flags = "80000000";
    op.grants.operatorFlag = true;
    auto& other = s.AddExtension(0x8011, "201");
    other.password = "1";
    other.name = "Bar";
    other.grants.operatorFlag = true;
    auto& room = s.AddExtension(0x0130, "101");
    room.name = "Camera Blu";
    room.flags = "10";
    s.AddAuxCharge(1, 250, "Minibar");
    s.AddAuxCharge(2, 0, "Lavanderia");
    s.AddAuxCharge(3, 1200, "Caff\xE8");
    sim = std::make_unique<pbxsim::Simulator>(std::move(s));
    ASSERT_TRUE(sim->Start(0));
  }
  void TearDown() override {
    sim->Stop();
    std::filesystem::remove_all(dir);
  }
  CliRun Run(const std::string& args, const std::string& extension = "200") const {
    const std::string command = "XDG_CONFIG_HOME=" + (dir / "config").string() +
                                " XDG_CONFIG_DIRS=" + (dir / "etc").string() +
                                " " ZY_BINARY_DIR
                                "/tools/cli/zyphone-cli --host 127.0.0.1 --port " +
                                std::to_string(sim->Port()) + " --timeout-ms 300 --extension " +
                                extension + " --password 1 " + args + " 2>/dev/null </dev/null";
    return zy::test::RunShell(command);
  }
  size_t Assignments() const {
    size_t n = 0;
    for (const auto& f : sim->Received()) n += f.code == 0xFE28;
    return n;
  }
  std::filesystem::path dir;
  std::unique_ptr<pbxsim::Simulator> sim;
};

std::string Rows(const std::string& minibar, const std::string& laundry,
                 const std::string& breakfast) {
  return "ROW|01|Minibar|2,50|" + minibar + "\nROW|02|Lavanderia|0,00|" + laundry +
         "\nROW|03|Caffè|12,00|" + breakfast + "\n";
}

TEST_F(CliAuxTest, StepsRowsAndFrames) {
  const std::string title = "TITLE|Assegna addebiti a:  101-Camera Blu\n";
  const struct {
    std::string args;
    int status;
    std::string out;
  } cases[] = {
      {"aux 101", 0, title + Rows("0|0,00", "0|0,00", "0|0,00")},
      {"aux 101 +1 +1 +1 -1", 0,
       title + Rows("2|5,00", "0|0,00", "0|0,00") + "FE28|0130|1|250|2|1\n"},
      {"aux 101 -3 -3", 0,
       title + Rows("0|0,00", "0|0,00", "-2|-24,00") + "FE28|0130|3|1200|2|0\n"},
      {"aux 101 +2=656,00", 0,
       title + Rows("0|0,00", "0|656,00", "0|0,00") +
           "FE28|0130|2|65535|1|1\nFE28|0130|2|65|1|1\n"},
      {"aux 101 -2=0,50", 0, title + Rows("0|0,00", "0|-0,50", "0|0,00") + "FE28|0130|2|50|1|0\n"},
      {"aux 101 +2=655,35 +2=655,35", 0,
       title + Rows("0|0,00", "0|1310,70", "0|0,00") +
           "FE28|0130|2|65535|1|1\nFE28|0130|2|65535|1|1\n"},
      {"aux 101 +2=12,345", 0,
       title + Rows("0|0,00", "0|12,34", "0|0,00") + "FE28|0130|2|1234|1|1\n"},
      // Refused before anything is sent.
      {"aux 101 +1 +2=999,99", 1, title + "ERR|Importo non valido: 999,99\n"},
      {"aux 101 +2=1000", 1, title + "ERR|Importo non valido: 1000\n"},
      {"aux 101 +2=7a", 1, title + "ERR|Importo non valido: 7a\n"},
      {"aux 101 +2", 1, title + "ERR|Importo non valido: \n"},
      {"aux 101 +1=3", 1,
       title + "ERR|Il prezzo si imposta solo per le voci a prezzo libero (codice 1)\n"},
      {"aux 101 +4", 1, title + "ERR|Codice addebito 4 inesistente\n"},
      {"aux 999 +1", 1, ""},
      {"aux 101 1", 2, ""},
      {"aux 101 +x", 2, ""},
      {"aux", 2, ""},
  };
  size_t frames = 0;
  for (const auto& c : cases) {
    const CliRun r = Run(c.args);
    EXPECT_EQ(r.status, c.status) << c.args;
    EXPECT_EQ(r.out, c.out) << c.args;
    for (size_t at = r.out.find("FE28|"); at != std::string::npos; at = r.out.find("FE28|", at + 1))
      ++frames;
    EXPECT_EQ(Assignments(), frames) << c.args;
  }
  // What was sent is what the PBX keeps for the room's charge query.
  size_t records = 0;
  for (const auto& r : sim->Charges()) records += r.owner == 0x0130;
  EXPECT_EQ(records, frames);
}

TEST_F(CliAuxTest, TheMenusConditionsStopWithTheMessageAndASilentPbxGetsNothing) {
  const CliRun noRight = Run("aux 101 +1", "201");
  EXPECT_EQ(noRight.status, 1);
  EXPECT_EQ(noRight.out, "ERR|Questo interno non può assegnare addebiti\n");
  sim->SetUnanswered(0xFE10, true);
  // The extension list is read with a range read too: the client names the
  // missing answer without a table.
  const CliRun silent = Run("aux 101 +1");
  EXPECT_NE(silent.status, 0);
  EXPECT_EQ(Assignments(), 0u);
}

}  // namespace
