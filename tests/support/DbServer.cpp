/*
 * Finds the run's database server through a port file, names a schema after the running test,
 * builds that schema from the call handler's SQL file, and lets a test read and change rows
 * through DbProbe. Every operation opens its own connection through Connect and closes it through
 * Handle's destructor. Connections use TCP, a 10 second timeout, latin1 and multiple statements
 * per query. Client errors go to standard error, and the callers get false or nothing.
 */
#include "support/DbServer.h"

#include <gtest/gtest.h>
#include <mysql.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

namespace zy::test {

namespace {

// An unset variable and an empty one both come back as "", so callers only need to test for empty.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// Closes the connection on every return path. That includes a failed connect, because Connect
// stores the handle from mysql_init before it tries to connect.
struct Handle {
  MYSQL* m = nullptr;
  ~Handle() {
    if (m) mysql_close(m);
  }
};

// TCP is forced so the host and port reach the private server. A null schema connects with no
// default database, which FreshSchema needs before the schema exists. CLIENT_MULTI_STATEMENTS lets
// one query text carry several statements, as RunAll and the table script need.
bool Connect(Handle& h, const DbServer& server, const char* schema) {
  h.m = mysql_init(nullptr);
  if (!h.m) return false;
  const unsigned int protocol = MYSQL_PROTOCOL_TCP;
  const unsigned int timeout = 10;
  mysql_options(h.m, MYSQL_OPT_PROTOCOL, &protocol);
  mysql_options(h.m, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
  mysql_options(h.m, MYSQL_SET_CHARSET_NAME, "latin1");
  if (!mysql_real_connect(h.m, server.host.c_str(), server.user.c_str(), server.password.c_str(),
                          schema, server.port, nullptr, CLIENT_MULTI_STATEMENTS)) {
    std::cerr << "DbProbe: " << mysql_error(h.m) << "\n";
    return false;
  }
  return true;
}

// Runs a text of statements, dropping every result.
bool RunAll(MYSQL* m, std::string_view text) {
  if (mysql_real_query(m, text.data(), static_cast<unsigned long>(text.size())) != 0) {
    std::cerr << "DbProbe: " << mysql_error(m) << "\n";
    return false;
  }
  // mysql_next_result gives 0 while more results follow, -1 when none are left and above 0 on an
  // error. A statement after the first that fails is only reported here. mysql_store_result gives
  // null for statements without rows, so only real results are freed.
  int status = 0;
  do {
    if (MYSQL_RES* r = mysql_store_result(m)) mysql_free_result(r);
    status = mysql_next_result(m);
    if (status > 0) {
      std::cerr << "DbProbe: " << mysql_error(m) << "\n";
      return false;
    }
  } while (status == 0);
  return true;
}

}  // namespace

// ZY_TEST_DB_DIR from the environment wins over the build-time folder. A missing file, a
// non-number, 0 or a value above 65535 gives nothing, with the reason when `why` is given. Host,
// user and password keep the struct's defaults.
std::optional<DbServer> FindDbServer(std::string* why) {
  // The environment may point elsewhere (a server started by hand).
  std::string dir = Env("ZY_TEST_DB_DIR");
  if (dir.empty()) dir = ZY_TEST_DB_DIR;
  std::ifstream in(dir + "/port");
  unsigned port = 0;
  if (!(in >> port) || port == 0 || port > 65535) {
    if (why) *why = "no server port in " + dir + "/port (scripts/private-mariadb start failed?)";
    return std::nullopt;
  }
  DbServer s;
  s.port = static_cast<uint16_t>(port);
  return s;
}

// Any non-empty CI value counts.
bool MissingServerFails() { return !Env("CI").empty(); }

// Example: suite "Db" and test "Calls/1" give "zy_Db_Calls/1", then "zy_Db_Calls_1". Outside a
// test the name is just "zy_".
std::string SchemaNameForTest() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = "zy_";
  if (info) name += std::string(info->test_suite_name()) + "_" + info->name();
  std::string out;
  for (char c : name) {
    out += (std::isalnum(static_cast<unsigned char>(c)) || c == '_') ? c : '_';
  }
  // Names of schemas are at most 64 characters; keep the end, which differs.
  if (out.size() > 60) out = "zy_" + out.substr(out.size() - 57);
  return out;
}

// The whole table file is read before connecting, so an unreadable file fails without touching the
// server. The USE runs on the same connection as the table script, so the tables land in the new
// schema. && skips the script when the first step fails. The schema is put in backticks, and
// SchemaNameForTest only yields letters, digits and underscores.
bool FreshSchema(const DbServer& server, const std::string& schema) {
  const std::string file = ZY_CALLHANDLER_SCHEMA;
  std::ifstream in(file);
  if (!in) {
    std::cerr << "FreshSchema: cannot read \"" << file << "\"\n";
    return false;
  }
  std::stringstream tables;
  tables << in.rdbuf();
  Handle h;
  if (!Connect(h, server, nullptr)) return false;
  return RunAll(h.m, "DROP DATABASE IF EXISTS `" + schema + "`; CREATE DATABASE `" + schema +
                         "` CHARACTER SET latin1; USE `" + schema + "`;") &&
         RunAll(h.m, tables.str());
}

// Each call gets a new connection into schema_. Session state such as variables or temporary
// tables does not carry from one call to the next.
bool DbProbe::Exec(std::string_view statement) {
  Handle h;
  return Connect(h, server_, schema_.c_str()) && RunAll(h.m, statement);
}

// Only the query's first result and its first column are read. Cell lengths are used, so bytes
// after an embedded zero are kept. A statement without rows gives nothing here, like a failure.
std::optional<std::vector<std::optional<std::string>>> DbProbe::Column(std::string_view query) {
  Handle h;
  if (!Connect(h, server_, schema_.c_str())) return std::nullopt;
  if (mysql_real_query(h.m, query.data(), static_cast<unsigned long>(query.size())) != 0) {
    std::cerr << "DbProbe: " << mysql_error(h.m) << "\n";
    return std::nullopt;
  }
  MYSQL_RES* r = mysql_store_result(h.m);
  if (!r) return std::nullopt;
  std::vector<std::optional<std::string>> out;
  while (MYSQL_ROW row = mysql_fetch_row(r)) {
    const unsigned long* lengths = mysql_fetch_lengths(r);
    if (row[0]) {
      out.emplace_back(std::string(row[0], lengths[0]));
    } else {
      out.emplace_back(std::nullopt);
    }
  }
  mysql_free_result(r);
  return out;
}

std::optional<std::string> DbProbe::Value(std::string_view query) {
  const auto column = Column(query);
  // Failure and an empty result both give nothing. A NULL first cell is returned as front()
  // itself, which is also nothing.
  if (!column || column->empty()) return std::nullopt;
  return column->front();
}

// Six settings point the phone at the schema. Each write is checked with EXPECT, so a failing
// store marks the test failed but still lets the remaining writes run.
void WriteCallHandlerSettings(SettingsStore& store, const DbServer& server,
                              const std::string& schema, std::string_view callHandler) {
  const std::pair<std::string_view, std::string> values[] = {
      {kSettingCallHandler, std::string(callHandler)}, {kSettingChIpAddress, server.host},
      {kSettingChPort, std::to_string(server.port)},   {kSettingChUser, server.user},
      {kSettingChPassword, server.password},           {kSettingChSchema, schema},
  };
  for (const auto& [name, value] : values) EXPECT_TRUE(WriteSetting(store, name, value).ok());
}

}  // namespace zy::test
