// zyphone-cli calls against the simulator: the list merged from the store
// and the PBX's records, the printed lines, dialling back, deleting, and a
// save that fails.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "pbxsim/Simulator.h"
#include "support/ShellRun.h"

namespace {

namespace fs = std::filesystem;

using CliRun = zy::test::ShellRun;

class CliCallsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zy-cli-calls-XXXXXX";
    data = ::mkdtemp(tmpl);
    pbxsim::Scenario s;
    auto& op = s.AddExtension(0x0010, "200");
    op.password = "1234";
    op.grants.minVersion = 3;
    op.grants.maxVersion = 4;
    s.SetRecord(37, 0x2501, "7");
    for (auto [type, number, day, party] :
         {std::tuple{1, "0612345678", 10, 0}, std::tuple{2, "5551234", 11, 0x0305},
          std::tuple{1, "0612345678", 12, 0}}) {
      pbxsim::CallRecord r;
      r.extensionId = 0x0010;
      r.type = static_cast<uint8_t>(type);
      r.number = number;
      r.year = 2026;
      r.month = 12;
      r.day = day;
      r.hour = 9;
      r.minute = 30;
      r.partyId = static_cast<uint16_t>(party);
      s.AddCallRecord(r);
    }
    sim = std::make_unique<pbxsim::Simulator>(std::move(s));
    ASSERT_TRUE(sim->Start(0));
    base = "--host 127.0.0.1 --port " + std::to_string(sim->Port()) +
           " --timeout-ms 2000 --extension 200 --password 1234 calls ";
  }
  void TearDown() override {
    sim->Stop();
    std::error_code ec;
    fs::remove_all(data, ec);
  }
  CliRun Run(const std::string& args, const fs::path& dataHome) {
    const std::string command =
        "XDG_CONFIG_HOME=" + data.string() + "/config XDG_CONFIG_DIRS=" + data.string() +
        "/config XDG_DATA_HOME=" + dataHome.string() + " " ZY_BINARY_DIR "/tools/cli/zyphone-cli " +
        args + " 2>/dev/null </dev/null";  // the merge traces go to standard error
    return zy::test::RunShell(command);
  }

  fs::path data;
  std::unique_ptr<pbxsim::Simulator> sim;
  std::string base;
};

TEST_F(CliCallsTest, PrintsTheMergedListAndKeepsItAcrossRuns) {
  ZY_REQUIRE_CLI_SETTINGS();
  const CliRun grouped = Run(base + "--save", data);
  ASSERT_EQ(grouped.status, 0) << grouped.out;
  EXPECT_EQ(grouped.out,
            "1|1|2|12/12 09:30|26|0x0000|3|0612345678|0612345678\n"
            "2|2|1|11/12 09:30|26|0x0305|2|5551234|5551234\n");
  EXPECT_TRUE(fs::exists(data / "Dalmo" / "Dlps0010.dat"));

  // The next run reads the store (no call ids) and the PBX sends the same
  // records again: they are the same calls and count once.
  const CliRun again = Run(base, data);
  ASSERT_EQ(again.status, 0) << again.out;
  EXPECT_EQ(again.out, grouped.out);

  const CliRun expanded = Run(base + "--expanded", data);
  ASSERT_EQ(expanded.status, 0) << expanded.out;
  EXPECT_NE(expanded.out.find("|1|10/12 09:30|26|0x0000|1|0612345678|"), std::string::npos)
      << expanded.out;
}

TEST_F(CliCallsTest, DialsAnEntryBack) {
  const CliRun r = Run(base + "--dial 2", data);
  ASSERT_EQ(r.status, 0) << r.out;
  // The client may be gone before the simulator has read its last frames.
  std::string keys;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  do {
    keys.clear();
    for (const auto& f : sim->Received()) {
      if (f.code == 0xFE14) keys += static_cast<char>(f.subject);
    }
    if (keys.size() >= 10) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  } while (std::chrono::steady_clock::now() < until);
  EXPECT_EQ(keys, "7055551234");
  EXPECT_EQ(Run(base + "--dial 9", data).status, 1);
}

TEST_F(CliCallsTest, DeleteRemovesTheStore) {
  ZY_REQUIRE_CLI_SETTINGS();
  ASSERT_EQ(Run(base + "--save", data).status, 0);
  ASSERT_TRUE(fs::exists(data / "Dalmo" / "Dlps0010.dat"));
  const CliRun r = Run(base + "--delete", data);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_FALSE(fs::exists(data / "Dalmo" / "Dlps0010.dat"));
}

TEST_F(CliCallsTest, AFailedSaveExitsWithThree) {
  ZY_REQUIRE_CLI_SETTINGS();
  // The data folder's place is taken by a file: nothing can be written.
  const fs::path blocked = data / "blocked";
  fs::create_directories(blocked);
  std::ofstream(blocked / "Dalmo") << "x";
  const CliRun r = Run(base + "--save", blocked);
  EXPECT_EQ(r.status, 3) << r.out;
}

}  // namespace
