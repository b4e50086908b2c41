// Fixture of the command pipe tests: the simulator, a logged-in link with
// its model, the pipe's service with a phone attached, its socket in a
// throw-away folder, and a client.
#pragma once

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "accounting/ChargeData.h"
#include "accounting/ChargeInfo.h"
#include "automation/PipeService.h"
#include "directory/DirectoryCopy.h"
#include "link/Codes.h"
#include "phone/Session.h"
#include "platform/LocalCommandServer.h"
#include "support/MemorySettingsStore.h"
#include "support/SimLink.h"

namespace zy::test {

using namespace std::string_literals;
namespace fs = std::filesystem;

inline constexpr uint16_t kOwnId = 0x0012;
inline constexpr uint16_t kOtherId = 0x0013;

// A client of the pipe: one message out, the reply (nothing when the
// server closed without one).
inline std::optional<std::string> Ask(const std::string& path, const std::string& request) {
  const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.data(), path.size());
  timeval tv{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  std::optional<std::string> reply;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
          static_cast<ssize_t>(request.size())) {
    char buffer[2048];
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n > 0) reply = std::string(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return reply;
}

inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The log as soon as it ends with `tail` (the server writes its last entry
// after the client has its reply), or as it is after a bound.
inline std::string LogEndingWith(const fs::path& path, const std::string& tail) {
  std::string text;
  for (int i = 0; i < 500; ++i) {
    text = ReadFile(path);
    if (text.ends_with(tail)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return text;
}

class PipeTest : public SimLinkTest {
 protected:
  static pbxsim::Scenario Pbx(bool privileged = false, uint32_t options = 0x400,
                              uint8_t edition = pbxsim::edition::kPro) {
    pbxsim::Scenario s;
    auto& own = s.AddExtension(kOwnId, "201");
    own.password = "42";
    own.name = "Rossi";
    own.grants.privileged = privileged;
    own.grants.edition = edition;
    s.AddExtension(kOtherId, "202").name = "Bianchi";
    s.SetSystemOptions(options);
    pbxsim::DirectorySection d;
    d.digits = 3;
    d.prefix = "7";
    d.speedDialPrefix = "66";
    d.entries = {{5, "Verdi", "0612", 3, 0x7FFF}, {12, "Neri", "0655", 1, 0x0302}};
    s.SetDirectory(d);
    return s;
  }

  void SetUp() override {
    folder = fs::temp_directory_path() /
             ("zy-pipe-" + std::to_string(getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
    socketPath = (folder / "ZazIreviPipe").string();
    log = folder / "DalmLog.txt";
  }
  void TearDown() override {
    if (server) server->Stop();
    SimLinkTest::TearDown();
    fs::remove_all(folder);
  }

  // Logs in, loads the model and serves the pipe with a phone attached.
  void Serve(pbxsim::Scenario scenario = Pbx()) {
    if (!registered) {
      ASSERT_TRUE(RegisterChargeHandlers(link, charges, charging, session.extensions));
      AttachDirectories(session, dirs);
      registered = true;
    }
    StartWith(std::move(scenario), 500ms);
    LoginParams p;
    p.extension = "201";
    p.password = "42";
    ASSERT_TRUE(Login(link, p, flags).ok);
    ASSERT_TRUE(LoadModel(link, session, true));
    service.SetLog(log.string());
    service.SetPhone([this] { return busy.load(); });
    service.SetChargeDocumentation(
        MakeChargeDocumentation(link, charges, session.extensions, charging));
    StartServer();
  }
  void StartServer() {
    server = std::make_unique<LocalCommandServer>(service);
    server->SetIoTimeouts(200ms, 200ms);
    ASSERT_EQ(server->Open(socketPath), LocalCommandServer::OpenResult::kOk);
    ASSERT_TRUE(server->Start());
  }

  std::string Keys() const {
    std::string keys;
    for (const auto& f : sim->Received())
      if (f.code == code::kKey) keys += static_cast<char>(f.subject);
    return keys;
  }
  // Key frames are not answered: a read behind them makes sure the
  // simulator has seen them.
  void Settle() { (void)link.ReadParameter(0, 1); }

  fs::path folder;
  std::string socketPath;
  fs::path log;
  SessionFlags flags;
  PbxModel session;
  Directories dirs;
  CChargeData charging;
  CChargeInfo charges;
  std::atomic<bool> busy{false};
  bool registered = false;
  PipeService service{link, session.extensions, dirs.system};
  std::unique_ptr<LocalCommandServer> server;
};

}  // namespace zy::test
