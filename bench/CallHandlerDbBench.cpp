// The heartbeat poll (a connection of its own, one SELECT, closed) against a
// bare connect and close, on a private database server on loopback: what
// one tick of the phone window's timer 3 costs the database thread.
//
// And the window thread's stall in the first login's database step when the
// server is dead: "Entra..." runs the start steps on the window thread
// (CFirstLogin::Start, which restarts the call handler's database) before
// it hands the connection to its worker. Measured with the program's own
// time-outs against a port that refuses, a listener that takes the
// connection and never answers, and the live server of the same run.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/StringIds.h"
#include "base/StringTable.h"
#include "history/CallHandlerDb.h"
#include "link/LinkClient.h"
#include "phone/FirstLogin.h"
#include "support/MemorySettingsStore.h"

namespace {

// A memory store with the settings of the bench's server.
class Settings final : public zy::SettingsStore {
 public:
  std::optional<std::string> ReadText(zy::SettingsRoot, std::string_view key,
                                      std::string_view) const override {
    for (const auto& [name, value] : values) {
      if (name == key) return value;
    }
    return std::nullopt;
  }
  zy::SettingsWriteResult WriteText(zy::SettingsRoot, std::string_view key, std::string_view,
                                    std::string_view) override {
    return zy::KeyCreateFailed(key);
  }
  std::optional<std::uint32_t> ReadNumber(zy::SettingsRoot, std::string_view,
                                          std::string_view) const override {
    return std::nullopt;
  }
  zy::SettingsWriteResult WriteNumber(zy::SettingsRoot, std::string_view key, std::string_view,
                                      std::uint32_t) override {
    return zy::KeyCreateFailed(key);
  }
  std::vector<std::pair<std::string, std::string>> values;
};

std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[256];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

// The server: ZY_BENCH_DB_PORT, or one started here for the run.
struct Server {
  Server() {
    if (const char* p = std::getenv("ZY_BENCH_DB_PORT")) {
      port = p;
    } else {
      dir = "/tmp/zy-bench-db-" + std::to_string(::getpid());
      port = Shell(std::string(ZY_SOURCE_DIR) + "/scripts/private-mariadb start " + dir);
      while (!port.empty() && (port.back() == '\n')) port.pop_back();
    }
    if (!port.empty()) {
      Shell("mariadb --protocol=tcp -h127.0.0.1 -P" + port +
            " -uroot -e 'CREATE DATABASE IF NOT EXISTS zybench CHARACTER SET latin1; "
            "CREATE TABLE IF NOT EXISTS zybench.systick (ID INT PRIMARY KEY, SysTick INT "
            "UNSIGNED); REPLACE INTO zybench.systick VALUES (1, 42)'");
    }
    settings.values = {{"CallHandler", "1"}, {"ChIpAddress", "127.0.0.1"}, {"ChPort", port},
                       {"ChUser", "root"},   {"ChPassword", ""},           {"ChSchema", "zybench"}};
  }
  ~Server() {
    if (!dir.empty()) Shell(std::string(ZY_SOURCE_DIR) + "/scripts/private-mariadb stop " + dir);
  }
  std::string dir;
  std::string port;
  Settings settings;
};

Server& TheServer() {
  static Server server;
  return server;
}

std::unique_ptr<zy::CallHandlerDb> Started(benchmark::State& state) {
  auto db = std::make_unique<zy::CallHandlerDb>(TheServer().settings);
  if (db->InitCallHandlerDb() != 1) {
    state.SkipWithError("no database server");
    return nullptr;
  }
  return db;
}

void BM_BareConnect(benchmark::State& state) {
  auto db = Started(state);
  if (!db) return;
  for (auto _ : state) {
    auto connection = db->OpenConnection();
    if (!connection) state.SkipWithError("connect failed");
    db->CloseConnection(std::move(connection));
  }
}
BENCHMARK(BM_BareConnect)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_HeartbeatPoll(benchmark::State& state) {
  auto db = Started(state);
  if (!db) return;
  for (auto _ : state) {
    const auto value = db->ReadSysTick();
    if (value != 42u) state.SkipWithError("no heartbeat");
    benchmark::DoNotOptimize(db->PollStep(value));
  }
}
BENCHMARK(BM_HeartbeatPoll)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A TCP listener on 127.0.0.1 that takes every connection and never says a
// word; the connections stay open until it goes.
class SilentListener {
 public:
  SilentListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(fd_, 16) != 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
      return;
    }
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] {
      while (!stop_) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 50) == 1) {
          const int c = ::accept(fd_, nullptr, nullptr);
          if (c >= 0) taken_.push_back(c);
        }
      }
    });
  }
  ~SilentListener() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    for (const int c : taken_) ::close(c);
    if (fd_ >= 0) ::close(fd_);
  }
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;
  uint16_t Port() const { return port_; }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::vector<int> taken_;  // the accepting thread's only
  std::thread thread_;
};

// A loopback port nobody listens on: taken for a moment, then given back.
uint16_t RefusingPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  uint16_t port = 0;
  if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
    port = ntohs(a.sin_port);
  }
  if (fd >= 0) ::close(fd);
  return port;
}

enum class DbKind { kRefusing = 0, kSilent = 1, kLive = 2 };

// One "Entra..." up to the point where the window thread is free again:
// CFirstLogin::Start with the program's default database time-outs. The
// settings name no PBX address, so after the database step the login stops
// with message 160 and no worker starts: the time is the window thread's
// own. Reports the longest and the mean stall.
void BM_LoginDatabaseStall(benchmark::State& state, DbKind kind) {
  std::unique_ptr<SilentListener> silent;
  std::string port;
  switch (kind) {
    case DbKind::kRefusing:
      port = std::to_string(RefusingPort());
      break;
    case DbKind::kSilent:
      silent = std::make_unique<SilentListener>();
      port = std::to_string(silent->Port());
      break;
    case DbKind::kLive:
      port = TheServer().port;
      break;
  }
  if (port.empty() || port == "0") {
    state.SkipWithError("no port");
    return;
  }
  zy::MemorySettingsStore store;
  for (const auto& [name, value] : TheServer().settings.values) {
    (void)zy::WriteSetting(store, name, name == "ChPort" ? port : value);
  }
  zy::LinkClient link;
  zy::AppSession session;
  zy::CallHandlerDb db(store, &link.State());  // the program's time-outs
  session.missedCalls = &db;
  zy::CFirstLogin login(store, link, session);
  std::vector<std::string> shown;
  const zy::ShowMessageFn show = [&](const std::string& text) { shown.push_back(text); };
  login.SetPlainMessage(show);
  const std::string expected =
      kind == DbKind::kLive ? zy::LoadString(zy::kStrGenericConnectError, zy::Language::Italian)
                            : zy::LoadString(zy::kStrCallHandlerStartFailed, zy::Language::Italian);

  double longest = 0;
  for (auto _ : state) {
    shown.clear();
    const auto start = std::chrono::steady_clock::now();
    const bool started = login.Start(
        "201", "42", [](int, int64_t) { return false; }, show, zy::Language::Italian, [](bool) {});
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    longest = std::max(longest, took.count());
    if (started || shown.empty() || shown.back() != expected ||
        db.Active() != (kind == DbKind::kLive)) {
      state.SkipWithError("the login did not end at the expected step");
      break;
    }
  }
  login.Cancel();
  db.Stop();
  state.counters["longest_s"] = longest;
}
BENCHMARK_CAPTURE(BM_LoginDatabaseStall, refusing, DbKind::kRefusing)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// A silent server costs seconds a try: a few tries are enough.
BENCHMARK_CAPTURE(BM_LoginDatabaseStall, silent, DbKind::kSilent)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_LoginDatabaseStall, live, DbKind::kLive)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
