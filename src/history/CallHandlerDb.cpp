/*
 * Implements the call handler database access on the MariaDB/MySQL C client. Each operation opens
 * a fresh connection through OpenConnection, which makes up to two non-blocking connect attempts
 * under a deadline. It then runs statements with RunQuery and lets the connection close when its
 * owner goes. InitCallHandlerDb reads the settings into params_ and port_, starts the client
 * library once and checks them with a test connection. libraryStarted_ and active_ are shared with
 * Shutdown, Restart and Stop, and worker_ is drained before the library ends or the settings are
 * replaced.
 */
#include "history/CallHandlerDb.h"

#include <mysql.h>

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "base/DebugTrace.h"

namespace zy {

namespace {

// Multiple statements in one query.
constexpr unsigned long kClientMultiStatements = 0x10000;
// OpenConnection calls ConnectOnce at most this many times; when both calls fail there is no
// connection.
constexpr int kConnectAttempts = 2;

// With a handle, appends the library's last error text, so a failed statement or connection says
// why.
void Trace(std::string_view what, st_mysql* handle = nullptr) {
  std::string line = "\nCallHandlerDb: ";
  line += what;
  if (handle) {
    line += ": ";
    line += mysql_error(handle);
  }
  DebugTrace(line);
}

}  // namespace

// ---------------------------------------------------------------------------

DbConnection::~DbConnection() {
  if (handle_) mysql_close(handle_);
}

std::string DbConnection::Escaped(std::string_view text) const {
  // The library may write two bytes per input byte plus a terminating NUL, hence 2n+1. Its
  // (unsigned long)-1 failure result gives an empty text.
  std::vector<char> out(text.size() * 2 + 1);
  const unsigned long n = mysql_real_escape_string(handle_, out.data(), text.data(),
                                                   static_cast<unsigned long>(text.size()));
  if (n == static_cast<unsigned long>(-1)) return {};
  return std::string(out.data(), n);
}

DbResult::~DbResult() {
  if (result_) mysql_free_result(result_);
}

std::optional<DbRow> DbResult::Next() {
  if (!result_) return std::nullopt;
  MYSQL_ROW row = mysql_fetch_row(result_);
  if (!row) return std::nullopt;
  return DbRow(row, mysql_fetch_lengths(result_), mysql_num_fields(result_));
}

std::optional<std::string> FormatStatement(const char* format, ...) {
  char buffer[kMaxStatementLength + 1];
  va_list args;
  va_start(args, format);
  // vsnprintf returns the length the whole text needs, not what fit. A 450-character statement
  // gives n=450, which is more than 399, so the result is nothing, though the buffer holds its
  // first 399 characters.
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  // A cut statement could lose its WHERE: too long is refused whole.
  if (n < 0 || static_cast<size_t>(n) > kMaxStatementLength) return std::nullopt;
  return std::string(buffer, static_cast<size_t>(n));
}

// ---------------------------------------------------------------------------

CallHandlerDb::CallHandlerDb(const SettingsStore& store, const LinkState* state,
                             DbTimeouts timeouts)
    : store_(store), state_(state), timeouts_(timeouts) {}

CallHandlerDb::~CallHandlerDb() {
  // Queued jobs capture this object, so they must finish before it goes.
  worker_.Drain();
  ShutdownCallHandlerDb();
}

int CallHandlerDb::InitCallHandlerDb() {
  // Cleared first, so a failed re-initialisation leaves the module inactive whatever it was
  // before.
  active_ = false;
  // Work queued for the last session finishes with the settings it had.
  worker_.Drain();
  heartbeat_ = {};
  std::string enabled;
  if (!ReadSetting(store_, kSettingCallHandler, enabled)) return kOff;
  if (const auto v = ParseDecimalI32(enabled); !v || *v != 1) return kOff;

  CallHandlerParams params;
  // Order matters: a missing setting at position i returns -(i+1). A missing ChUser gives -3 and
  // stops before ChPassword and ChSchema are read.
  const std::pair<std::string_view, std::string*> settings[] = {
      {kSettingChIpAddress, &params.host}, {kSettingChPort, &params.portText},
      {kSettingChUser, &params.user},      {kSettingChPassword, &params.password},
      {kSettingChSchema, &params.schema},
  };
  for (int i = 0; i < 5; ++i) {
    if (!ReadSetting(store_, settings[i].first, *settings[i].second)) {
      Trace(std::string("setting missing: ") + std::string(settings[i].first));
      return -(i + 1);
    }
  }
  // params_ is replaced only once all five settings were read. An empty port_ makes OpenConnection
  // refuse, so the test below then fails with -7.
  params_ = std::move(params);
  port_ = ParsePortSetting(params_.portText);

  // The library is started once per Init/Shutdown cycle; a re-init while it is still started skips
  // this.
  if (!libraryStarted_) {
    if (mysql_library_init(0, nullptr, nullptr) != 0) {
      Trace("the client library did not start");
      return kLibraryFailed;
    }
    libraryStarted_ = true;
  }
  auto test = OpenConnection();
  if (!test) {
    // On a failed test the library is ended again, so a later Init starts it afresh.
    ShutdownCallHandlerDb();
    return kTestConnectionFailed;
  }
  CloseConnection(std::move(test));
  active_ = true;
  return kActive;
}

void CallHandlerDb::ShutdownCallHandlerDb() {
  worker_.Drain();
  if (!libraryStarted_) return;
  mysql_library_end();
  libraryStarted_ = false;
}

std::unique_ptr<DbConnection> CallHandlerDb::OpenConnection() {
  if (!libraryStarted_) return nullptr;
  if (!port_) {
    Trace("ChPort \"" + params_.portText + "\" is not a port");
    return nullptr;
  }
  for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
    if (MYSQL* handle = ConnectOnce()) return std::make_unique<DbConnection>(handle);
  }
  return nullptr;
}

// One attempt, over TCP, ended after the connect and read time-outs
// whatever the server does: the client library's own time-outs do not
// bound the wait for a server that takes the connection and never greets.
st_mysql* CallHandlerDb::ConnectOnce() {
  MYSQL* handle = mysql_init(nullptr);
  if (!handle) {
    Trace("mysql_init failed");
    return nullptr;
  }
  // TCP always: "localhost" would otherwise take the local socket and not
  // the configured port.
  const unsigned int protocol = MYSQL_PROTOCOL_TCP;
  const unsigned int connect = static_cast<unsigned int>(timeouts_.connect.count());
  const unsigned int read = static_cast<unsigned int>(timeouts_.read.count());
  const unsigned int write = static_cast<unsigned int>(timeouts_.write.count());
  mysql_options(handle, MYSQL_OPT_PROTOCOL, &protocol);
  mysql_options(handle, MYSQL_OPT_CONNECT_TIMEOUT, &connect);
  mysql_options(handle, MYSQL_OPT_READ_TIMEOUT, &read);
  mysql_options(handle, MYSQL_OPT_WRITE_TIMEOUT, &write);
  mysql_options(handle, MYSQL_SET_CHARSET_NAME, "latin1");
  mysql_options(handle, MYSQL_OPT_NONBLOCK, nullptr);

  // The whole attempt is bounded by the connect plus the read time-out, 6 s with the defaults, and
  // this is checked on each turn of the loop.
  const auto deadline = std::chrono::steady_clock::now() + timeouts_.connect + timeouts_.read;
  MYSQL* connected = nullptr;
  int status = mysql_real_connect_start(
      &connected, handle, params_.host.c_str(), params_.user.c_str(), params_.password.c_str(),
      params_.schema.c_str(), *port_, nullptr, kClientMultiStatements);
  // status holds the MYSQL_WAIT_* bits of what the non-blocking connect waits for; 0 means it has
  // finished, successfully or not.
  while (status != 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      Trace("connection timed out");
      mysql_close(handle);
      return nullptr;
    }
    int wait = static_cast<int>(left.count());
    // When the library has a time-out of its own pending, poll wakes no later than that time-out,
    // so the library can act on it.
    if (status & MYSQL_WAIT_TIMEOUT) {
      wait = std::min<int>(wait, static_cast<int>(mysql_get_timeout_value_ms(handle)));
    }
    pollfd pfd{mysql_get_socket(handle), 0, 0};
    if (status & MYSQL_WAIT_READ) pfd.events |= POLLIN;
    if (status & MYSQL_WAIT_WRITE) pfd.events |= POLLOUT;
    if (status & MYSQL_WAIT_EXCEPT) pfd.events |= POLLPRI;
    const int n = ::poll(&pfd, 1, wait);
    if (n < 0) {
      // An interrupted poll is retried; the deadline check above still ends the attempt.
      if (errno == EINTR) continue;
      Trace("poll failed");
      mysql_close(handle);
      return nullptr;
    }
    int ready = 0;
    if (n == 0) {
      // A poll time-out the library did not ask for just loops back to the deadline check.
      if (!(status & MYSQL_WAIT_TIMEOUT)) continue;
      ready = MYSQL_WAIT_TIMEOUT;
    } else {
      // Hang-up and error are passed on as readable or writable, only for the directions the
      // library waits for, so the library finds the failure itself.
      if (pfd.revents & (POLLIN | POLLHUP | POLLERR)) ready |= status & MYSQL_WAIT_READ;
      if (pfd.revents & (POLLOUT | POLLHUP | POLLERR)) ready |= status & MYSQL_WAIT_WRITE;
      if (pfd.revents & POLLPRI) ready |= MYSQL_WAIT_EXCEPT;
    }
    status = mysql_real_connect_cont(&connected, handle, ready);
  }
  // connected stays null when the finished connect failed. The handle is closed here because no
  // DbConnection owns it.
  if (!connected) {
    Trace("connection failed", handle);
    mysql_close(handle);
    return nullptr;
  }
  return handle;
}

QueryResult CallHandlerDb::RunQuery(DbConnection& connection, std::string_view statement) {
  QueryResult out;
  MYSQL* handle = connection.Handle();
  if (mysql_real_query(handle, statement.data(), static_cast<unsigned long>(statement.size())) !=
      0) {
    Trace("statement failed", handle);
    return out;
  }
  // mysql_store_result returns null both for a statement without a result set and for a lost
  // result; a field count of 0 tells the first case apart.
  MYSQL_RES* result = mysql_store_result(handle);
  if (result) {
    out.ok = true;
    out.rowCount = mysql_num_rows(result);
    out.rows.emplace(result);
  } else if (mysql_field_count(handle) == 0) {
    out.ok = true;
    const my_ulonglong affected = mysql_affected_rows(handle);
    // (my_ulonglong)-1 is the library's error mark and is reported as 0 rows.
    out.affectedRows = affected == static_cast<my_ulonglong>(-1) ? 0 : affected;
  } else {
    Trace("result lost", handle);
  }
  // Further results of a text holding several statements are dropped, so
  // the connection stays usable.
  while (mysql_more_results(handle) && mysql_next_result(handle) == 0) {
    if (MYSQL_RES* extra = mysql_store_result(handle)) mysql_free_result(extra);
  }
  return out;
}

bool CallHandlerDb::BumpMissedFlag() {
  auto connection = OpenConnection();
  if (!connection) return false;
  std::optional<std::string> statement;
  QueryResult read = RunQuery(*connection, sql::kSelectMissedFlag);
  // Only the first row of missed_flag is read.
  std::optional<DbRow> row = read.rows ? read.rows->Next() : std::nullopt;
  if (row) {
    // A NULL or unreadable counter is rewritten: the row is there, so an
    // INSERT would only fail on its key.
    const uint32_t value = row->Unsigned(0).value_or(0);
    statement = FormatStatement(sql::kUpdateMissedFlag, static_cast<unsigned>(value + 1u));
  } else {
    statement = FormatStatement(sql::kInsertMissedFlag, 1);
  }
  // The result set is freed before the same connection runs the UPDATE or INSERT.
  read.rows.reset();
  const bool ok = statement && RunQuery(*connection, *statement).ok;
  CloseConnection(std::move(connection));
  return ok;
}

std::optional<uint32_t> CallHandlerDb::ReadSysTick() {
  auto connection = OpenConnection();
  if (!connection) return std::nullopt;
  // read is declared after connection, so the result set is freed before the connection closes at
  // the end of the scope.
  QueryResult read = RunQuery(*connection, sql::kSelectSysTick);
  std::optional<uint32_t> value;
  if (read.rows) {
    if (const auto row = read.rows->Next()) value = row->Unsigned(0);
  }
  return value;
}

PeriodRequest CallHandlerDb::PollStep(std::optional<uint32_t> value) {
  const HeartbeatStep step = StepHeartbeat(heartbeat_, value);
  // The next state is kept for the following read; only the period request goes back to the
  // caller.
  heartbeat_ = step.next;
  return step.request;
}

uint64_t CallHandlerDb::ReleaseClaimedMissedCalls(uint16_t ownId, uint8_t node) {
  auto connection = OpenConnection();
  if (!connection) return 0;
  const auto statement = FormatStatement(
      sql::kReleaseClaims, static_cast<int>(QualifyObjectId(ownId, node)), kMissedClaimed);
  if (!statement) return 0;
  const QueryResult release = RunQuery(*connection, *statement);
  // The counter is raised only when at least one claim was released. A failed bump is traced, and
  // the count is still returned.
  if (release.ok && release.affectedRows > 0) {
    // A second connection, while the first is still open.
    if (!BumpMissedFlag()) Trace("the change counter was not raised");
  }
  CloseConnection(std::move(connection));
  // Also 0 when there is no connection, when the statement is too long, or when the UPDATE failed,
  // because affectedRows then stays 0.
  return release.affectedRows;
}

bool CallHandlerDb::AddToNewbook(std::string_view number, std::string_view name) {
  auto connection = OpenConnection();
  if (!connection) return false;
  // Both texts are escaped on this open connection before formatting, so a quote inside a name
  // cannot end the quoted value.
  const auto statement = FormatStatement(sql::kInsertNewbook, connection->Escaped(number).c_str(),
                                         connection->Escaped(name).c_str());
  if (!statement) {
    Trace("statement too long, not run");
    return false;
  }
  return RunQuery(*connection, *statement).ok;
}

void CallHandlerDb::ReadSysTickLater(std::function<void(std::optional<uint32_t>)> done) {
  worker_.Post([this, done = std::move(done)] { done(ReadSysTick()); });
}

int CallHandlerDb::Restart() {
  // Stop ends the library only when the module is active. Init then drains, reads the settings
  // again and starts the library as needed.
  if (active_) Stop();
  return InitCallHandlerDb();
}

void CallHandlerDb::Stop() {
  ShutdownCallHandlerDb();
  active_ = false;
}

void CallHandlerDb::ReleaseClaims() {
  // Without state_ there is no own extension to release claims for, so nothing happens.
  if (!state_) return;
  (void)ReleaseClaimedMissedCalls(state_->ownId.load(), state_->nodeNumber.load());
}

void CallHandlerDb::ReleaseClaimsLater() {
  if (!state_) return;
  // The job captures this object; the destructor's Drain makes the job finish before the object
  // goes.
  worker_.Post([this] { ReleaseClaims(); });
}

}  // namespace zy
