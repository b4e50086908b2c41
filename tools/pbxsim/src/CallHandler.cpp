#include "CallHandler.h"

#include <mysql.h>

#include <chrono>
#include <sstream>

#include "CallHandlerSchema.h"

namespace pbxsim {

bool CallHandler::Exec(const std::string& statements, std::string& error, bool withSchema) {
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
  bool ok =
      mysql_real_connect(m, config_.host.c_str(), config_.user.c_str(), config_.password.c_str(),
                         withSchema ? config_.schema.c_str() : nullptr, config_.port, nullptr,
                         CLIENT_MULTI_STATEMENTS) != nullptr;
  if (ok) ok = mysql_real_query(m, statements.data(), statements.size()) == 0;
  int status = 0;
  while (ok && status == 0) {
    if (MYSQL_RES* r = mysql_store_result(m)) mysql_free_result(r);
    status = mysql_next_result(m);
    if (status > 0) ok = false;
  }
  if (!ok) error = mysql_error(m);
  mysql_close(m);
  return ok;
}

bool CallHandler::Start(std::string& error) {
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
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void CallHandler::Ticks() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    wake_.wait_for(lock, std::chrono::milliseconds(config_.tickMs), [this] { return stopping_; });
    if (stopping_ || !ticking_) continue;
    lock.unlock();
    std::string error;
    (void)Exec("UPDATE `systick` SET `SysTick`=`SysTick`+1 WHERE `ID`=1", error);
    lock.lock();
  }
}

std::string CallHandler::Command(const std::string& line) {
  std::istringstream in(line);
  std::string cmd, arg;
  in >> cmd >> arg;
  std::string error;
  if (cmd == "tick" && (arg == "stop" || arg == "start")) {
    ticking_ = arg == "start";
    return "ok\n";
  }
  if (cmd == "bump") {
    return Exec(
               "INSERT INTO `missed_flag` (`Id`,`TimeStamp`) VALUES (1,1) ON DUPLICATE KEY "
               "UPDATE `TimeStamp`=IFNULL(`TimeStamp`,0)+1",
               error)
               ? "ok\n"
               : "refused " + error + "\n";
  }
  return "";
}

}  // namespace pbxsim
