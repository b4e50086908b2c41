// The missed calls on a private database server on loopback, 10,000 rows of
// `missed` for the extension's groups:
// - the panel's load (LoadMissedCalls: the change counter, every row read,
//   parsed, filtered by group and given its icon) against a bare SELECT of
//   the same rows that only fetches them;
// - one 2 s check (CheckMissedFlag) when nothing changed, and one that
//   finds the counter moved and loads again.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "history/CallHandlerDb.h"
#include "history/MissedCalls.h"

namespace {

// Must equal the number of rows the insert generates, because both the bare select and the load
// compare their counts against it.
constexpr int kRows = 10000;

// Serves the call handler's settings from memory. ReadText returns the value of the first pair
// whose name equals the key and ignores the root and the third argument. Every write fails with
// KeyCreateFailed, and ReadNumber finds nothing.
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

// Runs the command through popen and returns its standard output, read in 256-byte chunks until
// fread returns 0. If popen fails, the result is an empty string.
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

// The server: ZY_BENCH_DB_PORT, or one started here for the run; the
// schema "zymissed" with the call handler's tables and the rows.
struct Server {
  Server() {
    // A port in ZY_BENCH_DB_PORT points at an existing server. Otherwise the script starts one in
    // a per-process directory and prints its port, and the trailing newlines are stripped from
    // that output.
    if (const char* p = std::getenv("ZY_BENCH_DB_PORT")) {
      port = p;
    } else {
      dir = "/tmp/zy-bench-missed-" + std::to_string(::getpid());
      port = Shell(std::string(ZY_SOURCE_DIR) + "/scripts/private-mariadb start " + dir);
      while (!port.empty() && port.back() == '\n') port.pop_back();
    }
    // With an empty port no schema is built. The settings are still filled, and Started skips
    // unless InitCallHandlerDb returns 1.
    if (!port.empty()) {
      const std::string client = "mariadb --protocol=tcp -h127.0.0.1 -P" + port + " -uroot ";
      // Dropping and recreating the schema stops rows left by earlier runs from changing the
      // 10,000 count.
      Shell(client +
            "-e 'DROP DATABASE IF EXISTS zymissed; CREATE DATABASE zymissed CHARACTER SET "
            "latin1'");
      // After the tables are loaded from callhandler.sql, the insert sets missed_flag to (1, 1)
      // and draws seq 1..10,000 from MariaDB's seq_1_to_10000 sequence. For example, seq = 11
      // gives ExtId 16, Flags 1, GroupId 16386 and Occurrences 3.
      Shell(client + "zymissed < " + std::string(ZY_SOURCE_DIR) + "/tools/pbxsim/callhandler.sql");
      // Groups 0x7001 and 0x7002 (node 0: 16385, 16386) in turn, a tenth
      // served, a tenth claimed.
      Shell(client +
            "zymissed -e \"INSERT INTO missed_flag VALUES (1, 1); "
            "INSERT INTO missed (CallerNumber, CallerName, CallTime, ExtId, Flags, "
            "GroupId, Occurrences, CallId) SELECT CONCAT('06', 10000000 + seq), "
            "CONCAT('Chiamante ', seq), NOW() - INTERVAL seq MINUTE, "
            "IF(seq % 10 = 1, 16, IF(seq % 10 = 2, 17, 0)), "
            "IF(seq % 10 = 1, 1, IF(seq % 10 = 2, 2, 0)), 16385 + seq % 2, 1 + seq % 3, "
            "seq FROM seq_1_to_" +
            std::to_string(kRows) + "\"");
    }
    // These keys point CallHandlerDb at the server as root with an empty password. ChPort carries
    // the port text exactly as it was obtained.
    settings.values = {{"CallHandler", "1"}, {"ChIpAddress", "127.0.0.1"},
                       {"ChPort", port},     {"ChUser", "root"},
                       {"ChPassword", ""},   {"ChSchema", "zymissed"}};
  }
  // Only a server started here, which has a non-empty dir, is stopped. A server given through the
  // environment is left running.
  ~Server() {
    if (!dir.empty()) Shell(std::string(ZY_SOURCE_DIR) + "/scripts/private-mariadb stop " + dir);
  }
  std::string dir;
  std::string port;
  Settings settings;
};

// The function-local static starts the server and fills the schema once, on first use. It is
// shared by all four benchmarks and destroyed at program exit.
Server& TheServer() {
  static Server server;
  return server;
}

// Each benchmark gets its own CallHandlerDb over the shared settings. Any result from
// InitCallHandlerDb other than 1 skips the benchmark and yields nullptr.
std::unique_ptr<zy::CallHandlerDb> Started(benchmark::State& state) {
  auto db = std::make_unique<zy::CallHandlerDb>(TheServer().settings);
  if (db->InitCallHandlerDb() != 1) {
    state.SkipWithError("no database server");
    return nullptr;
  }
  return db;
}

// The two groups are the ones every generated row uses (GroupId 16385 + seq % 2), so the group
// filter keeps all rows.
void SetUp(zy::MissedCalls& m) {
  m.SetOwner({0x10, 0, "200", "Centralino"});
  m.SetGroups({{0x7001, "Ricev", "Ricevimento"}, {0x7002, "Ristoro", "Ristorante e bar"}});
}

void BM_BareSelect(benchmark::State& state) {
  auto db = Started(state);
  if (!db) return;
  for (auto _ : state) {
    // Each iteration opens and closes its own connection, so the baseline includes the connection
    // cost.
    auto connection = db->OpenConnection();
    zy::QueryResult q = db->RunQuery(*connection, "SELECT * from `missed` ORDER BY `CallTime` ASC");
    size_t rows = 0;
    while (q.rows && q.rows->Next()) ++rows;
    if (rows != kRows) state.SkipWithError("rows missing");
    // The result set is released before its connection is handed back to CloseConnection.
    q.rows.reset();
    db->CloseConnection(std::move(connection));
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_BareSelect)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadMissedCalls(benchmark::State& state) {
  auto db = Started(state);
  if (!db) return;
  zy::MissedCalls m(*db);
  SetUp(m);
  for (auto _ : state) {
    // Loads count only when they report kLoaded and keep every one of the kRows rows.
    if (m.LoadMissedCalls() != zy::MissedLoad::kLoaded || m.Size() != kRows)
      state.SkipWithError("not loaded");
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_LoadMissedCalls)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CheckUnchanged(benchmark::State& state) {
  auto db = Started(state);
  if (!db) return;
  zy::MissedCalls m(*db);
  SetUp(m);
  // Loading first lets the timed checks compare the counter against a value already seen. A check
  // that reloads is therefore reported as unexpected.
  if (m.LoadMissedCalls() != zy::MissedLoad::kLoaded) state.SkipWithError("not loaded");
  for (auto _ : state) {
    const zy::MissedCheck c = m.CheckMissedFlag();
    if (!c.read || c.reloaded) state.SkipWithError("unexpected check");
  }
}
BENCHMARK(BM_CheckUnchanged)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_CheckWithReload(benchmark::State& state) {
  auto db = Started(state);
  if (!db) return;
  zy::MissedCalls m(*db);
  SetUp(m);
  for (auto _ : state) {
    // The counter is bumped while timing is paused, so only the check and the reload it triggers
    // are measured.
    state.PauseTiming();
    if (!db->BumpMissedFlag()) state.SkipWithError("no bump");
    state.ResumeTiming();
    const zy::MissedCheck c = m.CheckMissedFlag();
    if (!c.reloaded || m.Size() != kRows) state.SkipWithError("no reload");
  }
}
BENCHMARK(BM_CheckWithReload)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
