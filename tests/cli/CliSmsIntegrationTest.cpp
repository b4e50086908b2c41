// zyphone-cli sms-parse and sms-run: the list as the send dialog reads it,
// and a run against the simulator on short periods with its report.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "pbxsim/Simulator.h"
#include "support/ShellRun.h"

namespace {

namespace fs = std::filesystem;

class CliSmsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fixed /tmp template is filled in place by mkdtemp. Its result is stored without a null
    // check.
    char tmpl[] = "/tmp/zy-cli-sms-XXXXXX";
    data = ::mkdtemp(tmpl);
  }
  void TearDown() override {
    // `sim` exists only in tests that called StartSim, so it is stopped only when set.
    if (sim) sim->Stop();
    std::error_code ec;
    fs::remove_all(data, ec);
  }
  // Sets up one extension (200, password 1234) and an SMS plan where numbers starting with 999 are
  // refused. It also adds a directory with numbers 111 and 222 for the area run.
  void StartSim() {
    pbxsim::Scenario s;
    auto& op = s.AddExtension(0x0010, "200");
    op.password = "1234";
    op.flags = "40000";
    pbxsim::SmsPlan plan;
    plan.busy = std::chrono::milliseconds(100);
    plan.refusedPrefixes = {"999"};
    s.SetSmsPlan(plan);
    pbxsim::DirectorySection dir;
    dir.digits = 3;
    dir.entries = {{1, "Uno", "111", 3, 0x7FFF}, {2, "Due", "222", 1, 0x7FFF}};
    s.SetDirectory(dir);
    sim = std::make_unique<pbxsim::Simulator>(std::move(s));
    ASSERT_TRUE(sim->Start(0));
  }
  // withErrors defaults to true, which merges standard error into `out`. The send runs pass false,
  // so only standard output is compared.
  zy::test::ShellRun Run(const std::string& args, bool withErrors = true) {
    const std::string command = "XDG_CONFIG_HOME=" + data.string() +
                                "/config XDG_CONFIG_DIRS=" + data.string() +
                                "/config XDG_DATA_HOME=" + data.string() + "/share " +
                                ZY_BINARY_DIR "/tools/cli/zyphone-cli " + args +
                                (withErrors ? " 2>&1" : " 2>/dev/null") + " </dev/null";
    return zy::test::RunShell(command);
  }
  fs::path Write(const std::string& name, const std::string& bytes) {
    const fs::path p = data / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  // Reads the whole file as bytes. A missing file yields an empty string.
  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Port() is read here, so Base() may only be called after StartSim.
  std::string Base() const {
    return "--host 127.0.0.1 --port " + std::to_string(sim->Port()) +
           " --timeout-ms 2000 --extension 200 --password 1234 ";
  }

  fs::path data;
  std::unique_ptr<pbxsim::Simulator> sim;
};

struct ParseCase {
  const char* what;
  std::string bytes;
  // `out` holds warnings on standard error followed by the output lines.
  std::string out;  // standard error first (the warnings), then the lines
};

TEST_F(CliSmsTest, ParsePrintsWarningsRecipientsAndTheCount) {
  // Cleaning example: "+39 333,123 4567" becomes "0039333P1234567", with '+' as 00, blanks
  // dropped, and ',' as P. In the second case the empty third line is still counted, giving 4
  // lines, and a last line without a newline is accepted. CR LF endings and a final newline still
  // give 2 of 2.
  const ParseCase cases[] = {
      {"cleaning", "Rossi;+39 333,123 4567\n",
       "Rossi;0039333P1234567\nImportate 1 voci su 1. Proseguire con l'invio?\n"},
      {"refused lines", "solo nome\nnome;\n\nB;2",
       "Formato non valido a linea 1\nFormato non valido a linea 2\n"
       "Formato non valido a linea 3\nB;2\nImportate 1 voci su 4. Proseguire con l'invio?\n"},
      {"CR LF and a final line feed", "A;1\r\nB;2\r\n",
       "A;1\nB;2\nImportate 2 voci su 2. Proseguire con l'invio?\n"},
  };
  for (const ParseCase& c : cases) {
    // Each case overwrites the same l.txt.
    const fs::path list = Write("l.txt", c.bytes);
    // The warnings go to standard error, unbuffered: they come first.
    const auto r = Run("sms-parse " + list.string());
    EXPECT_EQ(r.status, 0) << c.what;
    EXPECT_EQ(r.out, c.out) << c.what;
  }
  const auto missing = Run("sms-parse " + (data / "manca.txt").string());
  // A missing list exits 1 with the path in the message.
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "Impossibile aprire " + (data / "manca.txt").string() + "\n");
}

TEST_F(CliSmsTest, RunSendsTheListAndWritesTheReportBesideIt) {
  ASSERT_NO_FATAL_FAILURE(StartSim());
  // 333 is accepted. 999 matches the refused prefix, so the expected output shows it tried three
  // times before the report.
  const fs::path list = Write("clienti.txt", "Rossi;333\nBianchi;999\n");
  const auto r = Run(
      Base() + "sms-run " + list.string() + " Ciao --sms-tick-ms 50 --retry-ms 300 --take-ms 250",
      false);
  ASSERT_EQ(r.status, 0) << r.out;
  // The report is written beside the list, and its name is taken from the list's file name without
  // the extension.
  const fs::path report = data / "Invio sms a - clienti -.log";
  EXPECT_EQ(r.out,
            "Importate 2 voci su 2. Proseguire con l'invio?\nSMS 333\nSMS 999\nSMS 999\n"
            "SMS 999\nREPORT " +
                report.string() + "\n");
  const std::string text = Read(report);
  // Times are the local minutes of the last attempts.
  const std::string pattern =
      "Report di invio del messaggio:\nCiao\n"
      "Invio sms a;Rossi;333;[0-9]{2}/[0-9]{2}/[0-9]{4} [0-9]{2}:[0-9]{2};positivo\n"
      "Invio sms a;Bianchi;999;[0-9]{2}/[0-9]{2}/[0-9]{4} [0-9]{2}:[0-9]{2};negativo\n";
  EXPECT_TRUE(testing::internal::RE::FullMatch(text, testing::internal::RE(pattern))) << text;
}

TEST_F(CliSmsTest, AreaRunTakesTheAreasEntries) {
  ZY_REQUIRE_CLI_SETTINGS();  // the WiFi settings and the data folder
  ASSERT_NO_FATAL_FAILURE(StartSim());
  // An area run takes recipients from the directory instead of a list file. The report then goes
  // under XDG_DATA_HOME.
  const auto r = Run(Base() + "sms-run --area 3 Avviso --sms-tick-ms 50", false);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.substr(0, 8), "SMS 111\n");
  ASSERT_EQ(sim->Outbox().size(), 1u);
  EXPECT_EQ(sim->Outbox()[0].number, "111");
  EXPECT_TRUE(sim->Outbox()[0].taken);
  const fs::path report = data / "share" / "Dalmo" / "Invio sms a area - 2 -.log";
  EXPECT_NE(r.out.find("REPORT " + report.string()), std::string::npos) << r.out;
  // The first 58 characters stop just before the time field.
  EXPECT_EQ(Read(report).substr(0, 58),
            "Report di invio del messaggio:\nAvviso\nInvio sms a;Uno;111;");
}

}  // namespace
