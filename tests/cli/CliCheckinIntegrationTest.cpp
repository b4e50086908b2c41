// zyphone-cli checkin and group against the simulator and the gateway
// stand-in (tools/wifigw): three rooms checked in with WiFi (the frames in
// order, the credentials bytes, the charges, the description file), a PBX
// that leaves the check-in unanswered, a gateway error, WiFi asked where no
// plan is offered, and the bare group that only shows.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pbxsim/Charges.h"
#include "pbxsim/Frame.h"
#include "pbxsim/Rooms.h"
#include "pbxsim/Simulator.h"
#include "support/ShellRun.h"

namespace {

using CliRun = zy::test::ShellRun;

// The gateway stand-in as a child process on a free port.
class Gateway {
 public:
  // The parent learns the gateway's port by reading the child's stdout through a pipe. It reads
  // until the "wifigw listening on ...:port" line and parses the number after the last colon. If
  // exec fails, the child exits with 127, the pipe reaches EOF, port_ stays 0 and Start returns
  // false.
  bool Start(const std::vector<std::string>& extra, const std::filesystem::path& log) {
    int out[2];
    if (::pipe(out) != 0) return false;
    pid_ = ::fork();
    // In the child, stdout becomes the pipe's write end, so the listening line reaches the parent.
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      ::close(out[0]);
      std::vector<std::string> args = {
          "python3", ZY_SOURCE_DIR "/tools/wifigw/wifigw.py", "--port", "0", "--log", log.string()};
      args.insert(args.end(), extra.begin(), extra.end());
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execvp("python3", argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    FILE* f = ::fdopen(out[0], "r");
    char line[256];
    while (f && std::fgets(line, sizeof line, f)) {
      const std::string l = line;
      const auto colon = l.rfind(':');
      if (l.starts_with("wifigw listening on ") && colon != std::string::npos) {
        port_ = std::stoi(l.substr(colon + 1));
        break;
      }
    }
    // The read end is kept open until the destructor, so the child can go on writing to its stdout
    // for as long as it runs.
    out_ = f;
    return port_ > 0;
  }
  // The process is stopped with SIGTERM and reaped, so no zombie is left. If Start never forked,
  // pid_ is -1 and no process is touched.
  ~Gateway() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_) std::fclose(out_);
  }
  int Port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  FILE* out_ = nullptr;
};

// These are the room ids for 101, 102 and 103, in the order the tests index them.
constexpr uint16_t kRooms[] = {0x31, 0x32, 0x33};

class CliCheckinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "zy-cli-checkin-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    std::filesystem::create_directories(dir / "data" / "Dalmo");
    pbxsim::Scenario s;
    auto& op = s.AddExtension(0x0010, "200");
    op.password = "1";
    op.name = "Reception";
    op.grants.operatorFlag = true;
    // The operator gets the hotel edition, which the check-in test needs.
    op.grants.edition = pbxsim::edition::kHotel;
    auto& bar = s.AddExtension(0x0011, "201");
    bar.name = "Bar";
    for (size_t i = 0; i < 3; ++i) {
      auto& r = s.AddExtension(kRooms[i], std::to_string(101 + i));
      r.name = "Camera " + std::to_string(101 + i);
      // Room 102 is the only one whose flags carry the bit that check-in clears, so only room 102
      // gets a write to record 273.
      r.flags = i == 1 ? "80000030" : "10";
      s.AddRoom(r.id, pbxsim::RoomState::kFree);
    }
    // These are the two WiFi plans. The price field is in hundredths, so 500 shows as "€ 5,00" and
    // 2500 as "€ 25,00". --wifi 1 picks the second plan, with code 91.
    s.AddAuxCharge(90, 500, "WiFi 1 giorno");
    s.AddAuxCharge(91, 2500, "WiFi 7 giorni");
    sim = std::make_unique<pbxsim::Simulator>(std::move(s));
    ASSERT_TRUE(sim->Start(0));
  }
  void TearDown() override {
    sim->Stop();
    std::filesystem::remove_all(dir);
  }
  // The WiFi settings (mode 1 to the stand-in on this machine, or off).
  void Settings(int gatewayPort) {
    for (const char* root : {"config", "etc"}) {
      std::filesystem::create_directories(dir / root / "Corvane Applications");
      std::ofstream ini(dir / root / "Corvane Applications" / "Dalmo.ini");
      if (gatewayPort > 0) {
        ini << "[WifiEnable]\nValue=\"1\"\n\n[WifiLanHost]\nValue=\"127.0.0.1\"\n\n"
            << "[WifiPort]\nValue=\"" << gatewayPort << "\"\n\n"
            << "[WifiPassword]\nValue=\"secret\"\n\n";
      } else {
        ini << "[WifiEnable]\nValue=\"0\"\n\n";
      }
    }
  }
  CliRun Run(const std::string& args) const {
    const std::string command =
        "XDG_CONFIG_HOME=" + (dir / "config").string() +
        " XDG_CONFIG_DIRS=" + (dir / "etc").string() + " XDG_DATA_HOME=" + (dir / "data").string() +
        " " ZY_BINARY_DIR "/tools/cli/zyphone-cli --host 127.0.0.1 --port " +
        std::to_string(sim->Port()) + " --timeout-ms 300 --extension 200 --password 1 " + args +
        " 2>/dev/null </dev/null";
    return zy::test::RunShell(command);
  }
  // The frames the phone sent that change the PBX, as short texts in order:
  // "in 31", "w275 31", "w273 32", "fe28 31", "w1073 31".
  std::vector<std::string> Changes() const {
    std::vector<std::string> out;
    char b[32];
    for (const auto& f : sim->Received()) {
      if (f.code == pbxsim::code::kCheckIn) {
        std::snprintf(b, sizeof b, "in %x", f.subject);
      } else if (f.code == pbxsim::code::kWrite) {
        std::snprintf(b, sizeof b, "w%u %x", f.param2, f.param1);
      } else if (f.code == pbxsim::code::kChargeAssignment) {
        std::snprintf(b, sizeof b, "fe28 %x", f.subject);
      } else {
        continue;
      }
      out.push_back(b);
    }
    return out;
  }
  std::vector<std::string> Lines(const std::string& out, const std::string& prefix) const {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);) {
      if (l.starts_with(prefix)) lines.push_back(l);
    }
    return lines;
  }
  // This counts the charge records of one room that carry the given account code. The WiFi plan
  // code is taken as the account code.
  size_t ChargesOf(uint16_t room, uint16_t code) const {
    size_t n = 0;
    for (const auto& c : sim->Charges()) {
      n += c.owner == room && c.code == pbxsim::code::kChargeCharge &&
           pbxsim::ChargeAccountCode(c) == code;
    }
    return n;
  }

  std::filesystem::path dir;
  std::unique_ptr<pbxsim::Simulator> sim;
};

TEST_F(CliCheckinTest, ThreeRoomsWithWifiInOrder) {
  ZY_REQUIRE_CLI_SETTINGS();  // the WiFi settings and the data folder
  Gateway gw;
  ASSERT_TRUE(gw.Start({}, dir / "gw.jsonl"));
  Settings(gw.Port());
  const CliRun r = Run("checkin 101 102 103 --group 5 --description 'Gita scolastica' --wifi 1");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string before =
      "TITLE|Assegna gruppo a:  101-Camera 101 102-Camera 102 103-Camera 103\n"
      "GROUP|\nDESCRIPTION|Nessun gruppo\nOPERATOR|0\n"
      "PLAN|0|€ 5,00 - Giornaliero\nPLAN|1|€ 25,00 - Settimanale\n";
  const std::string after =
      "TITLE|Assegna gruppo a:  101-Camera 101 102-Camera 102 103-Camera 103\n"
      "GROUP|5\nDESCRIPTION|Gita scolastica\nOPERATOR|0\n"
      "PLAN|0|€ 5,00 - Giornaliero\nPLAN|1|€ 25,00 - Settimanale\n";
  // The dialog block is printed twice, once before the edits and once after them. Only the group
  // and description lines differ between the two.
  EXPECT_TRUE(r.out.starts_with(before + after)) << r.out;
  const auto messages = Lines(r.out, "MSG|");
  ASSERT_EQ(messages.size(), 3u) << r.out;
  EXPECT_TRUE(Lines(r.out, "ERR|").empty());

  // Check-ins, group numbers, the one operator bit to clear (bit 31 kept),
  // then per room its charge and its credentials.
  EXPECT_EQ(Changes(), (std::vector<std::string>{"in 31", "in 32", "in 33", "w275 31", "w275 32",
                                                 "w275 33", "w273 32", "fe28 31", "w1073 31",
                                                 "fe28 32", "w1073 32", "fe28 33", "w1073 33"}));
  // Room 102's flags go from "80000030" to "80000010": the 0x20 bit is cleared and the top bit is
  // kept.
  EXPECT_EQ(sim->RecordText(0x32, 273), "80000010");
  for (size_t i = 0; i < 3; ++i) {
    const std::string room = std::to_string(101 + i);
    SCOPED_TRACE(room);
    EXPECT_EQ(sim->RoomStateOf(kRooms[i]), pbxsim::RoomState::kOccupied);
    EXPECT_EQ(sim->RecordText(kRooms[i], 275), "5");
    const auto cred = sim->Record(kRooms[i], pbxsim::kRoomCredentialsParam);
    ASSERT_TRUE(cred);
    const std::string value(cred->begin(), cred->end());
    // user NUL password NUL "91" NUL; the password is the one shown.
    const size_t nul1 = value.find('\0');
    const size_t nul2 = value.find('\0', nul1 + 1);
    ASSERT_NE(nul2, std::string::npos);
    EXPECT_EQ(value.substr(0, nul1), room);
    const std::string password = value.substr(nul1 + 1, nul2 - nul1 - 1);
    EXPECT_FALSE(password.empty());
    // A three-byte literal is used so that the plan code's terminating NUL is part of the
    // comparison.
    EXPECT_EQ(value.substr(nul2 + 1), std::string("91\0", 3));
    EXPECT_EQ(messages[i], "MSG|WiFi per camera " + room + " Camera " + room + " username:" + room +
                               " password:" + password);
    EXPECT_EQ(ChargesOf(kRooms[i], 91), 1u);
  }
  // The group number is zero-padded to two digits in the file name, and the file holds the
  // description with no line ending.
  std::ifstream file(dir / "data" / "Dalmo" / "Group05.txt", std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(file)), {});
  EXPECT_EQ(content, "Gita scolastica");
}

TEST_F(CliCheckinTest, UnansweredCheckInIsNamedAndGetsNoWifi) {
  ZY_REQUIRE_CLI_SETTINGS();  // the WiFi settings and the data folder
  Gateway gw;
  ASSERT_TRUE(gw.Start({}, dir / "gw.jsonl"));
  Settings(gw.Port());
  // Only the first check-in is sent. Its missing answer stops the run before any group write,
  // credentials or charge goes out.
  sim->SetUnanswered(pbxsim::code::kCheckIn, true);
  const CliRun r = Run("checkin 101 --wifi 0");
  EXPECT_EQ(r.status, 1) << r.out;
  const auto errors = Lines(r.out, "ERR|");
  ASSERT_EQ(errors.size(), 1u) << r.out;
  EXPECT_NE(errors[0].find("101-Camera 101"), std::string::npos);
  EXPECT_TRUE(Lines(r.out, "MSG|").empty());
  EXPECT_EQ(Changes(), std::vector<std::string>{"in 31"});
  EXPECT_FALSE(sim->Record(0x31, pbxsim::kRoomCredentialsParam));
  EXPECT_EQ(ChargesOf(0x31, 90), 0u);
}

TEST_F(CliCheckinTest, GatewayErrorStopsTheAccounts) {
  ZY_REQUIRE_CLI_SETTINGS();  // the WiFi settings and the data folder
  Gateway gw;
  ASSERT_TRUE(gw.Start({"--fault", "account_add=status:503"}, dir / "gw.jsonl"));
  Settings(gw.Port());
  const CliRun r = Run("checkin 101 102 --wifi 0");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_EQ(Lines(r.out, "ERR|"), std::vector<std::string>{"ERR|Errore -001-503"}) << r.out;
  // The check-ins and the flag write have already gone out. The gateway error then stops every
  // charge and credential write.
  EXPECT_EQ(Changes(), (std::vector<std::string>{"in 31", "in 32", "w273 32"}));
}

TEST_F(CliCheckinTest, WifiRefusedWithoutPlansBeforeAnythingIsSent) {
  // The refusal happens both when WiFi is disabled and when the gateway reports itself down. In
  // each case no plans are offered and nothing is sent.
  for (bool running : {false, true}) {
    SCOPED_TRACE(running ? "gateway down" : "service off");
    Gateway gw;
    if (running) {
      ASSERT_TRUE(gw.Start({"--fault", "device_status=down"}, dir / "gw.jsonl"));
      Settings(gw.Port());
    } else {
      Settings(0);
    }
    // The received frames are cleared so that each iteration counts only its own.
    sim->ClearReceived();
    const CliRun r = Run("checkin 101 --wifi 0");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(Lines(r.out, "ERR|"), std::vector<std::string>{"ERR|Nessun piano WiFi disponibile."});
    EXPECT_TRUE(Lines(r.out, "PLAN|").empty());
    EXPECT_TRUE(Changes().empty());
  }
}

TEST_F(CliCheckinTest, BareGroupOnlyShows) {
  Settings(0);
  const struct {
    std::string args;
    int status;
    std::string out;
  } cases[] = {
      {"group 101 102", 0,
       "TITLE|Assegna gruppo a:  101-Camera 101 102-Camera 102\nGROUP|0\n"
       "DESCRIPTION|Nessun gruppo\nOPERATOR|2\n"},
      {"group 201", 0,
       "TITLE|Assegna gruppo a:  201-Bar\nGROUP|0\nDESCRIPTION|Nessun gruppo\nOPERATOR|0\n"},
      {"group 101 201", 1, ""},  // a room and an extension
      {"checkin 201", 1, ""},    // not a room
      {"group 101 --group 100", 2, ""},
      {"group 101 --operator 2", 2, ""},
      {"group", 2, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const CliRun r = Run(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
  }
  EXPECT_TRUE(Changes().empty());
}

TEST_F(CliCheckinTest, GroupModeWritesWhatIsAsked) {
  Settings(0);
  const CliRun r = Run("group 101 102 --group 40 --operator 1");
  EXPECT_EQ(r.status, 0) << r.out;
  // Only room 101 gets a flag write, because room 102 already carries the bit that operator 1
  // sets.
  EXPECT_EQ(Changes(), (std::vector<std::string>{"w275 31", "w275 32", "w273 31"}));
  // The group number is stored as hex text, so 40 is kept as "28". Room 101's flags "10" gain 0x20
  // and become "30".
  EXPECT_EQ(sim->RecordText(0x31, 275), "28");
  EXPECT_EQ(sim->RecordText(0x31, 273), "30");
  // No description was given, so no group file is written.
  EXPECT_FALSE(std::filesystem::exists(dir / "data" / "Dalmo" / "Group40.txt"));
}

}  // namespace
