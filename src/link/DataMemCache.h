// Cache of the PBX's data-memory records, keyed by (owner, parameter).
//
// Records that nobody asked for (pushed by the PBX outside any request, or
// not matching the pending one) are bounded: past UnrequestedLimit() the
// oldest of them is dropped, with a trace line. Records that were asked for
// or written are kept.
//
// Threading: written by the receive thread (records arriving in replies) and
// by the window thread (reads remove stale values, writes store at once);
// read by any thread. Every operation takes the cache's own lock briefly and
// hands out copies, never pointers into the cache.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace zy {

// Low half: the record's owner; high half: the parameter number.
using sConfigKey = uint32_t;
inline constexpr sConfigKey MakeConfigKey(uint16_t owner, uint16_t parameter) {
  return (static_cast<uint32_t>(parameter) << 16) | owner;
}

// The first text of a data-memory value: up to its first NUL (values are
// NUL-terminated texts, some holding several one after the other).
inline std::string ParameterText(const std::string& value) {
  return value.substr(0, value.find('\0'));
}

class DataMemCache {
 public:
  // Enough for the largest directories and key tables.
  static constexpr size_t kDefaultUnrequestedLimit = 50000;

  // Stores a record, replacing the one under the same key. A record stored
  // as requested stays so when it is later replaced by an unrequested one.
  void Store(uint16_t owner, uint16_t parameter, const uint8_t* payload, size_t length,
             bool requested = true);
  // Removes a record; true when it was there.
  bool Remove(uint16_t owner, uint16_t parameter);
  // Removes every record whose parameter AND mask equals value; the number
  // removed.
  size_t RemoveRange(uint16_t mask, uint16_t value);
  std::optional<std::string> Find(uint16_t owner, uint16_t parameter) const;
  bool Contains(uint16_t owner, uint16_t parameter) const;
  void Clear();
  size_t Size() const;
  size_t UnrequestedCount() const;
  // Payload bytes held, all records together.
  size_t PayloadBytes() const;
  // At least 1; the oldest unrequested records beyond it are dropped now.
  void SetUnrequestedLimit(size_t limit);
  size_t UnrequestedLimit() const;
  // Unrequested records dropped since the cache was made.
  uint64_t DroppedCount() const;

  // Walks the records whose parameter AND mask equals value, in key order
  // (parameter, then owner). Start with position 0; each call yields the next
  // match at or after position and moves position past it. Safe while other
  // threads change the cache: a walk sees every record that stays in it.
  bool Next(uint64_t& position, uint16_t mask, uint16_t value, uint16_t& owner, uint16_t& parameter,
            std::string* payload) const;

 private:
  struct Entry {
    std::string value;
    bool requested = true;
    std::list<sConfigKey>::iterator age;  // into unrequested_, when not requested
  };
  void DropOldestLocked();
  void EraseLocked(std::map<sConfigKey, Entry>::iterator it);

  mutable std::mutex mutex_;
  std::map<sConfigKey, Entry> records_;
  std::list<sConfigKey> unrequested_;  // oldest first
  size_t unrequestedLimit_ = kDefaultUnrequestedLimit;
  size_t payloadBytes_ = 0;
  uint64_t dropped_ = 0;
};

}  // namespace zy
