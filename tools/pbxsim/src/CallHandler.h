// The simulator's stand-in for the call handler application: it keeps the
// call handler's tables in a MariaDB schema (made on demand from
// callhandler.sql), ticks the heartbeat in `systick` once a second, and on
// request stops or restarts the ticks and raises the change counter in
// `missed_flag`. Its own client code, apart from the phone's.
//
// Threading: Start, Stop and the commands from one thread; the ticks run on
// a thread of their own.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace pbxsim {

struct CallHandlerConfig {
  std::string host = "127.0.0.1";
  unsigned port = 3306;
  std::string user = "root";
  std::string password;
  std::string schema = "callhandler";
  int tickMs = 1000;
};

class CallHandler {
 public:
  explicit CallHandler(CallHandlerConfig config) : config_(std::move(config)) {}
  ~CallHandler() { Stop(); }

  // Creates the schema and its tables when missing, then starts ticking;
  // false with `error` set when the server refuses.
  bool Start(std::string& error);
  void Stop();
  // "tick stop", "tick start", "bump": the answer to print.
  std::string Command(const std::string& line);

 private:
  bool Exec(const std::string& statements, std::string& error, bool withSchema = true);
  void Ticks();

  CallHandlerConfig config_;
  std::atomic<bool> ticking_{true};
  bool stopping_ = false;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::thread thread_;
};

}  // namespace pbxsim
