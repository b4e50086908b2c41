// Queue events and message records. The first byte picks what the rest is.
// Queue events: the input cut into payloads applied in order; the queue
// never holds two entries with one reference, a reported change matches
// what the queue now holds, an arrival's number never reaches past its payload.
// Message records: the four texts fit in the value, the list text is at
// most 255 characters without control characters, the time text is
// "dd/mm hh:mm" shaped (a field above 99 takes three digits).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "messaging/MsgInfo.h"
#include "operator/QueueInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  if ((data[0] & 1) == 0) {
    zy::CQueueInfo queue;
    size_t at = 1;
    while (at < size) {
      const size_t n = std::min<size_t>(data[at] % 24, size - at - 1);
      const uint8_t* payload = data + at + 1;
      const size_t before = queue.Size();
      const auto change = queue.Apply(payload, n);
      const auto entries = queue.Snapshot();
      if (change) {
        if (n < 6) __builtin_trap();
        // An arrival's number comes from its payload; a leave carries the
        // number the call was queued with.
        if (change->entered && change->number.size() > n - 6) __builtin_trap();
        if (entries.size() != (change->entered ? before + 1 : before - 1)) __builtin_trap();
        const bool present = std::any_of(entries.begin(), entries.end(), [&](const auto& e) {
          return e.reference == change->reference;
        });
        if (present != change->entered) __builtin_trap();
      } else if (entries.size() != before) {
        __builtin_trap();
      }
      std::set<std::array<uint8_t, 4>> refs;
      for (const auto& e : entries) {
        if (!refs.insert(e.reference).second) __builtin_trap();
        if (e.origin != zy::kQueueOriginExternal && e.origin != zy::kQueueOriginInternal) {
          __builtin_trap();
        }
      }
      at += 1 + n;
    }
    return 0;
  }
  const std::string_view value(reinterpret_cast<const char*>(data + 1), size - 1);
  const zy::CMsgEntry m = zy::ParseMsgRecord(static_cast<uint8_t>(size), value, nullptr, nullptr);
  if (m.text.size() + m.senderNumber.size() > value.size()) __builtin_trap();
  if (m.senderLabel != m.senderNumber) __builtin_trap();  // no lists: the number itself
  const std::string shown = zy::MsgListText(m.text);
  if (shown.size() > zy::kMsgListTextMax) __builtin_trap();
  for (char c : shown) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) __builtin_trap();
  }
  // Two digits per field for real times, three for a byte above 99.
  const size_t timeText = zy::MsgTimeText(m.time).size();
  if (timeText < 11 || timeText > 15) __builtin_trap();
  return 0;
}
