/*
 * Every method holds the object's mutex for its whole body, so Take returns the plans and the flag
 * as they stood at one moment.
 */
#include "hotel/PrototypeInfo.h"

namespace zy {

void CPrototypeInfo::Replace(std::vector<CPrototypeEntry> plans) {
  std::lock_guard lock(mutex_);
  plans_ = std::move(plans);
  // An empty replacement leaves the list not loaded, the same state as Clear.
  loaded_ = !plans_.empty();
}

void CPrototypeInfo::Clear() {
  std::lock_guard lock(mutex_);
  plans_.clear();
  loaded_ = false;
}

CPrototypeInfo::Snapshot CPrototypeInfo::Take() const {
  std::lock_guard lock(mutex_);
  return Snapshot{plans_, loaded_};
}

bool CPrototypeInfo::Loaded() const {
  std::lock_guard lock(mutex_);
  return loaded_;
}

size_t CPrototypeInfo::Size() const {
  std::lock_guard lock(mutex_);
  return plans_.size();
}

}  // namespace zy
