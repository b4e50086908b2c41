// The test run's database server and a fresh schema per test.
//
// One private MariaDB server runs for the whole ctest run: the fixture tests
// "db_server_start" and "db_server_stop" (scripts/private-mariadb) start and
// stop it in the build folder (or ZY_TEST_DB_DIR), where the tests find its
// port. A test makes its own schema (FreshSchema: the
// call handler's tables from tools/pbxsim/callhandler.sql) and reads or
// changes rows with SQL of its own through DbProbe, on connections of its
// own, so what it checks does not go through the code under test.
//
// When the server is not there, a test fails under CI (the CI variable is
// set) and is skipped elsewhere: ZY_REQUIRE_DB_SERVER(server).
//
// Threading: one thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/SettingsStore.h"

namespace zy::test {

struct DbServer {
  std::string host = "127.0.0.1";
  uint16_t port = 0;
  std::string user = "root";
  std::string password;
};

// The run's server; nothing (with the reason) when there is none.
std::optional<DbServer> FindDbServer(std::string* why = nullptr);
// True under CI, where a missing server is a failure.
bool MissingServerFails();

// The fixture's check: a test without its server fails under CI, is
// skipped elsewhere.
#define ZY_REQUIRE_DB_SERVER(server)                      \
  do {                                                    \
    std::string zyWhy_;                                   \
    auto zyFound_ = ::zy::test::FindDbServer(&zyWhy_);    \
    if (!zyFound_) {                                      \
      if (::zy::test::MissingServerFails()) {             \
        FAIL() << "no database server: " << zyWhy_;       \
      } else {                                            \
        GTEST_SKIP() << "no database server: " << zyWhy_; \
      }                                                   \
    }                                                     \
    server = *zyFound_;                                   \
  } while (0)

// A schema name of this test (its suite and name, cut and sanitised).
std::string SchemaNameForTest();

// Drops and creates `schema` with the call handler's tables; false (with a
// message to standard error) on failure.
bool FreshSchema(const DbServer& server, const std::string& schema);

// Rows and statements, on a connection of the test's own.
class DbProbe {
 public:
  DbProbe(DbServer server, std::string schema)
      : server_(std::move(server)), schema_(std::move(schema)) {}
  // Runs statements; false on failure.
  bool Exec(std::string_view statement);
  // The first column of every row (NULL as nothing); nothing on failure.
  std::optional<std::vector<std::optional<std::string>>> Column(std::string_view query);
  // The first column of the first row, or nothing (failure, no row, NULL).
  std::optional<std::string> Value(std::string_view query);

 private:
  DbServer server_;
  std::string schema_;
};

// The settings that point the phone at `schema` on `server`.
void WriteCallHandlerSettings(SettingsStore& store, const DbServer& server,
                              const std::string& schema, std::string_view callHandler = "1");

}  // namespace zy::test
