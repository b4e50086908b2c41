// CallHandlerDb: the phone's access to the call handler application's
// database (a MariaDB/MySQL server). The cooperation is switched on by the
// "CallHandler" setting; the connection comes from "ChIpAddress", "ChPort",
// "ChUser", "ChPassword" and "ChSchema". Every operation opens its own
// connection, runs its statements and closes it again; nothing is kept open
// and nothing is shown to the user (failures go to the trace).
//
// Connections always use TCP to "ChIpAddress":"ChPort" (also for
// "localhost"), the latin1 character set (the database holds Windows-1252
// text), up to two attempts, multiple statements allowed, and bounded
// connect, read and write time-outs. Statements fit in 399 characters or are
// not run; texts in them are escaped by the client library.
//
// The module also keeps the call-handler-active flag, the heartbeat's state,
// and a database thread (DbWorker) for the work the owner must not wait for.
//
// Threading: one owner thread calls InitCallHandlerDb,
// ShutdownCallHandlerDb, Restart, Stop, the heartbeat's PollStep and
// State(); they may block on the server (bounded by the time-outs). The
// operations (OpenConnection, RunQuery, BumpMissedFlag, ReadSysTick,
// ReleaseClaimedMissedCalls, AddToNewbook) may also run on the database
// thread, one at a time, while the module is initialised; Post queues such
// work there (owner thread); Active() from any thread. ShutdownCallHandlerDb lets the database
// thread finish first.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/SettingsStore.h"
#include "history/DbValues.h"
#include "history/DbWorker.h"
#include "link/LinkState.h"
#include "phone/MissedCallManager.h"

struct st_mysql;
struct st_mysql_res;

namespace zy {

// Statements longer than this are refused whole.
inline constexpr size_t kMaxStatementLength = 399;

// The client library's time-outs, whole seconds each.
struct DbTimeouts {
  std::chrono::seconds connect{3};
  std::chrono::seconds read{3};
  std::chrono::seconds write{3};
};

// What InitCallHandlerDb keeps for every later connection.
struct CallHandlerParams {
  std::string host;
  std::string portText;
  std::string user;
  std::string password;
  std::string schema;
};

// One open connection; closed when it goes.
class DbConnection {
 public:
  explicit DbConnection(st_mysql* handle) : handle_(handle) {}
  ~DbConnection();
  DbConnection(const DbConnection&) = delete;
  DbConnection& operator=(const DbConnection&) = delete;
  st_mysql* Handle() const { return handle_; }
  // `text` escaped for use between quotes in a statement (the connection's
  // character set decides).
  std::string Escaped(std::string_view text) const;

 private:
  st_mysql* handle_;
};

// A result set; freed when it goes.
class DbResult {
 public:
  explicit DbResult(st_mysql_res* result) : result_(result) {}
  ~DbResult();
  DbResult(DbResult&& other) noexcept : result_(other.result_) { other.result_ = nullptr; }
  DbResult& operator=(DbResult&&) = delete;
  DbResult(const DbResult&) = delete;
  // The next row; nothing after the last.
  std::optional<DbRow> Next();

 private:
  st_mysql_res* result_;
};

struct QueryResult {
  bool ok = false;               // the statement ran
  std::optional<DbResult> rows;  // its result set, when it returns one
  uint64_t rowCount = 0;         // rows in the result set
  uint64_t affectedRows = 0;     // rows a statement without result changed
};

// Builds a statement from a format like the C library's; nothing when it
// would not fit in kMaxStatementLength characters. Text values must have
// been escaped (DbConnection::Escaped).
[[nodiscard]] std::optional<std::string> FormatStatement(const char* format, ...)
    __attribute__((format(printf, 1, 2)));

// The statements, exactly.
namespace sql {
inline constexpr const char* kSelectMissedFlag = "SELECT `TimeStamp` from `missed_flag`";
inline constexpr const char* kUpdateMissedFlag =
    "UPDATE `missed_flag` SET `TimeStamp`=%u WHERE `Id`=1";
inline constexpr const char* kInsertMissedFlag =
    "INSERT INTO `missed_flag` (`Id`,`TimeStamp`) VALUES(1,%d)";
inline constexpr const char* kSelectSysTick = "SELECT `SysTick` from `systick` WHERE `ID`=1";
inline constexpr const char* kReleaseClaims =
    "UPDATE `missed` SET `ExtId`=0, `ExtNum` = \"\", `ExtName`=\"\", `Flags`=0 WHERE `ExtId`=%d "
    "AND `Flags`=%d";
inline constexpr const char* kInsertNewbook =
    "INSERT INTO `newbook` (`Number`,`Name`) VALUES (\"%s\",\"%s\")";
}  // namespace sql

// The value of `Flags` that marks a missed call claimed for callback.
inline constexpr int kMissedClaimed = 2;

class CallHandlerDb final : public MissedCallManager {
 public:
  // InitCallHandlerDb's results.
  static constexpr int kActive = 1;
  static constexpr int kOff = 0;
  static constexpr int kLibraryFailed = -6;
  static constexpr int kTestConnectionFailed = -7;

  // `state` gives the own extension and the node number for the release of
  // claims; without it only the explicit ReleaseClaimedMissedCalls works.
  explicit CallHandlerDb(const SettingsStore& store, const LinkState* state = nullptr,
                         DbTimeouts timeouts = {});
  ~CallHandlerDb() override;

  // 1 active; 0 "CallHandler" missing or not 1; -1..-5 "ChIpAddress",
  // "ChPort", "ChUser", "ChPassword", "ChSchema" missing; -6 the client
  // library did not start; -7 the test connection failed (also for a
  // "ChPort" that no connection may use). The flag is cleared first and set
  // only on 1.
  [[nodiscard]] int InitCallHandlerDb();
  // Ends the client library (after the database thread's queued work);
  // nothing when it was not started here.
  void ShutdownCallHandlerDb();

  // A connection, or nothing after two failed attempts (or before Init).
  std::unique_ptr<DbConnection> OpenConnection();
  QueryResult RunQuery(DbConnection& connection, std::string_view statement);
  void CloseConnection(std::unique_ptr<DbConnection> connection) { connection.reset(); }

  // Raises missed_flag.TimeStamp by one (wrapping at 2^32); creates the row
  // with 1 when there is none, and rewrites a NULL or unreadable value as 1.
  // False when nothing was written.
  [[nodiscard]] bool BumpMissedFlag();
  // The heartbeat counter; nothing when it could not be read or is NULL.
  std::optional<uint32_t> ReadSysTick();
  // Applies one read to the heartbeat state (owner thread).
  PeriodRequest PollStep(std::optional<uint32_t> value);
  // ReadSysTick then PollStep, on the calling thread.
  PeriodRequest PollSysTick() { return PollStep(ReadSysTick()); }
  HeartbeatState Heartbeat() const { return heartbeat_; }
  // Gives back the missed calls that `ownId` (qualified with `node`) has
  // claimed; bumps the change counter when a row changed. The rows changed.
  uint64_t ReleaseClaimedMissedCalls(uint16_t ownId, uint8_t node);
  // Adds a name to the phone book table; false when not written (also for
  // texts that make the statement too long).
  [[nodiscard]] bool AddToNewbook(std::string_view number, std::string_view name);

  // The heartbeat's read on the database thread; `done` runs there with
  // the value read (it should queue the step to the owner).
  void ReadSysTickLater(std::function<void(std::optional<uint32_t>)> done);
  // Queues other database work (the missed calls') on the database thread,
  // after what is queued already.
  void Post(std::function<void()> job) { worker_.Post(std::move(job)); }
  // Waits until the database thread's queued work is done.
  void Drain() { worker_.Drain(); }

  // MissedCallManager.
  [[nodiscard]] int Restart() override;
  void Stop() override;
  bool Active() const override { return active_.load(); }
  void ReleaseClaims() override;
  void ReleaseClaimsLater() override;

  const CallHandlerParams& Params() const { return params_; }

 private:
  st_mysql* ConnectOnce();

  const SettingsStore& store_;
  const LinkState* state_;
  DbTimeouts timeouts_;
  CallHandlerParams params_;
  std::optional<uint16_t> port_;
  std::atomic<bool> active_{false};
  std::atomic<bool> libraryStarted_{false};
  HeartbeatState heartbeat_;
  DbWorker worker_;
};

}  // namespace zy
