// The queue of calls waiting for the operator, as the PBX reports it with
// 0xFE41: a 4-byte call reference, an action byte (1 entered, anything else
// left), an origin flag (non-zero external, zero internal) and the calling
// number, NUL-terminated (a number without its NUL ends with the payload).
// A frame shorter than 6 bytes changes nothing. One entry per reference, in
// arrival order; a second entering event for a queued reference and a
// leaving event for an unknown one change nothing. The queue is never
// emptied by the program (not even by a new login): entries leave only
// through leaving events.
//
// The display filter (bit 0 external, bit 1 internal) and the row text
// ("Chiamata da": the directory's name for the number, else the masked
// number) are kept here too.
//
// Threading: CQueueInfo is guarded: Apply runs on the receive thread (the
// handler RegisterQueueHandlers installs), Snapshot on any thread; each
// change is posted to the sink as a copy (QueueEvent), so the window thread
// never reads an entry the receive thread may be changing. QueueFilter and
// the free functions are pure.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/LinkEvent.h"

namespace zy {

class CPdirInfo;
class LinkClient;
class LinkEventSink;

// Texts of the string table.
inline constexpr int kStrQueueTitle = 62040;   // "Chiamate in coda"
inline constexpr int kStrQueueColumn = 62041;  // "Chiamata da"
inline constexpr int kStrQueueExternal = 62042;
inline constexpr int kStrQueueInternal = 62043;

inline constexpr uint16_t kQueueOriginExternal = 1;
inline constexpr uint16_t kQueueOriginInternal = 2;
// The pick-up frame's subject.
inline constexpr uint16_t kQueuePickUpSubject = 79;

struct CQueueEntry {
  uint16_t origin = 0;
  std::array<uint8_t, 4> reference{};
  std::string number;  // Windows-1252, as sent
  bool operator==(const CQueueEntry&) const = default;
};

class CQueueInfo {
 public:
  // Applies one 0xFE41 payload; the change it made, nothing when the queue
  // stayed as it was.
  std::optional<QueueEvent> Apply(const uint8_t* payload, size_t length);

  std::vector<CQueueEntry> Snapshot() const;
  size_t Size() const;

 private:
  mutable std::mutex mutex_;
  std::vector<CQueueEntry> entries_;
};

// The display filter: bit 0 shows external calls, bit 1 internal ones; both
// clear at start.
class QueueFilter {
 public:
  static constexpr uint8_t kExternal = 0x01;
  static constexpr uint8_t kInternal = 0x02;

  void Set(uint8_t bit, bool on) { bits_ = on ? (bits_ | bit) : (bits_ & ~bit); }
  uint8_t Bits() const { return bits_; }
  // Only the low four bits of the origin count.
  bool Shows(uint16_t origin) const;

 private:
  uint8_t bits_ = 0;
};

// The row text of a queued call: the name of the system directory's entry
// whose number equals the calling number (when the directory is loaded and
// has it), else the number masked with `maskLength` (-1: as received).
std::string QueueRowText(std::string_view number, const CPdirInfo* directory, int maskLength);

// The text of a reference, eight hexadecimal digits (the command-line
// client and the simulator show references this way).
std::string QueueReferenceText(const std::array<uint8_t, 4>& reference);
std::optional<std::array<uint8_t, 4>> ParseQueueReference(std::string_view text);

// Picks a call up: 0xFE1C with the reference, then the ONHOOK key '$'.
// False when the link is down (nothing or only the first frame went out).
[[nodiscard]] bool PickUpQueuedCall(LinkClient& link, const std::array<uint8_t, 4>& reference);

// Takes over 0xFE41: each frame is applied to `queue` on the receive
// thread and each change goes to `sink`. Both outlive the link client.
// False when the code is taken already.
[[nodiscard]] bool RegisterQueueHandlers(LinkClient& link, CQueueInfo& queue, LinkEventSink& sink);

}  // namespace zy
