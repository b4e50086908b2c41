// zyphone-cli's wifi commands against the gateway stand-in, with the
// phone's WiFi settings in a throw-away folder.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "support/ShellRun.h"
#include "support/WifiGatewayProcess.h"

namespace {

using CliRun = zy::test::ShellRun;

// Each test gets its own temporary folder and gateway process. TearDown removes the folder, so
// settings written by Store in one test never reach the next.
class CliWifiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "zy-cli-wifi-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // Writes the same settings file under both config and etc. The run exposes these as
  // XDG_CONFIG_HOME and XDG_CONFIG_DIRS, so the CLI finds the settings whichever of the two it
  // reads. Each setting becomes its own INI section holding one quoted Value.
  void Store(const std::map<std::string, std::string>& settings) {
    for (const char* root : {"config", "etc"}) {
      std::filesystem::create_directories(dir / root / "Corvane Applications");
      std::ofstream ini(dir / root / "Corvane Applications" / "Dalmo.ini");
      for (const auto& [name, value] : settings)
        ini << "[" << name << "]\nValue=\"" << value << "\"\n\n";
    }
  }
  // Both tests call this only after gw.Start, so the port written is the one the gateway was
  // started on. The mode argument lets a test turn the WiFi service off with "0" while keeping the
  // rest.
  void StoreGateway(const std::string& mode = "1") {
    Store({{"WifiEnable", mode},
           {"WifiIpAddress", "127.0.0.1"},
           {"WifiLanHost", "127.0.0.1"},
           {"WifiPort", std::to_string(gw.Port())},
           {"WifiPassword", "secret"}});
  }
  // Standard error and input are detached, so only what the CLI prints on standard output is
  // compared.
  CliRun Run(const std::string& args) const {
    // The gateway is reached directly, whatever proxy the run has.
    return zy::test::RunShell(
        "env -u http_proxy -u https_proxy -u HTTPS_PROXY -u all_proxy "
        "-u ALL_PROXY XDG_CONFIG_HOME=" +
        (dir / "config").string() + " XDG_CONFIG_DIRS=" + (dir / "etc").string() +
        " " ZY_BINARY_DIR "/tools/cli/zyphone-cli " + args + " 2>/dev/null </dev/null");
  }

  std::filesystem::path dir;
  zy::test::WifiGatewayProcess gw;
};

TEST_F(CliWifiTest, CheckAndAdd) {
  ZY_REQUIRE_CLI_SETTINGS();
  const std::string plans = (dir / "plans.json").string();
  std::ofstream(plans) << R"([{"id": 12, "price": "0.29", "name": "Caff\u00e8"},
                             {"id": 13, "price": "4.5", "name": "Settimana"}])";
  ASSERT_TRUE(gw.Start({"--plans", plans}));
  StoreGateway();
  // Every run prints this header first, whether the request then succeeds or fails. It lists each
  // plan with its index, id, name and price in hundredths, so 0.29 becomes 29 and 4.5 becomes 450.
  const std::string header = "WIFI|1\nPLAN|0|12|Caff\xC3\xA8|29\nPLAN|1|13|Settimana|450\n";
  struct Case {
    std::string args;
    std::string gatewayCommand;
    int status;
    std::string out;
  };
  const Case cases[] = {
      {"wifi check", "", 0, header},
      {"wifi add 101 13", "password ab-12", 0, header + "OK|101|ab-12\n"},
      {"wifi add 101 12", "fault account_add=status:503", 1, header + "ERR|Errore -001-503\n"},
      {"wifi add 101 12", "fault account_add=no-passwords", 1, header + "ERR|Errore -001-200\n"},
      {"wifi add 101 12 --request-timeout-ms 300", "fault account_add=hang", 1,
       header + "ERR|Errore -001-28\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args + " / " + c.gatewayCommand);
    // A fault or fixed password is set on the gateway just before the run that should meet it.
    if (!c.gatewayCommand.empty()) {
      ASSERT_EQ(gw.Command(c.gatewayCommand), "ok");
    }
    const CliRun r = Run(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    // Clearing after every case means the next case starts from a gateway without the earlier
    // fault.
    ASSERT_EQ(gw.Command("clear"), "ok");
  }
}

TEST_F(CliWifiTest, ServiceOffOrGatewaySilent) {
  ZY_REQUIRE_CLI_SETTINGS();
  // device_status hangs for the whole test. The first run, with the service off, still answers at
  // once with WIFI|0.
  ASSERT_TRUE(gw.Start({"--fault", "device_status=hang"}));
  StoreGateway("0");
  CliRun r = Run("wifi check");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "WIFI|0\nERR|Servizio WiFi non configurato\n");
  StoreGateway("1");
  // With the service on, the hanging gateway is given up on after the 300 ms timeouts, and the
  // message differs from the one for a switched-off service.
  r = Run("wifi add 101 12 --connect-timeout-ms 300 --request-timeout-ms 300");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "WIFI|0\nERR|Il gateway WiFi non risponde\n");
  // A missing plan or a plan that is not a number is refused with status 2, apart from the 1 of a
  // failed request.
  EXPECT_EQ(Run("wifi add 101").status, 2);
  EXPECT_EQ(Run("wifi add 101 x").status, 2);
}

}  // namespace
