// zyphone-cli dir and pdir run as a program against the simulator, each
// step checked in the simulator's memory.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "pbxsim/Simulator.h"
#include "support/ShellRun.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Entries = std::vector<pbxsim::DirectoryEntry>;

using CliRun = zy::test::ShellRun;

// Stdin comes from /dev/null, so any read of input hits end of file at once, and stderr is merged
// into `out`.
CliRun RunCli(const std::string& args) {
  const std::string command = "XDG_CONFIG_HOME=" ZY_BINARY_DIR "/cli-test-config " +
                              std::string("XDG_CONFIG_DIRS=" ZY_BINARY_DIR "/cli-test-config ") +
                              ZY_BINARY_DIR "/tools/cli/zyphone-cli " + args + " 2>&1 </dev/null";
  return zy::test::RunShell(command);
}

// The file is read in binary, so single bytes such as the \xE0 of the exported name are compared
// exactly.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The fixture sets up extension 201 with speed dial 7, a directory of three-digit short numbers
// holding entries 5 and 12, and a temporary folder made by mkdtemp that TearDown removes.
class CliDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pbxsim::Scenario s;
    auto& e = s.AddExtension(0x0012, "201");
    e.password = "42";
    e.speedDials = {{7, "Casa", "0611", 0, 0x7FFF}};
    pbxsim::DirectorySection d;
    d.digits = 3;
    // The simulator keeps the name as the single byte \xE0, while `dir show` is expected to print
    // it as the source's own "Città".
    d.entries = {{5, "Rossi", "0612", 3, 0x7FFF}, {12, "Citt\xE0", "0655", 1, 0x0302}};
    s.SetDirectory(d);
    s.SetDialPause(0ms);
    sim = std::make_unique<pbxsim::Simulator>(std::move(s));
    ASSERT_TRUE(sim->Start(0));
    base = "--host 127.0.0.1 --port " + std::to_string(sim->Port()) +
           " --timeout-ms 2000 --extension 201 --password 42 ";
    std::string t = (fs::temp_directory_path() / "zyclidirXXXXXX").string();
    // mkdtemp replaces the XXXXXX in `t` in place and returns the same buffer, which is then
    // copied into `dir`.
    dir = ::mkdtemp(t.data());
  }
  void TearDown() override { fs::remove_all(dir); }
  std::unique_ptr<pbxsim::Simulator> sim;
  std::string base;
  std::string dir;
};

TEST_F(CliDirTest, ShowAddEditDeleteAndDial) {
  // Each Step holds a command, its exit status, its full output and the directory the simulator
  // should hold afterwards.
  struct Step {
    std::string args;
    int status;
    std::string out;
    Entries after;
  };
  // The steps run in order on one simulator, each starting from the state the previous one left.
  // `show` prints prefix 7 plus three digits (5 → 7005) and the routing in hex (0x0302 → 302).
  // `--routing 4105` is stored as 0x4105. Reusing 5 or 6 exits 1 and changes nothing. Editing 5 to
  // 8 keeps the list sorted. 1000 does not fit three digits and exits 2.
  const Step steps[] = {
      {"dir show",
       0,
       "7005|Rossi|0612|3|7fff\n7012|Città|0655|1|302\n",
       {{5, "Rossi", "0612", 3, 0x7FFF}, {12, "Citt\xE0", "0655", 1, 0x0302}}},
      {"dir add 6 Verdi 0633 --area 16 --routing 4105",
       0,
       "",
       {{5, "Rossi", "0612", 3, 0x7FFF},
        {6, "Verdi", "0633", 16, 0x4105},
        {12, "Citt\xE0", "0655", 1, 0x0302}}},
      {"dir add 5 Doppio 0699",
       1,
       "Numero breve già utilizzato\n",
       {{5, "Rossi", "0612", 3, 0x7FFF},
        {6, "Verdi", "0633", 16, 0x4105},
        {12, "Citt\xE0", "0655", 1, 0x0302}}},
      {"dir edit 5 8 Rossi 0612",
       0,
       "",
       {{6, "Verdi", "0633", 16, 0x4105},
        {8, "Rossi", "0612", 3, 0x7FFF},
        {12, "Citt\xE0", "0655", 1, 0x0302}}},
      {"dir edit 8 6 Rossi 0612",
       1,
       "Numero breve già utilizzato\n",
       {{6, "Verdi", "0633", 16, 0x4105},
        {8, "Rossi", "0612", 3, 0x7FFF},
        {12, "Citt\xE0", "0655", 1, 0x0302}}},
      {"dir delete 6",
       0,
       "",
       {{8, "Rossi", "0612", 3, 0x7FFF}, {12, "Citt\xE0", "0655", 1, 0x0302}}},
      {"dir add 1000 X 1",
       2,
       "zyphone-cli: bad short number 1000\n",
       {{8, "Rossi", "0612", 3, 0x7FFF}, {12, "Citt\xE0", "0655", 1, 0x0302}}},
      {"pdir show",
       0,
       "6607|Casa|0611|-|7fff\n",
       {{8, "Rossi", "0612", 3, 0x7FFF}, {12, "Citt\xE0", "0655", 1, 0x0302}}},
  };
  // Every step checks status, output and the simulator's directory, with the step's args in each
  // failure message.
  for (const Step& s : steps) {
    const CliRun r = RunCli(base + s.args);
    EXPECT_EQ(r.status, s.status) << s.args << "\n" << r.out;
    EXPECT_EQ(r.out, s.out) << s.args;
    EXPECT_EQ(sim->DirectoryEntries(), s.after) << s.args;
  }
  // The added speed dial is listed after 7, in short-number order.
  EXPECT_EQ(RunCli(base + "pdir add 9 Mamma 0644").status, 0);
  EXPECT_EQ(sim->SpeedDials(0x0012),
            (Entries{{7, "Casa", "0611", 0, 0x7FFF}, {9, "Mamma", "0644", 0, 0x7FFF}}));

  // Clearing first leaves only the frames of the dial command.
  sim->ClearReceived();
  EXPECT_EQ(RunCli(base + "dir dial 8").status, 0);
  std::string keys;
  for (const auto& f : sim->Received()) {
    // The subject of each 0xFE14 frame is one key. Dialing 8 sends "7008": the prefix 7, then the
    // short number padded to three digits.
    if (f.code == 0xFE14) keys += static_cast<char>(f.subject);
  }
  EXPECT_EQ(keys, "7008");
}

TEST_F(CliDirTest, ExportAndImport) {
  const std::string out = dir + "/rubrica.csv";
  // The exported file uses semicolons, a header row, and short number, name, number and area, but
  // no routing. That is why Città returns from the import with 0x7FFF instead of 0x0302.
  ASSERT_EQ(RunCli(base + "dir export " + out + " --header").status, 0);
  EXPECT_EQ(ReadFile(out),
            "Numero breve;Nome;Numero di telefono;Area\n5;Rossi;0612;3\n12;Citt\xE0;0655;1\n");
  const CliRun back = RunCli(base + "dir import " + out + " --sep ';' --header");
  EXPECT_EQ(back.status, 0) << back.out;
  EXPECT_EQ(back.out, "Importate 2 voci su 2\n");
  EXPECT_EQ(sim->DirectoryEntries(),
            (Entries{{5, "Rossi", "0612", 3, 0x7FFF}, {12, "Citt\xE0", "0655", 1, 0x7FFF}}));

  // Name and number only, automatic numbers, into the speed dials: the
  // area list has no third field (415) unless a mapping names one.
  std::ofstream(dir + "/two.csv") << "Anna,0601\nBruno,+39 02\n";
  // The import exits 1 and the speed dials still hold only Casa, so nothing was written.
  const CliRun noArea = RunCli(base + "pdir import " + dir + "/two.csv --auto");
  EXPECT_EQ(noArea.status, 1);
  EXPECT_EQ(noArea.out, "Selezionare un campo da cui prelevare\nl'informazione dell'area\n");
  EXPECT_EQ(sim->SpeedDials(0x0012).size(), 1u);
  std::ofstream(dir + "/three.csv") << "Anna,0601,x\nBruno,+39 02,x\n";
  // With --auto the short numbers start at 0. "+39 02" is stored as "003902", with the plus turned
  // into 00 and the space dropped.
  const CliRun ok = RunCli(base + "pdir import " + dir + "/three.csv --auto");
  EXPECT_EQ(ok.status, 0) << ok.out;
  EXPECT_EQ(sim->SpeedDials(0x0012),
            (Entries{{0, "Anna", "0601", 0, 0x7FFF}, {1, "Bruno", "003902", 0, 0x7FFF}}));
  // This mapping combined with --update exits 1 with the short-number field message.
  const CliRun mapped = RunCli(base + "dir import " + dir + "/three.csv --update --map 0,1,2,0");
  EXPECT_EQ(mapped.status, 1);
  EXPECT_EQ(mapped.out, "Selezionare un campo da cui prelevare\nl'informazione del numero breve\n");

  // A last line without a line ending is refused as an invalid format.
  std::ofstream(dir + "/noend.csv") << "5;Rossi;06;1";
  const CliRun noEnd = RunCli(base + "dir import " + dir + "/noend.csv --sep ';'");
  EXPECT_EQ(noEnd.status, 1);
  EXPECT_EQ(noEnd.out, "Formato file non valido\n");
  // A path in a folder that does not exist makes the export fail at opening the file.
  const CliRun missing = RunCli(base + "dir export " + dir + "/no/such/dir.csv");
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "Errore in apertura file\n");
}

}  // namespace
