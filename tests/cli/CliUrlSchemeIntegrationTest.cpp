// zyphone-cli url-scheme: "Registra" and "De-registra" of zizovu: links run
// headless as a program, in throw-away XDG folders: what each command
// line answers and leaves in the user's applications folder and
// mimeapps.list.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/ShellRun.h"

namespace {

struct UrlSchemeCase {
  const char* name;
  const char* args;  // after "url-scheme"; PROGRAM stands for a real program
  int status;
  const char* out;
  bool entry;            // the user's zyphone-zizovu.desktop is there afterwards
  const char* mimeApps;  // mimeapps.list afterwards ("" when missing)
};

class CliUrlSchemeTest : public ::testing::TestWithParam<UrlSchemeCase> {
 protected:
  void SetUp() override {
    ZY_REQUIRE_CLI_SETTINGS();
    std::string pattern =
        (std::filesystem::temp_directory_path() / "zy-cli-scheme-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }
  zy::test::ShellRun Run(std::string args) const {
    const std::string program = ZY_BINARY_DIR "/tools/cli/zyphone-cli";
    for (auto at = args.find("PROGRAM"); at != std::string::npos; at = args.find("PROGRAM"))
      args.replace(at, 7, program);
    return zy::test::RunShell("XDG_DATA_HOME=" + (dir / "data").string() +
                              " XDG_CONFIG_HOME=" + (dir / "config").string() + " " + program +
                              " url-scheme " + args + " 2>/dev/null </dev/null");
  }
  std::string Read(const std::filesystem::path& path) const {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::filesystem::path dir;
};

TEST_P(CliUrlSchemeTest, AnswersAndLeaves) {
  const UrlSchemeCase& c = GetParam();
  const zy::test::ShellRun r = Run(c.args);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(std::filesystem::exists(dir / "data/applications/zyphone-zizovu.desktop"), c.entry);
  EXPECT_EQ(Read(dir / "config/mimeapps.list"), c.mimeApps);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliUrlSchemeTest,
    ::testing::Values(UrlSchemeCase{"RegisterAProgram", "register PROGRAM", 0, "registered\n", true,
                                    "[Default Applications]\n"
                                    "x-scheme-handler/zizovu=zyphone-zizovu.desktop;\n"},
                      // A phone that is not there is never registered.
                      UrlSchemeCase{"RegisterAMissingProgram", "register /nonexistent/zyphone", 1,
                                    "", false, ""},
                      UrlSchemeCase{"Remove", "remove", 0, "removed\n", false,
                                    "[Removed Associations]\n"
                                    "x-scheme-handler/zizovu=zyphone-zizovu.desktop;\n"},
                      UrlSchemeCase{"NoSubcommand", "", 2, "", false, ""},
                      UrlSchemeCase{"UnknownSubcommand", "add", 2, "", false, ""},
                      UrlSchemeCase{"RemoveTakesNoProgram", "remove PROGRAM", 2, "", false, ""}),
    [](const ::testing::TestParamInfo<UrlSchemeCase>& info) { return info.param.name; });

}  // namespace
