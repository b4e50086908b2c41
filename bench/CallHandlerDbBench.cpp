// The heartbeat poll (a connection of its own, one SELECT, closed) against a
// bare connect and close, on a private database server on loopback: what
// one tick of the phone window's timer 3 costs the database thread.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "history/CallHandlerDb.h"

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

}  // namespace
