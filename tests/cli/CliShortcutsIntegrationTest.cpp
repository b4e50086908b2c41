// zyphone-cli shortcuts run as a program against the simulator, with the
// shortcut file in a throw-away data folder.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "pbxsim/Simulator.h"
#include "support/ShellRun.h"

namespace {

using Bytes = std::vector<uint8_t>;

// An operator with three keys faces a shortcut file kept per extension under the data folder. Each
// step checks three things: the exit status, the listing, and the exact file bytes.
class CliShortcutsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZY_REQUIRE_CLI_SETTINGS();
    std::string pattern =
        (std::filesystem::temp_directory_path() / "zy-cli-shortcuts-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    std::filesystem::create_directories(dir / "config");
    pbxsim::Scenario s;
    auto& op = s.AddExtension(0x8010, "200");
    op.password = "1";
    op.grants.operatorFlag = true;
    // These three keys give the P rows the table offers, so P3 exists and P4 does not.
    op.keys = {"18011", "18030", "14002"};
    s.AddExtension(0x8011, "201");
    s.AddExtension(0x8030, "101");
    sim = std::make_unique<pbxsim::Simulator>(std::move(s));
    ASSERT_TRUE(sim->Start(0));
  }
  void TearDown() override {
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }
  // `data` is XDG_DATA_HOME; `errors` sends standard error to the output.
  zy::test::ShellRun Run(const std::string& args, const std::filesystem::path& data,
                         bool errors = false) const {
    // Configuration home and dirs share one folder. Only the data folder changes between calls,
    // which AFileThatCannotBeWrittenKeepsTheOldOne relies on.
    return zy::test::RunShell(
        "XDG_CONFIG_HOME=" + (dir / "config").string() +
        " XDG_CONFIG_DIRS=" + (dir / "config").string() + " XDG_DATA_HOME=" + data.string() +
        " " ZY_BINARY_DIR "/tools/cli/zyphone-cli --host 127.0.0.1 --port " +
        std::to_string(sim->Port()) + " --timeout-ms 2000 --extension 200 --password 1 " + args +
        (errors ? " 2>&1" : " 2>/dev/null") + " </dev/null");
  }
  // The path assumes the data folder is dir/"data". The file name carries the operator's id 8010.
  std::filesystem::path File() const { return dir / "data/Dalmo/DlAc8010.bin"; }
  // A missing file opens in a failed state and reads as no bytes. So an expected `{}` means no
  // file exists.
  Bytes FileBytes() const {
    std::ifstream in(File(), std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // Creates the parent folders first so a fresh data folder can be written to directly.
  void WriteFile(const Bytes& bytes) const {
    std::filesystem::create_directories(File().parent_path());
    std::ofstream out(File(), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }

  std::filesystem::path dir;
  std::unique_ptr<pbxsim::Simulator> sim;
};

// The exact bytes expected after setting Messaggi=Ctrl+F5 and P3=Alt+F1. They are used both as an
// expected result and as a starting file.
const Bytes kMessagesAndP3 = {0x08, 0, 0x74, 0, 0x10, 0, 0x10, 0, 0x70, 0, 0x02, 0xF8};

// The steps share one file, so each starts from the bytes the previous step left.
TEST_F(CliShortcutsTest, SetListAndClearRowsThroughTheTable) {
  const struct {
    const char* args;
    int status;
    const char* out;
    Bytes file;
  } steps[] = {
      {"shortcuts", 0, "", {}},
      {"shortcuts set Messaggi=Ctrl+F5 P3=Alt+F1", 0, "Messaggi|Ctrl|F5\nP3|Alt|F1\n",
       kMessagesAndP3},
      {"shortcuts", 0, "Messaggi|Ctrl|F5\nP3|Alt|F1\n", kMessagesAndP3},
      // Rows print in the table's order; texts with blanks and accents.
      {"shortcuts set 'Sgancio=Nessuno+F9' 'Freccia a sinistra=Ctrl+Alt+Shift+Pagina giù'",
       0,
       "Sgancio|Nessuno|F9\nFreccia a sinistra|Ctrl+Alt+Shift|Pagina giù\nMessaggi|Ctrl|F5\n"
       "P3|Alt|F1\n",
       {0x00, 0, 0x78, 0, 0x00, 0, 0x1C, 0, 0x22, 0, 0x04, 0,
        0x08, 0, 0x74, 0, 0x10, 0, 0x10, 0, 0x70, 0, 0x02, 0xF8}},
      // Empty clears the row; a second change of the same row wins.
      {"shortcuts set Sgancio= 'Freccia a sinistra=' Messaggi=Alt+F1 Messaggi=Ctrl+F5", 0,
       "Messaggi|Ctrl|F5\nP3|Alt|F1\n", kMessagesAndP3},
      // Clearing a row without a shortcut changes nothing.
      {"shortcuts set Sgancio=", 0, "Messaggi|Ctrl|F5\nP3|Alt|F1\n", kMessagesAndP3},
  };
  for (const auto& s : steps) {
    // Every file check reads the same File() path, since each call uses the dir/"data" data
    // folder.
    const zy::test::ShellRun r = Run(s.args, dir / "data");
    EXPECT_EQ(r.status, s.status) << s.args;
    EXPECT_EQ(r.out, s.out) << s.args;
    EXPECT_EQ(FileBytes(), s.file) << s.args;
  }
}

// Every bad command exits 2 with its message on the merged standard error, and the file stays byte
// for byte as written. Names are matched case-sensitively, since "messaggi" is refused.
TEST_F(CliShortcutsTest, UnknownRowsAndShortcutsChangeNothing) {
  WriteFile(kMessagesAndP3);
  const struct {
    const char* args;
    const char* message;
  } cases[] = {
      {"shortcuts set Nessuno=Ctrl+F5", "no row Nessuno=Ctrl+F5"},
      {"shortcuts set P4=Alt+F1", "no row P4=Alt+F1"},  // the PBX has three keys
      {"shortcuts set Messaggi", "no row Messaggi"},
      {"shortcuts set messaggi=Ctrl+F5", "no row messaggi"},
      {"shortcuts set P3=Alt+F13", "no shortcut Alt+F13"},
      {"shortcuts set P3=Alt", "no shortcut Alt"},
      {"shortcuts set P3=F1", "no shortcut F1"},
      {"shortcuts set P3=Alt+", "no shortcut Alt+"},
      {"shortcuts set P3=Ctrl+Alt", "no shortcut Ctrl+Alt"},
      // A good change before a bad one is not made either.
      {"shortcuts set Sgancio=Ctrl+F2 P3=Meta+F1", "no shortcut Meta+F1"},
      {"shortcuts set", "usage: zyphone-cli shortcuts"},
      {"shortcuts list", "usage: zyphone-cli shortcuts"},
  };
  for (const auto& c : cases) {
    // The third argument sends standard error into `out`, where the usage and "no row"/"no
    // shortcut" messages are looked for.
    const zy::test::ShellRun r = Run(c.args, dir / "data", true);
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << "\n" << r.out;
    EXPECT_EQ(FileBytes(), kMessagesAndP3) << c.args;
  }
}

TEST_F(CliShortcutsTest, RecordsWithoutARowAreCarried) {
  // P21 (no such key here) and a record the table does not place twice.
  WriteFile({0x10, 0, 0x71, 0, 0x14, 0xF8, 0x08, 0, 0x74, 0, 0x10, 0});
  const zy::test::ShellRun r = Run("shortcuts set P3=Alt+F1", dir / "data");
  EXPECT_EQ(r.status, 0);
  // The listing shows only rows the table places. The carried record prints nothing.
  EXPECT_EQ(r.out, "Messaggi|Ctrl|F5\nP3|Alt|F1\n");
  // The rewritten file holds the table's rows first, then the record with no row, kept unchanged
  // at the end.
  EXPECT_EQ(FileBytes(), (Bytes{0x08, 0, 0x74, 0, 0x10, 0, 0x10, 0, 0x70, 0, 0x02, 0xF8, 0x10, 0,
                                0x71, 0, 0x14, 0xF8}));
}

TEST_F(CliShortcutsTest, AFileThatCannotBeWrittenKeepsTheOldOne) {
  // The temporary file's name taken by a folder: the write fails even for root.
  std::filesystem::create_directories(dir / "data/Dalmo/DlAc8010.bin.new");
  // A data folder below a plain file cannot be made.
  std::ofstream(dir / "plain") << "x";
  // The first case blocks the temporary file the write uses. The second puts the data folder below
  // a plain file, so its folders cannot be made.
  const struct {
    std::filesystem::path data;
    std::filesystem::path file;
  } cases[] = {
      {dir / "data", File()},
      {dir / "plain", dir / "plain/Dalmo/DlAc8010.bin"},
  };
  // Written after the blocking folder exists, so both cases start from the same good file.
  WriteFile(kMessagesAndP3);
  for (const auto& c : cases) {
    const zy::test::ShellRun r = Run("shortcuts set P3= Sgancio=Ctrl+F2", c.data);
    EXPECT_EQ(r.status, 1) << c.data;
    // The message names the file path for that data folder, and says the new shortcuts last only
    // until the program closes.
    EXPECT_EQ(r.out, "Impossibile salvare le scorciatoie da tastiera in " + c.file.string() +
                         ". Le nuove scorciatoie sono attive fino alla chiusura del programma.\n")
        << c.data;
    EXPECT_EQ(FileBytes(), kMessagesAndP3) << c.data;
  }
  // Nothing was written into the blocking folder.
  EXPECT_TRUE(std::filesystem::is_empty(dir / "data/Dalmo/DlAc8010.bin.new"));
}

}  // namespace
