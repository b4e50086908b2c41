// zyphone-cli queue and messages run as a program against the simulator.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "pbxsim/Simulator.h"
#include "support/ShellRun.h"

namespace {

using namespace std::chrono_literals;

// Unlike the other fixtures, the settings folder is a fixed one under the build tree shared by
// every run. Standard error is merged into `out`, so error text counts as output here.
zy::test::ShellRun RunCli(const std::string& args) {
  const std::string command = "XDG_CONFIG_HOME=" ZY_BINARY_DIR "/cli-test-config " +
                              std::string("XDG_CONFIG_DIRS=" ZY_BINARY_DIR "/cli-test-config ") +
                              ZY_BINARY_DIR "/tools/cli/zyphone-cli " + args + " 2>&1 </dev/null";
  return zy::test::RunShell(command);
}

class CliQueueMsgTest : public ::testing::Test {
 protected:
  // The operator (200) logs in on every run. The desk extension (201) gives the mailbox and queue
  // a named internal party. The directory entry lets an external number be shown by its name.
  void SetUp() override {
    pbxsim::Scenario s;
    auto& op = s.AddExtension(0x8010, "200");
    op.password = "1";
    op.grants.operatorFlag = true;
    op.grants.edition = pbxsim::edition::kHotel;
    auto& desk = s.AddExtension(0x8011, "201");
    desk.name = "Rossi";
    pbxsim::DirectorySection dir;
    dir.digits = 3;
    dir.entries.push_back({1, "Hotel Roma", "0611111111", 1, 0x7FFF});
    s.SetDirectory(dir);
    s.SetRecordTexts(0x8010, 0x3000, {"8011", "3050905", "201", "Chiamare\tla reception"});
    s.SetRecordTexts(0x8010, 0x3001, {"7FFF", "20C1200", "0611111111", "Men\xF9"});
    s.SetRecordTexts(0x8011, 0x3000, {"8010", "1010101", "200", "non mio"});
    sim = std::make_unique<pbxsim::Simulator>(std::move(s));
    // Start(0) is given port 0. The real port is read back through Port() when the command line is
    // built.
    ASSERT_TRUE(sim->Start(0));
    base = "--host 127.0.0.1 --port " + std::to_string(sim->Port()) +
           " --timeout-ms 2000 --extension 200 --password 1 ";
  }
  std::unique_ptr<pbxsim::Simulator> sim;
  std::string base;
};

TEST_F(CliQueueMsgTest, QueuePrintsEachChangeAsThePanelHearsIt) {
  std::string first, second;
  // The thread plays the PBX side. It waits up to 500 × 10 ms = 5 s for the CLI to log in, then
  // queues one external and one internal call and removes the first call twice.
  std::thread pbx([&] {
    for (int i = 0; i < 500 && !sim->Login().loggedIn; ++i) std::this_thread::sleep_for(10ms);
    const auto a = sim->QueueIn("0611111111", true);
    const auto b = sim->QueueIn("201", false);
    // If either call cannot be queued, the thread returns with `first` still empty, and the ASSERT
    // after the join fails.
    if (!a || !b) return;
    char text[9];
    // Each call id is four bytes printed as eight uppercase hex digits. The ninth byte of `text`
    // holds the terminating NUL.
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X", (*a)[0], (*a)[1], (*a)[2], (*a)[3]);
    first = text;
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X", (*b)[0], (*b)[1], (*b)[2], (*b)[3]);
    second = text;
    (void)sim->QueueOut(*a);
    (void)sim->QueueOut(*a);  // gone already: nothing
  });
  const auto r = RunCli(base + "queue 2");
  // Joining before any check is needed because the thread writes `first` and `second`.
  pbx.join();
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "+ " + first + " E Hotel Roma\n+ " + second + " I 201\n- " + first + "\n");
}

TEST_F(CliQueueMsgTest, MessagesPrintTheOwnMailboxInThePanelsOrder) {
  const auto r = RunCli(base + "messages");
  EXPECT_EQ(r.status, 0) << r.out;
  // The tab in the stored text comes out as a space. The operator's records appear in this order,
  // and the other mailbox's record is absent.
  EXPECT_EQ(r.out,
            "Da|Ricevuto|Testo\n201-Rossi|05/03 09:05|Chiamare la reception\n"
            "0611111111-Hotel Roma|12/02 18:00|Menù\n");
  sim->SetUnanswered(0xFE10, true);
  // The shorter timeout keeps the unanswered read from holding the test for the full 2000 ms.
  const auto failed = RunCli(base + "--timeout-ms 300 messages");
  // Unanswered reads: an error, never an empty mailbox.
  EXPECT_NE(failed.status, 0);
  EXPECT_EQ(failed.out.find("Da|Ricevuto|Testo"), std::string::npos) << failed.out;
  EXPECT_FALSE(failed.out.empty());
}

}  // namespace
