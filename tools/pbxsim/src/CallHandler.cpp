/*
 * Keeps the call handler's MariaDB tables for the simulator, opening a fresh connection for each
 * batch of statements through Exec. Start creates the schema, its tables and the single rows of
 * `systick` and `missed_flag`, then starts Ticks. Ticks wakes on the tick period or when
 * AddCallRecord queues records. It writes those records as `dalmcalls` rows without holding the
 * lock and, when a tick is due and not paused, raises the heartbeat. Command and RingGroup change
 * `missed`, qualifying ids with the configured node, and end each change with kBump so readers of
 * `missed_flag` notice it.
 */
#include "CallHandler.h"

#include <mysql.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "CallHandlerSchema.h"

namespace pbxsim {

namespace {

// A text between double quotes in a statement (latin1: one byte a
// character).
std::string Quoted(const std::string& text) {
  // Escaping can at most double each byte, plus a terminator, hence 2n+1; resize then trims to the
  // length mysql_escape_string reports.
  std::string out(text.size() * 2 + 1, '\0');
  out.resize(mysql_escape_string(out.data(), text.data(), static_cast<unsigned long>(text.size())));
  return "\"" + out + "\"";
}

// The first bump inserts the row with 1; later ones add one, counting a NULL as 0 (4 becomes 5).
constexpr const char* kBump =
    "INSERT INTO `missed_flag` (`Id`,`TimeStamp`) VALUES (1,1) ON DUPLICATE KEY "
    "UPDATE `TimeStamp`=IFNULL(`TimeStamp`,0)+1";

}  // namespace

// The three checks run in order on the value as already changed, each folding the node into the
// field its flag bit selects; an id with none of 0x8000, 0x4000 or 0x2000 set comes back
// unchanged.
uint16_t QualifiedId(uint16_t id, uint8_t node) {
  uint32_t v = id;
  if (v & 0x8000) v = (uint32_t{node} * 1024u | (v & 0x83FF)) & 0xFFFF;
  if (v & 0x4000) v = (uint32_t{node} * 128u | (v & 0xC07F)) & 0xFFFF;
  if (v & 0x2000) v = (uint32_t{node} * 64u | (v & 0xE03F)) & 0xFFFF;
  return static_cast<uint16_t>(v);
}

bool CallHandler::Exec(const std::string& statements, std::string& error, bool withSchema,
                       std::string* first, unsigned long long* affected) {
  // Each call opens and closes its own TCP connection with 5-second connect and read timeouts and
  // multi-statement mode, so a batch may hold many statements joined by ';'.
  MYSQL* m = mysql_init(nullptr);
  if (!m) {
    error = "mysql_init failed";
    return false;
  }
  const unsigned int protocol = MYSQL_PROTOCOL_TCP;
  const unsigned int timeout = 5;
  mysql_options(m, MYSQL_OPT_PROTOCOL, &protocol);
  mysql_options(m, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
  mysql_options(m, MYSQL_OPT_READ_TIMEOUT, &timeout);
  mysql_options(m, MYSQL_SET_CHARSET_NAME, "latin1");
  // withSchema false connects without a default database, which Start needs for CREATE DATABASE
  // before the schema exists.
  bool ok =
      mysql_real_connect(m, config_.host.c_str(), config_.user.c_str(), config_.password.c_str(),
                         withSchema ? config_.schema.c_str() : nullptr, config_.port, nullptr,
                         CLIENT_MULTI_STATEMENTS) != nullptr;
  if (ok) ok = mysql_real_query(m, statements.data(), statements.size()) == 0;
  int status = 0;
  // mysql_next_result gives 0 when another result follows, -1 at the end and above 0 on an error,
  // which fails the whole call.
  while (ok && status == 0) {
    if (MYSQL_RES* r = mysql_store_result(m)) {
      // Once `first` is non-empty it stays; `affected` is overwritten by each statement without a
      // result set, so it ends with the last one's count.
      if (first && first->empty()) {
        if (MYSQL_ROW row = mysql_fetch_row(r); row && row[0]) *first = row[0];
      }
      mysql_free_result(r);
    } else if (affected) {
      *affected = mysql_affected_rows(m);
    }
    status = mysql_next_result(m);
    if (status > 0) ok = false;
  }
  if (!ok) error = mysql_error(m);
  mysql_close(m);
  return ok;
}

bool CallHandler::Start(std::string& error) {
  // INSERT IGNORE seeds the counters only when missing, so a restart keeps their values; the tick
  // thread starts only after all three batches succeed.
  if (!Exec("CREATE DATABASE IF NOT EXISTS `" + config_.schema + "` CHARACTER SET latin1", error,
            false) ||
      !Exec(kCallHandlerSchema, error) ||
      !Exec("INSERT IGNORE INTO `systick` (`ID`,`SysTick`) VALUES (1,0);"
            "INSERT IGNORE INTO `missed_flag` (`Id`,`TimeStamp`) VALUES (1,0)",
            error)) {
    return false;
  }
  thread_ = std::thread([this] { Ticks(); });
  return true;
}

void CallHandler::Stop() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock so the predicate in Ticks cannot miss it between its check and its wait.
    // Stop without a running thread only notifies, so the destructor may call it again.
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void CallHandler::AddCallRecord(const CallRecord& record) {
  {
    std::lock_guard lock(mutex_);
    pending_.push_back(record);
  }
  wake_.notify_all();
}

void CallHandler::WriteRecords(const std::vector<CallRecord>& records) {
  std::string statements;
  // All records go out in one batch, each as one occurrence with seconds fixed at 00. A failure is
  // only printed: the records were already taken from the queue and are lost.
  for (const CallRecord& r : records) {
    char when[32];
    std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d:00", r.year, r.month, r.day, r.hour,
                  r.minute);
    if (!statements.empty()) statements += ";";
    statements +=
        "INSERT INTO `dalmcalls` (`DateTime`,`ObjId`,`CallType`,`Occurrences`,`Number`,"
        "`PartyObjId`,`CallRef`) VALUES (\"" +
        std::string(when) + "\"," + std::to_string(r.extensionId) + "," + std::to_string(r.type) +
        ",1," + Quoted(r.number) + "," + std::to_string(r.partyId) + "," +
        std::to_string(r.callId) + ")";
  }
  std::string error;
  if (!statements.empty() && !Exec(statements, error)) {
    std::fprintf(stderr, "pbxsim call records not written: %s\n", error.c_str());
  }
}

void CallHandler::Ticks() {
  const auto period = std::chrono::milliseconds(config_.tickMs);
  auto next = std::chrono::steady_clock::now() + period;
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    // Wakes on stop, on queued records, or at the deadline. `next` moves only when a tick is due,
    // so with a 1000 ms period a record queued at 300 ms is written at once and the tick still
    // comes at 1000 ms.
    wake_.wait_until(lock, next, [this] { return stopping_ || !pending_.empty(); });
    std::vector<CallRecord> records;
    records.swap(pending_);
    const auto now = std::chrono::steady_clock::now();
    const bool due = !stopping_ && now >= next;
    if (due) next = now + period;
    // The database work runs unlocked, so AddCallRecord, called under the simulator's lock, never
    // waits on the server; records still queued at stop get one last write.
    lock.unlock();
    WriteRecords(records);
    if (due && ticking_) {
      std::string error;
      (void)Exec("UPDATE `systick` SET `SysTick`=`SysTick`+1 WHERE `ID`=1", error);
    }
    lock.lock();
  }
}

std::string CallHandler::Command(const std::string& line) {
  std::istringstream in(line);
  std::string cmd, arg;
  in >> cmd >> arg;
  std::string error;
  if (cmd == "tick" && (arg == "stop" || arg == "start")) {
    // ticking_ is atomic because the command thread sets it while the tick thread reads it.
    ticking_ = arg == "start";
    return "ok\n";
  }
  if (cmd == "bump") {
    return Exec(kBump, error) ? "ok\n" : "refused " + error + "\n";
  }
  if (cmd == "ring-group") {
    std::string number, name;
    in >> number;
    std::getline(in >> std::ws, name);
    char* end = nullptr;
    // Base 0 accepts "0x10" as well as "16"; a non-NUL `end` rejects trailing text.
    const unsigned long group = std::strtoul(arg.c_str(), &end, 0);
    if (arg.empty() || *end || group > 0xFFFF || number.empty()) return "refused\n";
    const auto id = RingGroup(static_cast<uint16_t>(group), number, name, error);
    return id ? "missed " + std::to_string(*id) + "\n" : "refused " + error + "\n";
  }
  if (cmd == "serve" || cmd == "claim" || cmd == "forget") {
    char* end = nullptr;
    const unsigned long id = std::strtoul(arg.c_str(), &end, 10);
    if (arg.empty() || *end || id > 0xFFFFFFFFul) return "refused\n";
    std::string statement;
    if (cmd == "forget") {
      statement =
          "UPDATE `missed` SET `ExtId`=0, `ExtNum`=\"\", `ExtName`=\"\", `Flags`=0 WHERE `Id`=" +
          std::to_string(id);
    } else {
      std::string ext;
      in >> ext;
      const CallHandlerConfig::Station* station = nullptr;
      // When several stations share a number, the last one wins.
      for (const auto& st : config_.stations) {
        if (st.number == ext) station = &st;
      }
      if (!station) return "refused no extension " + ext + "\n";
      statement =
          "UPDATE `missed` SET `ExtId`=" + std::to_string(QualifiedId(station->id, config_.node)) +
          ", `ExtNum`=" + Quoted(station->number) + ", `ExtName`=" + Quoted(station->name) +
          ", `Flags`=" + (cmd == "serve" ? "1" : "2") + " WHERE `Id`=" + std::to_string(id);
    }
    unsigned long long changed = 0;
    if (!Exec(statement, error, true, nullptr, &changed)) return "refused " + error + "\n";
    // The server counts only rows whose values changed, so serving a row already served by that
    // extension is refused and bumps nothing.
    if (changed == 0) return "refused no change\n";
    return Exec(kBump, error) ? "ok\n" : "refused " + error + "\n";
  }
  return "";
}

// LAST_INSERT_ID after the `calls` insert becomes the missed row's CallId; after the `missed`
// insert the SELECT returns that row's Id, which Exec hands back in `id`.
std::optional<unsigned long> CallHandler::RingGroup(uint16_t group, const std::string& number,
                                                    const std::string& name, std::string& error) {
  bool known = false;
  for (const auto& g : config_.groups) known = known || g.id == group;
  if (!known) {
    error = "no group " + std::to_string(group);
    return std::nullopt;
  }
  const std::string statements =
      "INSERT INTO `calls` (`CallTime`,`Number`,`Flags`) VALUES (NOW()," + Quoted(number) +
      ",0);"
      "INSERT INTO `missed` (`CallerNumber`,`CallerName`,`CallTime`,`ExtId`,`Flags`,`GroupId`,"
      "`Occurrences`,`CallId`) VALUES (" +
      Quoted(number) + "," + Quoted(name) + ",NOW(),0,0," +
      std::to_string(QualifiedId(group, config_.node)) +
      ",1,LAST_INSERT_ID());"
      "SELECT LAST_INSERT_ID();" +
      kBump;
  std::string id;
  if (!Exec(statements, error, true, &id)) return std::nullopt;
  return std::strtoul(id.c_str(), nullptr, 10);
}

bool CallHandler::GenerateMissed(int count, std::string& error) {
  if (config_.groups.empty()) {
    error = "no groups";
    return false;
  }
  constexpr int kBatch = 500;
  // Batches of 500 calls keep each query bounded. Callers cycle through the groups; Occurrences
  // runs 1, 2, 3; with count 3, call 0 is two minutes old and call 2 is now. A count of 0 inserts
  // nothing but still bumps.
  for (int start = 0; start < count; start += kBatch) {
    std::string statements;
    for (int i = start; i < count && i < start + kBatch; ++i) {
      const Group& g = config_.groups[static_cast<size_t>(i) % config_.groups.size()];
      char number[24];
      // i = 5 gives "0610000005".
      std::snprintf(number, sizeof number, "06%08d", 10000000 + i);
      const std::string when = "NOW() - INTERVAL " + std::to_string(count - 1 - i) + " MINUTE";
      statements += "INSERT INTO `calls` (`CallTime`,`Number`,`Flags`) VALUES (" + when + ",'" +
                    number +
                    "',0);"
                    "INSERT INTO `missed` (`CallerNumber`,`CallerName`,`CallTime`,`ExtId`,`Flags`,"
                    "`GroupId`,`Occurrences`,`CallId`) VALUES ('" +
                    number + "','Chiamante " + std::to_string(i + 1) + "'," + when + ",0,0," +
                    std::to_string(QualifiedId(g.id, config_.node)) + "," +
                    std::to_string(1 + i % 3) + ",LAST_INSERT_ID());";
    }
    if (!Exec(statements, error)) return false;
  }
  return Exec(kBump, error);
}

}  // namespace pbxsim
