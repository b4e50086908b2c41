// zyphone-cli keys and press run as a program against the simulator.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "pbxsim/Simulator.h"
#include "support/ShellRun.h"

namespace {

using namespace std::chrono_literals;

// Stdin is /dev/null and stderr is merged into `out`.
zy::test::ShellRun RunCli(const std::string& args) {
  const std::string command = "XDG_CONFIG_HOME=" ZY_BINARY_DIR "/cli-test-config " +
                              std::string("XDG_CONFIG_DIRS=" ZY_BINARY_DIR "/cli-test-config ") +
                              ZY_BINARY_DIR "/tools/cli/zyphone-cli " + args + " 2>&1 </dev/null";
  return zy::test::RunShell(command);
}

// Operator 200 runs the hotel edition with five stored keys. Room 101 has flags "10", and record
// 0x2001/9217 holds 600, which is also the number of the media service.
class CliKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pbxsim::Scenario s;
    auto& op = s.AddExtension(0x8010, "200");
    op.password = "1";
    op.grants.operatorFlag = true;
    op.grants.edition = pbxsim::edition::kHotel;
    op.keys = {"18011", "18030", "14002", "12001", "10010"};
    auto& desk = s.AddExtension(0x8011, "201");
    desk.name = "Rossi";
    auto& room = s.AddExtension(0x8030, "101");
    room.name = "Camera 101";
    room.flags = "10";
    s.SetRecord(0x2001, 9217, "600");
    pbxsim::MediaService echo;
    echo.number = "600";
    s.AddMediaService(echo);
    s.SetSystemOptions(0x8);
    s.SetDialPause(0ms);
    sim = std::make_unique<pbxsim::Simulator>(std::move(s));
    ASSERT_TRUE(sim->Start(0));
    base = "--host 127.0.0.1 --port " + std::to_string(sim->Port()) +
           " --timeout-ms 2000 --extension 200 --password 1 ";
  }
  std::unique_ptr<pbxsim::Simulator> sim;
  std::string base;
};

TEST_F(CliKeysTest, KeysPrintTheRowsOfBothViews) {
  // Each row is the key index, a value, and the label. The hotel view keeps only the room key,
  // with 27 in place of 24.
  const auto all = RunCli(base + "keys");
  EXPECT_EQ(all.status, 0) << all.out;
  EXPECT_EQ(all.out,
            "0|0|P1 201-Rossi\n1|24|P2 101-Camera 101\n2|12|P3 Urbana:  2\n"
            "3|6|P4 600\n4|0|P5\n");
  const auto hotel = RunCli(base + "keys --hotel");
  EXPECT_EQ(hotel.status, 0) << hotel.out;
  EXPECT_EQ(hotel.out, "1|27|P2 101-Camera 101\n");
  // The PBX was told of each view.
  size_t on = 0, off = 0;
  // Each of the two `keys` runs sends one 0xFE1A frame for 0x8010. A nonzero param1 counts as on,
  // zero as off.
  for (const auto& f : sim->Received()) {
    if (f.code != 0xFE1A) continue;
    EXPECT_EQ(f.subject, 0x8010);
    (f.param1 ? on : off) += 1;
  }
  EXPECT_EQ(on, 1u);
  EXPECT_EQ(off, 1u);
  EXPECT_EQ(sim->RecordText(0x8010, 274), "100");
}

TEST_F(CliKeysTest, WatchPrintsLampsAndLabelsAsThePanelAppliesThem) {
  // The PBX thread sends only after the client's 'p' key. It gives up after 5 s, and then the
  // output check below fails.
  std::thread pbx([&] {
    // After the phone's 'p' the panel is up.
    if (!sim->WaitForFrame(
            [](const pbxsim::Frame& f) { return f.code == 0xFE14 && f.subject == 'p'; }, 5s)) {
      return;
    }
    sim->SendKeyLamp(1, 1);
    sim->SendKeyLamp(1, 1);  // unchanged: not printed
    sim->SendKeyLamp(0, 5);
    sim->SendKeyLabel(0x2001, "0699");
    sim->SendKeyLabel(0x2001, "0699");  // equal: not printed
    sim->SendKeyLabel(0x2001, std::nullopt);
    sim->SendKeyLabel(0x7777, "x");  // no such key
  });
  const auto r = RunCli(base + "keys --hotel --watch 1");
  pbx.join();
  EXPECT_EQ(r.status, 0) << r.out;
  // Repeated lamps and labels print nothing. A label for 0x2001 shows on key 3 (P4), a cleared
  // label prints "-", and the unknown key prints nothing.
  EXPECT_EQ(r.out, "1|27|P2 101-Camera 101\nKEY 1 1 28\nKEY 0 5 1\nLABEL 3 P4 0699\nLABEL 3 -\n");
}

TEST_F(CliKeysTest, PressSendsTheKeyAndThePbxDials) {
  // Pressing key 3 makes the PBX dial that key's stored number, 600, which is the one call record
  // checked below.
  const auto r = RunCli(base + "press 3");
  EXPECT_EQ(r.status, 0) << r.out;
  // The stored number's call was placed: it left its record when the
  // client went away.
  ASSERT_TRUE(sim->WaitForDisconnect(5s));
  const auto records = sim->CallRecords(0x8010);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].number, "600");
  EXPECT_TRUE(sim->WaitForFrame(
      [](const pbxsim::Frame& f) { return f.code == 0xFE14 && f.subject == 0x8003; }, 1s));
  // A missing index, 2048, a non-number, --watch without a count and an unknown option each exit
  // 2.
  for (const char* bad : {"press", "press 2048", "press x", "keys --watch", "keys --other"}) {
    EXPECT_EQ(RunCli(base + bad).status, 2) << bad;
  }
}

}  // namespace
