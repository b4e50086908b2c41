/*
 * Serves one-message requests on a Unix seqpacket socket that only the owning user may reach.
 * LocalCommandPath picks the socket path, Open binds and listens there, replacing a stale socket
 * file, and Start runs Loop on a thread of its own. Loop waits on the listening socket and a wake
 * pipe. It accepts clients one at a time, and ServeOne checks the peer's uid, reads one request,
 * hands it to the handler and sends the handler's reply. Stop writes to the pipe to end the wait,
 * joins the thread, and CloseAll closes every descriptor and removes the socket file. Since
 * clients are served in turn, a slow one delays the next only until its receive or send time-out.
 */
#include "platform/LocalCommandServer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/DebugTrace.h"

namespace zy {

namespace {

// The path needs room for a terminating zero, which the memset supplies; with Linux's 108-byte
// sun_path at most 107 characters fit, and an empty path is refused.
bool FillAddress(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.data(), path.size());
  return true;
}

// A folder of our own: a real folder (not a link), ours, closed to others.
bool OwnPrivateFolder(const std::string& folder) {
  // lstat does not follow a symbolic link, so a link at that name fails the S_ISDIR test instead
  // of being trusted.
  struct stat st {};
  if (lstat(folder.c_str(), &st) != 0) return false;
  // No group or other permission bits may be set: mode 0700 passes, 0750 fails.
  return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

void SetTimeout(int fd, int option, std::chrono::milliseconds timeout) {
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
  // Example: 1500 ms gives 1 s plus 500000 us; 0 ms is raised to 1 ms.
  if (tv.tv_sec == 0 && tv.tv_usec == 0) tv.tv_usec = 1000;  // 0 would mean "no time-out"
  (void)setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv);
}

}  // namespace

std::optional<std::string> LocalCommandPath(const std::string& name) {
  // The runtime folder is taken as is, without the checks applied to the /tmp folder.
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    return std::string(runtime) + "/" + name;
  }
  const std::string folder = "/tmp/zyphone-" + std::to_string(geteuid());
  // An existing entry is accepted here only because OwnPrivateFolder then checks whose it is and
  // what it is.
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  if (!OwnPrivateFolder(folder)) {
    DebugTrace("\nLocal command folder refused (not a private folder of this user): " + folder);
    return std::nullopt;
  }
  return folder + "/" + name;
}

LocalCommandServer::LocalCommandServer(LocalRequestHandler& handler)
    : handler_(handler), allowedUid_(geteuid()) {}

LocalCommandServer::~LocalCommandServer() { Stop(); }

void LocalCommandServer::SetIoTimeouts(std::chrono::milliseconds receive,
                                       std::chrono::milliseconds send) {
  receiveTimeout_ = receive;
  sendTimeout_ = send;
}

// Any running server is stopped first, so a second Open replaces the earlier socket.
LocalCommandServer::OpenResult LocalCommandServer::Open(const std::string& path) {
  Stop();
  sockaddr_un address{};
  if (!FillAddress(path, address)) {
    lastError_ = ENAMETOOLONG;
    return OpenResult::kFailed;
  }
  const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    lastError_ = errno;
    return OpenResult::kFailed;
  }
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    if (errno != EADDRINUSE) {
      lastError_ = errno;
      close(fd);
      return OpenResult::kFailed;
    }
    // Someone's socket file: a live server answers a connection, a stale
    // file refuses it. Only a socket is ever removed.
    const int probe = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    // errno is captured right after connect, before close can change it.
    const bool live = probe >= 0 && connect(probe, reinterpret_cast<const sockaddr*>(&address),
                                            sizeof address) == 0;
    const int probeError = errno;
    if (probe >= 0) close(probe);
    if (live) {
      lastError_ = EADDRINUSE;
      close(fd);
      return OpenResult::kInUse;
    }
    struct stat st {};
    // Only a refused connection counts as stale, and only a socket file is unlinked; a regular
    // file at the path, or any other probe error such as EACCES, gives kFailed with nothing
    // removed. Bind is retried once after the unlink.
    if (probeError != ECONNREFUSED || lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) ||
        unlink(path.c_str()) != 0 ||
        bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      // Falls back to EADDRINUSE when no call in the chain left errno set.
      lastError_ = errno ? errno : EADDRINUSE;
      close(fd);
      return OpenResult::kFailed;
    }
    DebugTrace("\nLocal command socket: a stale socket was replaced at " + path);
  }
  // Mode 0600 is applied right after bind, before listen, so no client can connect while the file
  // is still open to others; up to 16 connections may wait for accept.
  if (chmod(path.c_str(), 0600) != 0 || listen(fd, 16) != 0) {
    lastError_ = errno;
    close(fd);
    unlink(path.c_str());
    return OpenResult::kFailed;
  }
  int wake[2];
  // The pipe is non-blocking so Stop's single write never blocks.
  if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    lastError_ = errno;
    close(fd);
    unlink(path.c_str());
    return OpenResult::kFailed;
  }
  listenFd_ = fd;
  wakeRead_ = wake[0];
  wakeWrite_ = wake[1];
  path_ = path;
  return OpenResult::kOk;
}

// A second Start while running returns true without a second thread. On a failed thread start,
// CloseAll closes the socket and removes its file, so Open must be called again.
bool LocalCommandServer::Start() {
  if (listenFd_ < 0) return false;
  if (thread_.joinable()) return true;
  stopping_ = false;
  try {
    thread_ = std::thread([this] { Loop(); });
  } catch (const std::system_error& e) {
    lastError_ = e.code().value();
    CloseAll();
    return false;
  }
  return true;
}

void LocalCommandServer::Stop() {
  if (thread_.joinable()) {
    stopping_ = true;
    const char byte = 1;
    (void)!write(wakeWrite_, &byte, 1);
    thread_.join();
  }
  CloseAll();
}

void LocalCommandServer::CloseAll() {
  if (listenFd_ >= 0) {
    close(listenFd_);
    listenFd_ = -1;
    // Only our own socket goes: another server may have replaced a file we
    // lost meanwhile, but then ours no longer exists under that name.
    unlink(path_.c_str());
  }
  // Both pipe ends are reset to -1, so a repeated CloseAll does nothing and the next Open starts
  // fresh.
  for (int* fd : {&wakeRead_, &wakeWrite_}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}

void LocalCommandServer::Loop() {
  while (!stopping_) {
    // Waits without a time-out; only a client or the wake byte ends the wait, and the byte is
    // never drained because the pipe is closed afterwards.
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      DebugTrace("\nLocal command socket: poll failed");
      return;
    }
    // stopping_ is checked before accept, so a client already queued is not served once Stop has
    // begun.
    if (stopping_ || (fds[1].revents & POLLIN)) return;
    if (!(fds[0].revents & POLLIN)) continue;
    const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;  // the client left already; wait for the next
    ServeOne(fd);
    close(fd);
  }
}

// On a failed getsockopt, peer stays zeroed and uid 0 is what PeerRefused receives.
void LocalCommandServer::ServeOne(int fd) {
  ucred peer{};
  socklen_t length = sizeof peer;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != allowedUid_) {
    handler_.PeerRefused(static_cast<uint32_t>(peer.uid));
    return;
  }
  SetTimeout(fd, SO_RCVTIMEO, receiveTimeout_);
  SetTimeout(fd, SO_SNDTIMEO, sendTimeout_);

  // One byte more than allowed, and MSG_TRUNC for the message's true size:
  // a longer request cannot be read whole and fails.
  std::vector<uint8_t> buffer(kMaxRequest + 1);
  ssize_t got;
  do {
    got = recv(fd, buffer.data(), buffer.size(), MSG_TRUNC);
  } while (got < 0 && errno == EINTR);
  if (got <= 0) {
    // Nothing: a client that closed (or sent an empty message), or one that
    // stayed silent past the receive time-out.
    const int error = got == 0 ? ENODATA : errno;
    handler_.ReceiveFailed(0, 0, error);
    return;
  }
  if (static_cast<size_t>(got) > kMaxRequest) {
    handler_.ReceiveFailed(0, kMaxRequest, EMSGSIZE);
    return;
  }
  const std::span<const uint8_t> request(buffer.data(), static_cast<size_t>(got));
  handler_.Received(request);
  const std::vector<uint8_t> reply = handler_.Serve(request);
  ssize_t sent;
  do {
    // MSG_NOSIGNAL makes a client that has already closed produce EPIPE instead of a SIGPIPE that
    // would end the process.
    sent = send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  if (sent == static_cast<ssize_t>(reply.size())) {
    handler_.Sent(reply);
  } else {
    // A short count with no errno is reported as EIO, together with how many bytes did go out.
    const int error = sent < 0 ? errno : EIO;
    handler_.SendFailed(0, reply.size(), sent < 0 ? 0 : static_cast<size_t>(sent), error);
  }
}

}  // namespace zy
