// zyphone-cli charges: the charge records of extensions or account codes
// from the simulator, costed with the stored tariff settings, printed or
// written as the lines of the charge documentation file.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "pbxsim/Simulator.h"
#include "support/ShellRun.h"

namespace {

using namespace std::chrono_literals;

using CliRun = zy::test::ShellRun;

// Each test gets a fresh temp directory holding the tariff settings, and a simulator loaded with
// three charge records.
class CliChargesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "zy-cli-charges-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    // Pulse charging at 0.1200 per pulse.
    for (const char* root : {"config", "etc"}) {
      std::filesystem::create_directories(dir / root / "Corvane Applications");
      std::ofstream ini(dir / root / "Corvane Applications" / "Dalmo.ini");
      ini << "[CheckCharge]\nValue=\"1\"\n\n[ChargeValue]\nValue=\"1200\"\n\n"
             "[CheckTime]\nValue=\"0\"\n\n";
    }
    pbxsim::Scenario s;
    auto& op = s.AddExtension(0x0010, "200");
    op.password = "1";
    op.name = "Reception";
    op.grants.operatorFlag = true;
    auto& bar = s.AddExtension(0x0011, "201");
    bar.password = "1";
    bar.name = "Bar";
    const pbxsim::ChargeTime t{2026, 12, 14, 10, 0, 0};
    // Extension 201 gets one external and one internal charge, and 200 gets a credit of -5. The
    // external charge and the credit both carry account code 7, which is why "charges code 7"
    // lists them both.
    s.AddCharge(pbxsim::ExternalCharge(0x0011, t, "0212345", 60, 70, 2, 7));
    s.AddCharge(pbxsim::InternalCharge(0x0011, t, "200", 30, 40));
    s.AddCharge(pbxsim::ChargeOrCredit(0x0010, t, false, "200", -5, 7));
    sim = std::make_unique<pbxsim::Simulator>(std::move(s));
    ASSERT_TRUE(sim->Start(0));
  }
  void TearDown() override {
    sim->Stop();
    std::filesystem::remove_all(dir);
  }
  CliRun Run(const std::string& args) const {
    const std::string command =
        "XDG_CONFIG_HOME=" + (dir / "config").string() +
        " XDG_CONFIG_DIRS=" + (dir / "etc").string() +
        " " ZY_BINARY_DIR "/tools/cli/zyphone-cli --host 127.0.0.1 --port " +
        std::to_string(sim->Port()) + " --timeout-ms 500 --extension 200 --password 1 " + args +
        " 2>/dev/null </dev/null";
    return zy::test::RunShell(command);
  }
  std::filesystem::path dir;
  std::unique_ptr<pbxsim::Simulator> sim;
};

// The cost column follows from the settings: 2 pulses × 0.1200 per pulse = 0.2400. The internal
// call has no pulses and no cost.
const char* const kBarLines =
    "201-Bar;;1;0212345;;7;14/12/26 10:00:00;00:00:10;00:01:10;2;0.2400\n"
    "201-Bar;;;200-Reception;;;14/12/26 10:00:00;00:00:10;00:00:40;;\n";

TEST_F(CliChargesTest, PrintsWritesAndClears) {
  ZY_REQUIRE_CLI_SETTINGS();
  // A usage error exits with 2. An extension that does not exist exits with 1, and 65536, one past
  // the 16-bit range, is refused as a usage error.
  const struct {
    std::string args;
    int status;
    std::string out;
  } cases[] = {
      {"charges ext 201", 0, kBarLines},
      {"charges code 7", 0,
       "201-Bar;;1;0212345;;7;14/12/26 10:00:00;00:00:10;00:01:10;2;0.2400\n"
       "200-Reception;;;200;;7;14/12/26 10:00:00;;;;-0,05\n"},
      {"charges ext 999", 1, ""},
      {"charges code 65536", 2, ""},
      {"charges code 1x", 2, ""},
      {"charges room 201", 2, ""},
  };
  for (const auto& c : cases) {
    const CliRun r = Run(c.args);
    EXPECT_EQ(r.status, c.status) << c.args;
    EXPECT_EQ(r.out, c.out) << c.args;
  }
  const auto file = dir / "doc.txt";
  // The file is written with the lines of both extensions, and --clear then empties the PBX's
  // records.
  EXPECT_EQ(Run("charges ext 201,200 --clear --out " + file.string()).status, 0);
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  EXPECT_EQ(s.str(),
            std::string(kBarLines) + "200-Reception;;;200;;7;14/12/26 10:00:00;;;;-0,05\n");
  EXPECT_TRUE(sim->Charges().empty()) << "cleared";
  EXPECT_EQ(Run("charges ext 201").out, "");
  // A place that cannot be written: nothing is asked.
  sim->AddCharge(pbxsim::InternalCharge(0x0011, {2026, 1, 1, 0, 0, 0}, "200", 1, 2));
  // The output directory does not exist. The file is opened before the clear, so the run stops and
  // the new record survives.
  const CliRun bad = Run("charges ext 201 --clear --out " + (dir / "no" / "x.txt").string());
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.out, "cannot open the file\n");
  EXPECT_EQ(sim->Charges().size(), 1u);
}

}  // namespace
