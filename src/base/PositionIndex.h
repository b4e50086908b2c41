// An index of positions in a list by a hash of a key: the list keeps the
// keys, the index only the positions and their hashes, so a lookup asks the
// caller whether the entry at a position has the key sought. Several
// positions may share a key; they are met in the order they were added.
// One flat table with linear probing: adding and dropping allocate only
// when the table grows, and Reserve makes room for a whole list at once.
//
// Threading: none of its own; the owner of the list guards it with the list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace zy {

class PositionIndex {
 public:
  // Empties the index; its room stays.
  void Clear();
  // Room for `count` positions without growing.
  void Reserve(size_t count);
  size_t Size() const { return size_; }

  void Add(uint64_t hash, size_t position);
  // Drops the place of `position` added first under `hash`; false when
  // there is none.
  bool Drop(uint64_t hash, size_t position);

  // The position added first under `hash` that `matches` accepts.
  template <class Matches>
  std::optional<size_t> First(uint64_t hash, Matches&& matches) const {
    const Slot* best = nullptr;
    ForEachSlot(hash, [&](const Slot& s) {
      if ((best == nullptr || s.order < best->order) && matches(s.position)) best = &s;
    });
    if (best == nullptr) return std::nullopt;
    return best->position;
  }

  // Every position under `hash` that `matches` accepts, in the order added.
  template <class Matches>
  std::vector<size_t> All(uint64_t hash, Matches&& matches) const {
    std::vector<const Slot*> found;
    ForEachSlot(hash, [&](const Slot& s) {
      if (matches(s.position)) found.push_back(&s);
    });
    SortByOrder(found);
    std::vector<size_t> out;
    out.reserve(found.size());
    for (const Slot* s : found) out.push_back(s->position);
    return out;
  }

 private:
  struct Slot {
    uint64_t hash = 0;
    uint64_t order = 0;  // 0: empty
    size_t position = 0;
  };

  template <class Visit>
  void ForEachSlot(uint64_t hash, Visit&& visit) const {
    if (slots_.empty()) return;
    const size_t mask = slots_.size() - 1;
    for (size_t i = static_cast<size_t>(hash) & mask; slots_[i].order != 0; i = (i + 1) & mask) {
      if (slots_[i].hash == hash) visit(slots_[i]);
    }
  }
  static void SortByOrder(std::vector<const Slot*>& slots);
  void Grow(size_t capacity);
  void Place(const Slot& slot);

  std::vector<Slot> slots_;  // a power of two long, at most half full
  size_t size_ = 0;
  uint64_t nextOrder_ = 1;
};

// A well-spread 64-bit hash of a 64-bit value, and of two combined.
uint64_t MixHash(uint64_t value);
inline uint64_t CombineHash(uint64_t a, uint64_t b) {
  return MixHash(a ^ (b + 0x9E3779B97F4A7C15ull + (a << 6) + (a >> 2)));
}

}  // namespace zy
