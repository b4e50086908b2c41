#include "base/PositionIndex.h"

#include <algorithm>

namespace zy {

uint64_t MixHash(uint64_t value) {
  value ^= value >> 30;
  value *= 0xBF58476D1CE4E5B9ull;
  value ^= value >> 27;
  value *= 0x94D049BB133111EBull;
  value ^= value >> 31;
  return value;
}

void PositionIndex::Clear() {
  std::fill(slots_.begin(), slots_.end(), Slot{});
  size_ = 0;
}

void PositionIndex::Reserve(size_t count) {
  size_t capacity = slots_.empty() ? 16 : slots_.size();
  while (capacity < count * 2) capacity *= 2;
  if (capacity > slots_.size()) Grow(capacity);
}

void PositionIndex::Grow(size_t capacity) {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(capacity, Slot{});
  for (const Slot& s : old) {
    if (s.order != 0) Place(s);
  }
}

void PositionIndex::Place(const Slot& slot) {
  const size_t mask = slots_.size() - 1;
  size_t i = static_cast<size_t>(slot.hash) & mask;
  while (slots_[i].order != 0) i = (i + 1) & mask;
  slots_[i] = slot;
}

void PositionIndex::Add(uint64_t hash, size_t position) {
  Reserve(size_ + 1);
  Place(Slot{hash, nextOrder_++, position});
  ++size_;
}

bool PositionIndex::Drop(uint64_t hash, size_t position) {
  if (slots_.empty()) return false;
  const size_t mask = slots_.size() - 1;
  // The place added first, when the same position was added more than once.
  std::optional<size_t> found;
  for (size_t j = static_cast<size_t>(hash) & mask; slots_[j].order != 0; j = (j + 1) & mask) {
    if (slots_[j].hash == hash && slots_[j].position == position &&
        (!found || slots_[j].order < slots_[*found].order)) {
      found = j;
    }
  }
  if (!found) return false;
  size_t i = *found;
  // Moves back the slots after the hole that would no longer be found from
  // their home place, so every run of probes stays unbroken.
  for (size_t j = (i + 1) & mask; slots_[j].order != 0; j = (j + 1) & mask) {
    const size_t home = static_cast<size_t>(slots_[j].hash) & mask;
    // The slot at j may move to i when i lies cyclically in [home, j).
    const bool reachable = i <= j ? (home <= i || home > j) : (home <= i && home > j);
    if (reachable) {
      slots_[i] = slots_[j];
      i = j;
    }
  }
  slots_[i] = Slot{};
  --size_;
  return true;
}

void PositionIndex::SortByOrder(std::vector<const Slot*>& slots) {
  std::sort(slots.begin(), slots.end(),
            [](const Slot* a, const Slot* b) { return a->order < b->order; });
}

}  // namespace zy
