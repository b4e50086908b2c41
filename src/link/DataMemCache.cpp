/*
 * Keeps data-memory records in a map ordered by key. A separate oldest-first list holds the keys
 * of the unrequested records, and each such entry points into that list through its age iterator.
 * Store, EraseLocked and Clear keep the map, the list and the running payload byte total in step.
 * Every public call takes the one mutex, and the Locked helpers expect it to be held already.
 * Store and SetUnrequestedLimit trim from the list's front when it grows past the limit.
 */
#include "link/DataMemCache.h"

#include <algorithm>
#include <iterator>

#include "base/DebugTrace.h"

namespace zy {

namespace {
// One trace line when the bound is first reached, then one per this many
// drops, so that a flood does not flood the trace as well.
constexpr uint64_t kDropTraceEvery = 10000;
}  // namespace

void DataMemCache::Store(uint16_t owner, uint16_t parameter, const uint8_t* payload, size_t length,
                         bool requested) {
  std::lock_guard lock(mutex_);
  const sConfigKey key = MakeConfigKey(owner, parameter);
  auto [it, added] = records_.try_emplace(key);
  Entry& e = it->second;
  // For a new entry the old size is 0, so the total stays right for both an insert and a replace.
  payloadBytes_ -= e.value.size();
  // assign() reuses the old record's storage when the key is already there.
  e.value.assign(reinterpret_cast<const char*>(payload), length);
  payloadBytes_ += length;
  // An entry that is already requested keeps that flag whatever this store says, and it has no
  // place in the list.
  if (added) {
    e.requested = requested;
    if (!requested) e.age = unrequested_.insert(unrequested_.end(), key);
  } else if (!e.requested) {
    if (requested) {
      unrequested_.erase(e.age);
      e.requested = true;
    } else {
      // A fresh value counts as new: it is the last to go.
      unrequested_.splice(unrequested_.end(), unrequested_, e.age);
    }
  }
  while (unrequested_.size() > unrequestedLimit_) DropOldestLocked();
}

void DataMemCache::DropOldestLocked() {
  // The list's front is the oldest unrequested key; callers only reach here while the list exceeds
  // a limit of at least 1, so it is never empty.
  const sConfigKey key = unrequested_.front();
  EraseLocked(records_.find(key));
  // The counter is tested before it is incremented, so the first drop writes a trace line, then
  // the 10001st, the 20001st and so on.
  if (dropped_++ % kDropTraceEvery == 0) {
    DebugTrace("data memory: more than " + std::to_string(unrequestedLimit_) +
               " records nobody asked for; the oldest are dropped (" + std::to_string(dropped_) +
               " so far)");
  }
}

void DataMemCache::EraseLocked(std::map<sConfigKey, Entry>::iterator it) {
  if (it == records_.end()) return;
  payloadBytes_ -= it->second.value.size();
  // Only unrequested entries hold a valid age iterator into the list.
  if (!it->second.requested) unrequested_.erase(it->second.age);
  records_.erase(it);
}

bool DataMemCache::Remove(uint16_t owner, uint16_t parameter) {
  std::lock_guard lock(mutex_);
  auto it = records_.find(MakeConfigKey(owner, parameter));
  if (it == records_.end()) return false;
  EraseLocked(it);
  return true;
}

size_t DataMemCache::RemoveRange(uint16_t mask, uint16_t value) {
  std::lock_guard lock(mutex_);
  size_t removed = 0;
  for (auto it = records_.begin(); it != records_.end();) {
    // The parameter is the key's high half; with mask 0xFF00 and value 0x1200, parameters 0x1200
    // through 0x12FF are removed.
    const auto param = static_cast<uint16_t>(it->first >> 16);
    if ((param & mask) == value) {
      // The successor is taken before the erase, which invalidates it.
      auto next = std::next(it);
      EraseLocked(it);
      it = next;
      ++removed;
    } else {
      ++it;
    }
  }
  return removed;
}

std::optional<std::string> DataMemCache::Find(uint16_t owner, uint16_t parameter) const {
  std::lock_guard lock(mutex_);
  auto it = records_.find(MakeConfigKey(owner, parameter));
  if (it == records_.end()) return std::nullopt;
  return it->second.value;
}

bool DataMemCache::Contains(uint16_t owner, uint16_t parameter) const {
  std::lock_guard lock(mutex_);
  return records_.count(MakeConfigKey(owner, parameter)) != 0;
}

void DataMemCache::Clear() {
  std::lock_guard lock(mutex_);
  records_.clear();
  unrequested_.clear();
  payloadBytes_ = 0;
}

size_t DataMemCache::Size() const {
  std::lock_guard lock(mutex_);
  return records_.size();
}

size_t DataMemCache::UnrequestedCount() const {
  std::lock_guard lock(mutex_);
  return unrequested_.size();
}

size_t DataMemCache::PayloadBytes() const {
  std::lock_guard lock(mutex_);
  return payloadBytes_;
}

void DataMemCache::SetUnrequestedLimit(size_t limit) {
  std::lock_guard lock(mutex_);
  // A limit of zero is raised to 1, and any excess is dropped at once.
  unrequestedLimit_ = std::max<size_t>(limit, 1);
  while (unrequested_.size() > unrequestedLimit_) DropOldestLocked();
}

size_t DataMemCache::UnrequestedLimit() const {
  std::lock_guard lock(mutex_);
  return unrequestedLimit_;
}

uint64_t DataMemCache::DroppedCount() const {
  std::lock_guard lock(mutex_);
  return dropped_;
}

bool DataMemCache::Next(uint64_t& position, uint16_t mask, uint16_t value, uint16_t& owner,
                        uint16_t& parameter, std::string* payload) const {
  std::lock_guard lock(mutex_);
  uint64_t start = position;
  // One exact parameter: its records are contiguous in key order.
  if (mask == 0xFFFF && start < MakeConfigKey(0, value)) start = MakeConfigKey(0, value);
  // The position is 64-bit so that it can move past the last key, 0xFFFFFFFF, to 0x100000000,
  // which ends the walk.
  if (start > 0xFFFFFFFFull) return false;
  for (auto it = records_.lower_bound(static_cast<sConfigKey>(start)); it != records_.end(); ++it) {
    const auto param = static_cast<uint16_t>(it->first >> 16);
    if ((param & mask) != value) {
      // For an exact parameter, the first key of another parameter ends the run; value 0x0042
      // starts at 0x00420000 and stops at the first 0x0043xxxx key.
      if (mask == 0xFFFF) return false;
      continue;
    }
    owner = static_cast<uint16_t>(it->first & 0xFFFF);
    parameter = param;
    if (payload) *payload = it->second.value;
    // The next call resumes just after this key, so records added or removed meanwhile neither
    // repeat nor skip the others.
    position = static_cast<uint64_t>(it->first) + 1;
    return true;
  }
  return false;
}

}  // namespace zy
