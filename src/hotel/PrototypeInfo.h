// The plans of the hotspot gateway: CPrototypeEntry (one plan: id, name,
// price in euro cents) and CPrototypeInfo, the plan list with its loaded
// flag, in the order of the gateway's answer.
//
// Threading: CPrototypeInfo guards its plans with its own lock; every method
// may be called from any thread. The list is only ever replaced whole
// (Replace), so a reader sees either the old plans or the new ones; callers
// that keep plans across calls take a Snapshot.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zy {

struct CPrototypeEntry {
  int32_t id = 0;
  // As the gateway sent it (bytes passed through unchanged).
  std::string name;
  int32_t priceCents = 0;
  bool operator==(const CPrototypeEntry&) const = default;
};

class CPrototypeInfo {
 public:
  // The plans, and whether a non-empty list has been loaded.
  struct Snapshot {
    std::vector<CPrototypeEntry> plans;
    bool loaded = false;
  };

  // Puts `plans` in place of the list; loaded when it holds at least one.
  void Replace(std::vector<CPrototypeEntry> plans);
  // Empties the list (loaded cleared).
  void Clear();
  Snapshot Take() const;
  bool Loaded() const;
  size_t Size() const;

 private:
  mutable std::mutex mutex_;
  std::vector<CPrototypeEntry> plans_;
  bool loaded_ = false;
};

}  // namespace zy
