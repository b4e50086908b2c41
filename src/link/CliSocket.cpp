/*
 * A TCP client for the link. Open connects with a timeout, which an abort descriptor can cut
 * short, and starts a receive thread; Send writes whole frames under a mutex. ReceiveLoop feeds
 * every received byte to ReceiveByte, which CLumoCliSocket turns into frames for the sink. Only
 * the first failure is recorded, and only receive-side failures reach the sink, unless the program
 * is closing the link itself.
 */
#include "link/CliSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <system_error>

namespace zy {

CCliSocket::CCliSocket(FrameSink& sink) : sink_(sink) {}

CCliSocket::~CCliSocket() {
  StopReceiveThread();
  if (fd_ >= 0) ::close(fd_);
}

void CCliSocket::StopReceiveThread() {
  // A link the program closes itself is not reported as a failure. Shutting
  // the socket down makes the blocked read return; the thread then ends.
  closing_ = true;
  if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
  if (thread_.joinable()) thread_.join();
}

// The receive thread calls this class's ReceiveByte and uses its buffer, so the thread is stopped
// here, before those members are destroyed.
CLumoCliSocket::~CLumoCliSocket() { StopReceiveThread(); }

static bool ConnectWithTimeout(int fd, const sockaddr_in& addr, int timeoutMs, int abortFd,
                               int& error) {
  const int flags = ::fcntl(fd, F_GETFL, 0);
  ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  // The socket is non-blocking only for the connect. On success the earlier flags are put back, so
  // later send and recv calls block.
  int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
  if (rc != 0 && errno != EINPROGRESS) {
    error = errno;
    return false;
  }
  if (rc != 0) {
    pollfd p[2] = {{fd, POLLOUT, 0}, {abortFd, POLLIN, 0}};
    do {
      // Waits until the socket becomes writable or abortFd becomes readable; a negative abortFd is
      // left out of the poll.
      rc = ::poll(p, abortFd >= 0 ? 2 : 1, timeoutMs);
    } while (rc < 0 && errno == EINTR);
    if (rc == 0) {
      error = ETIMEDOUT;
      return false;
    }
    // Data arriving on abortFd cancels the connect.
    if (rc > 0 && (p[1].revents & POLLIN) != 0) {
      error = ECANCELED;
      return false;
    }
    int soError = 0;
    socklen_t len = sizeof soError;
    // A writable socket is not yet a connected one: SO_ERROR holds the connect's outcome.
    if (rc < 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) != 0 || soError != 0) {
      error = rc < 0 ? errno : soError;
      return false;
    }
  }
  ::fcntl(fd, F_SETFL, flags);
  return true;
}

bool CCliSocket::Open(const std::string& address, uint16_t port, int connectTimeoutMs,
                      int abortFd) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  // Only a numeric IPv4 address is accepted; anything else fails with EINVAL.
  if (::inet_pton(AF_INET, address.c_str(), &addr.sin_addr) != 1) {
    RecordFailure(kErrConnect, EINVAL, false);
    return false;
  }
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) {
    RecordFailure(kErrConnect, errno, false);
    return false;
  }
  int error = 0;
  if (!ConnectWithTimeout(fd_, addr, connectTimeoutMs, abortFd, error)) {
    ::close(fd_);
    // fd_ goes back to -1 on each failure, so the destructor then closes nothing.
    fd_ = -1;
    RecordFailure(kErrConnect, error, false);
    return false;
  }
  // Frames are small and each is written whole: send them at once.
  int one = 1;
  ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  try {
    // The thread starts only after a successful connect. A failure to start it is recorded with
    // its error code.
    thread_ = std::thread([this] { ReceiveLoop(); });
  } catch (const std::system_error& e) {
    ::close(fd_);
    fd_ = -1;
    RecordFailure(kErrThread, e.code().value(), false);
    return false;
  }
  return true;
}

bool CCliSocket::Send(const uint8_t* bytes, size_t count) {
  // The mutex keeps frames from different senders from interleaving.
  std::lock_guard lock(sendMutex_);
  if (!IsUp()) return false;
  size_t sent = 0;
  while (sent < count) {
    // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE. A partial send goes on
    // with the rest: when 100 of 300 bytes are sent, 200 remain.
    const ssize_t n = ::send(fd_, bytes + sent, count - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;  // the receive thread reports the lost link
    sent += static_cast<size_t>(n);
  }
  return true;
}

void CCliSocket::ReceiveLoop() {
  // Read in chunks and feed the state machine byte by byte: the frames seen
  // are the same as with one-byte reads.
  uint8_t chunk[4096];
  for (;;) {
    const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n > 0) {
      for (ssize_t i = 0; i < n; ++i) ReceiveByte(chunk[i]);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) {
      // A read of 0 means the server closed the link. Either way, the thread ends after recording
      // the failure.
      RecordFailure(kErrClosedByServer, -1, true);
    } else {
      RecordFailure(kErrRecv, errno, true);
    }
    return;
  }
}

void CCliSocket::RecordFailure(int stringId, int64_t code, bool report) {
  int expected = 0;
  // Only the first failure is kept; later ones are dropped.
  if (!errorId_.compare_exchange_strong(expected, stringId)) return;  // only the first
  errorCode_ = code;
  // Open's failures are not reported. Receive failures are reported unless StopReceiveThread has
  // already set closing_.
  if (report && !closing_) sink_.OnLinkFailure(stringId, code);
}

void CLumoCliSocket::ReceiveByte(uint8_t byte) {
  if (discard_ != 0) {
    --discard_;
    return;
  }
  if (position_ == 0) {
    // Between frames, every byte other than kStx is dropped.
    if (byte == kStx) position_ = 1;  // anything between frames is dropped
    return;
  }
  buffer_[position_++] = byte;
  if (position_ < kReceiveHeaderSize) return;
  // The payload length is the big-endian 16-bit value right after kStx: bytes 0x01 0x02 give 258.
  const uint16_t length = ReadBe16(&buffer_[1]);
  if (length > kMaxReceivePayload) {
    // A frame longer than kMaxReceivePayload is skipped by dropping its next `length` bytes; after
    // that the search for kStx starts again.
    discard_ = length;
    position_ = 0;
    return;
  }
  if (position_ - kReceiveHeaderSize >= length) {
    // position_ is cleared before dispatch, and the sink gets the buffer starting at kStx.
    position_ = 0;
    sink_.DispatchFrame(buffer_.data());
  }
}

}  // namespace zy
