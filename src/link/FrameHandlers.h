// The table of what the phone does with each received frame code: code ->
// handler. The link client registers the protocol's own codes (replies,
// keep-alive poll, login reply, display, status, media, dial request); each
// subsystem registers the codes it consumes at start. A code without an entry
// is a data-memory record and goes to the cache; a code registered with
// Ignore is a control code that is neither acted on nor cached.
//
// Each entry also says whether its frames are part of the answer to a
// pending request (records, the end of a reply, refusals): those move the
// request's deadline, so a long range read never times out. Polls and the
// PBX's own event streams arrive whatever was asked and do not: a PBX that
// polls but never answers still times the request out. Data-memory records
// (codes without an entry) are answers.
//
// Threading: Register and Ignore on the owner thread before the first link is
// opened (LinkClient seals the table then; later registrations are refused).
// Find runs on the receive thread without a lock: the table no longer
// changes once sealed.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <unordered_map>

#include "link/Frame.h"

namespace zy {

// Whether a frame answers a pending request or arrives on its own.
enum class FrameKind { kEvent, kReply };

class FrameHandlers {
 public:
  using Handler = std::function<void(const ReceivedFrame&)>;
  struct Entry {
    Handler handler;  // empty: ignored
    FrameKind kind = FrameKind::kEvent;
  };

  // False when the code has a handler already, the handler is empty, or the
  // table is sealed. A code that is only ignored is taken over.
  [[nodiscard]] bool Register(uint16_t code, Handler handler, FrameKind kind = FrameKind::kEvent);
  // A code with nothing to do: not acted on, not cached. False as for
  // Register.
  [[nodiscard]] bool Ignore(uint16_t code, FrameKind kind = FrameKind::kEvent);
  // A subsystem takes over a code that the link client ignores until one
  // does (records of containers that a build may leave out): the handler
  // replaces the empty one, the kind stays. False when the code is not
  // ignored, the handler is empty, or the table is sealed.
  [[nodiscard]] bool TakeOver(uint16_t code, Handler handler);

  // No registration from now on.
  void Seal() { sealed_.store(true, std::memory_order_release); }
  bool Sealed() const { return sealed_.load(std::memory_order_acquire); }

  // The entry of a code: null when it has none (a data-memory record); an
  // empty handler when the code is ignored.
  const Entry* Find(uint16_t code) const {
    const auto it = table_.find(code);
    return it == table_.end() ? nullptr : &it->second;
  }

 private:
  bool Add(uint16_t code, Entry entry);

  std::unordered_map<uint16_t, Entry> table_;
  std::atomic<bool> sealed_{false};
};

}  // namespace zy
