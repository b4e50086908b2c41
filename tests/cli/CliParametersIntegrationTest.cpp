// zyphone-cli parameters: the system parameters printed and changed through
// the OK sequence, run as a program on throw-away settings folders.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/ShellRun.h"

namespace {

class CliParametersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZY_REQUIRE_CLI_SETTINGS();
    std::string pattern =
        (std::filesystem::temp_directory_path() / "zy-cli-params-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    std::filesystem::create_directories(dir / "machine");
  }
  void TearDown() override {
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }
  // Each call runs the program with its settings roots pointed into this test's folder. Standard
  // error is dropped, so `out` holds only the listing or the message. Standard input is empty, so
  // a prompt cannot wait for input.
  zy::test::ShellRun Run(const std::string& args) const {
    return zy::test::RunShell("XDG_CONFIG_HOME=" + (dir / "user").string() +
                              " XDG_CONFIG_DIRS=" + (dir / "machine").string() + " " +
                              ZY_BINARY_DIR "/tools/cli/zyphone-cli parameters " + args +
                              " 2>/dev/null </dev/null");
  }
  // Looks up "\nname=" in the full listing. The leading newline stops a match on the first line,
  // and the '=' stops a name that only begins with `name` from matching. For "MaskDigits" found at
  // `at`, start is at + 10 + 2, which skips the newline and the '='. The value runs to the next
  // newline, or to the end if there is none.
  std::string Field(const std::string& name) const {
    const std::string out = Run("").out;
    const auto at = out.find("\n" + name + "=");
    // A name absent from the listing gives this marker instead of an empty string, so an empty
    // value and a missing one stay distinct.
    if (at == std::string::npos) return "(missing)";
    const auto start = at + name.size() + 2;
    return out.substr(start, out.find('\n', start) - start);
  }

  std::filesystem::path dir;
};

TEST_F(CliParametersTest, PrintsDefaultsAndRunsOk) {
  const zy::test::ShellRun shown = Run("");
  EXPECT_EQ(shown.status, 0);
  // rfind with position 0 only matches at the start, so this checks that the listing begins with
  // these three lines in this order.
  EXPECT_EQ(shown.out.rfind("CheckCharge=0\nChargeUnits=0\nChargeDecimals=0\n", 0), 0u)
      << shown.out;
  EXPECT_NE(shown.out.find("\nCheckDMD=1\nMaskDigits=0\n"), std::string::npos) << shown.out;

  // The steps run in order against the same folder, so each step sees what the earlier ones
  // stored. Steps that exit non-zero are expected to store nothing, and the checks after the loop
  // rely on that.
  const struct {
    const char* args;
    int status;
    const char* out;
  } steps[] = {
      {"set CheckCharge=1 ChargeUnits=1 ChargeDecimals=5", 0, "OK\n"},
      {"set ChargeUnits=", 1, "Impostazione non valida\n"},
      {"set CheckDMD=0 MaskDigits=0", 1, "Impostazione non valida\n"},
      {"set ChPort=70000", 1, "ChPort: inserire un numero intero compreso tra 1 e 65535.\n"},
      {"set CheckTime=1 CheckOut=1 TableFile=/nonexistent/Table.csv", 1,
       "Impossibile aprire la tabella degli addebiti selezionata\n"},
      {"set CheckDMD=2", 2, ""},
      {"set Nothing=1", 2, ""},
      {"set", 2, ""},
      {"set CheckDMD=0 MaskDigits=4 ChPassword=secret", 0, "OK\n"},
  };
  for (const auto& s : steps) {
    const zy::test::ShellRun r = Run(s.args);
    EXPECT_EQ(r.status, s.status) << s.args;
    EXPECT_EQ(r.out, s.out) << s.args;
  }
  EXPECT_EQ(Field("ChargeDecimals"), "5000");
  EXPECT_EQ(Field("CheckTime"), "0") << "a table that did not load was not stored";
  EXPECT_EQ(Field("MaskDigits"), "4");
  // The password set in the last step is listed as eight asterisks, not as its value.
  EXPECT_EQ(Field("ChPassword"), "********");
  // The file is read under the machine root (XDG_CONFIG_DIRS), not the user root, so this check
  // also shows where `set` writes. The bytes are read whole into `text`.
  std::ifstream ini(dir / "machine/Corvane Applications/Dalmo.ini");
  std::string text((std::istreambuf_iterator<char>(ini)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("15000"), std::string::npos) << text;
}

}  // namespace
