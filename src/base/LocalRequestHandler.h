// What a local command server does with its connections: one request per
// connection, one reply, and what it reports on the way (the traffic log).
// The server of the platform layer calls it; the automation subsystem
// implements it.
//
// Threading: every method is called on the server's own thread, one
// connection after the other, never two at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace zy {

class LocalRequestHandler {
 public:
  virtual ~LocalRequestHandler() = default;

  // The bytes of one request as received, before it is executed.
  virtual void Received(std::span<const uint8_t> bytes) = 0;
  // Executes the request; the reply's bytes as they are to be sent whole.
  virtual std::vector<uint8_t> Serve(std::span<const uint8_t> request) = 0;
  // The whole reply went out.
  virtual void Sent(std::span<const uint8_t> bytes) = 0;
  // A read that failed or brought nothing: `result` 0, the bytes read, the
  // system's error number. The connection is closed without a reply.
  virtual void ReceiveFailed(int result, size_t count, int error) = 0;
  // A failed or short write: `result` 0, the bytes to write, those written
  // and the system's error number.
  virtual void SendFailed(int result, size_t toWrite, size_t written, int error) = 0;
  // A peer of another user: closed unanswered.
  virtual void PeerRefused(uint32_t uid) = 0;
};

}  // namespace zy
