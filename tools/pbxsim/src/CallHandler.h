// The simulator's stand-in for the call handler application: it keeps the
// call handler's tables in a MariaDB schema (made on demand from
// callhandler.sql), ticks the heartbeat in `systick` once a second, and on
// request stops or restarts the ticks and raises the change counter in
// `missed_flag`. Calls to a group that nobody answered become `missed` rows
// (with their `calls` row), which can be served, claimed or given back as
// other operators and the call handler application would. Its own client
// code, apart from the phone's.
//
// Threading: Start, Stop and the commands from one thread; the ticks run on
// a thread of their own.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "pbxsim/Call.h"
#include "pbxsim/Scenario.h"

namespace pbxsim {

struct CallHandlerConfig {
  std::string host = "127.0.0.1";
  unsigned port = 3306;
  std::string user = "root";
  std::string password;
  std::string schema = "callhandler";
  int tickMs = 1000;
  // From the scenario: the node number that qualifies the ids written to
  // `missed`, the groups, and the extensions (for serve and claim).
  uint8_t node = 0;
  std::vector<Group> groups;
  struct Station {
    uint16_t id = 0;
    std::string number;
    std::string name;
  };
  std::vector<Station> stations;
};

// An object id with the node number folded in, as `missed` holds it.
uint16_t QualifiedId(uint16_t id, uint8_t node);

class CallHandler {
 public:
  explicit CallHandler(CallHandlerConfig config) : config_(std::move(config)) {}
  ~CallHandler() { Stop(); }

  // Creates the schema and its tables when missing, then starts ticking;
  // false with `error` set when the server refuses.
  bool Start(std::string& error);
  void Stop();
  // "tick stop", "tick start", "bump", "ring-group GROUP NUMBER [NAME]",
  // "serve ID EXT", "claim ID EXT", "forget ID": the answer to print; empty
  // for a line that is none of these.
  std::string Command(const std::string& line);
  // A missed call of group `group` (with its `calls` row), then a bump; the
  // new row's `Id`, or nothing with `error` set.
  std::optional<unsigned long> RingGroup(uint16_t group, const std::string& number,
                                         const std::string& name, std::string& error);
  // `count` missed calls over the groups in turn, one minute apart ending
  // now, then one bump; false with `error` set.
  bool GenerateMissed(int count, std::string& error);
  // A call record as the call handler application keeps it: a `dalmcalls`
  // row of the record's extension, written by the tick thread soon after.
  // Only queues, so the simulator may call it under its lock.
  void AddCallRecord(const CallRecord& record);

 private:
  // Runs the statements; `first` (when given) gets the first value of the
  // first result set, `affected` the rows the last statement changed.
  bool Exec(const std::string& statements, std::string& error, bool withSchema = true,
            std::string* first = nullptr, unsigned long long* affected = nullptr);
  void Ticks();
  void WriteRecords(const std::vector<CallRecord>& records);

  CallHandlerConfig config_;
  std::atomic<bool> ticking_{true};
  bool stopping_ = false;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<CallRecord> pending_;  // under mutex_
  std::thread thread_;
};

}  // namespace pbxsim
