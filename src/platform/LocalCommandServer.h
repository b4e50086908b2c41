// The local command server's socket: a Unix-domain SOCK_SEQPACKET socket
// (message boundaries, like a message-mode pipe) that serves one request of
// at most kMaxRequest bytes per connection and answers with one message.
//
// Only the user who runs the program may talk to it: the socket file has
// mode 0600 and a peer of another uid (SO_PEERCRED) is closed unanswered and
// reported. A socket file left behind by a dead program is replaced; one
// that a running server answers makes Open fail. Every connection gets
// receive and send time-outs, so a client that stays silent or does not
// read its reply cannot hold the server.
//
// Threading: Open, Start and Stop on one owner thread; the handler runs on
// the server's own thread (see LocalRequestHandler). Stop wakes the thread,
// joins it and removes the socket file; the destructor stops.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>

#include "base/LocalRequestHandler.h"

namespace zy {

// The socket's path: $XDG_RUNTIME_DIR/<name>, else <name> in a folder of
// the user's own under /tmp ("zyphone-<uid>", mode 0700, created when
// missing; refused when it is a symbolic link, another user's, or open to
// others). Nothing when no safe folder can be had.
std::optional<std::string> LocalCommandPath(const std::string& name);

class LocalCommandServer {
 public:
  static constexpr size_t kMaxRequest = 1024;
  static constexpr std::chrono::milliseconds kDefaultIoTimeout{5000};

  enum class OpenResult {
    kOk,
    kInUse,   // a running server answers on the path
    kFailed,  // the socket could not be made (see LastError)
  };

  explicit LocalCommandServer(LocalRequestHandler& handler);
  ~LocalCommandServer();
  LocalCommandServer(const LocalCommandServer&) = delete;
  LocalCommandServer& operator=(const LocalCommandServer&) = delete;

  // Time-outs of each connection's receive and send (tests make them short).
  void SetIoTimeouts(std::chrono::milliseconds receive, std::chrono::milliseconds send);
  // The uid whose peers are served (this process's by default).
  void SetAllowedUid(uid_t uid) { allowedUid_ = uid; }

  // Creates the socket at `path` and listens; nothing is served before Start.
  [[nodiscard]] OpenResult Open(const std::string& path);
  // Starts the server's thread; false when it cannot be started (the socket
  // is closed again).
  [[nodiscard]] bool Start();
  // Wakes and joins the thread, closes the socket and removes its file.
  void Stop();

  bool Running() const { return thread_.joinable(); }
  const std::string& Path() const { return path_; }
  int LastError() const { return lastError_; }

 private:
  void Loop();
  void ServeOne(int fd);
  void CloseAll();

  LocalRequestHandler& handler_;
  std::chrono::milliseconds receiveTimeout_ = kDefaultIoTimeout;
  std::chrono::milliseconds sendTimeout_ = kDefaultIoTimeout;
  uid_t allowedUid_;
  std::string path_;
  int listenFd_ = -1;
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  int lastError_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace zy
