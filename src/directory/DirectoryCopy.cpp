/*
 * Holds each directory as an immutable DirectorySnapshot behind a shared pointer. Load builds a
 * whole new snapshot from the link, and Publish swaps it in under the mutex, so a reader holding
 * an earlier Snapshot() keeps a consistent copy while the next load runs. Write and Delete go
 * straight to the PBX through LinkClient and leave the snapshot alone; only a later Load shows
 * them, except DeleteAll, which clears it. CPdirInfo and CPdipInfo supply each record's owner and
 * parameter, and LoadDirectories, registered by AttachDirectories as a model load step, loads the
 * system copy and then the personal one.
 */
#include "directory/DirectoryCopy.h"

#include "link/LinkClient.h"
#include "phone/Session.h"

#include <utility>

namespace zy {

DirectorySnapshot::DirectorySnapshot(DirectoryKind kind, bool loaded, uint8_t digits,
                                     std::string prefix, std::vector<CDirEntry> entries)
    : kind_(kind),
      loaded_(loaded),
      digits_(digits),
      prefix_(std::move(prefix)),
      entries_(std::move(entries)) {
  // Both indexes hold positions in entries_. Those positions stay valid because entries_ never
  // changes after construction.
  byNumber_.reserve(entries_.size());
  byShort_.reserve(entries_.size());
  for (size_t i = 0; i < entries_.size(); ++i) {
    // try_emplace keeps the first entry for a duplicate phone or short number; later duplicates
    // stay in entries_ but cannot be found by lookup.
    byNumber_.try_emplace(entries_[i].phoneNumber, i);  // the first one wins
    byShort_.try_emplace(entries_[i].shortNumber, i);
  }
}

const CDirEntry* DirectorySnapshot::FindByShortNumber(uint16_t shortNumber) const {
  auto it = byShort_.find(shortNumber);
  // The pointer is valid only as long as the caller keeps this snapshot alive.
  return it == byShort_.end() ? nullptr : &entries_[it->second];
}

const CDirEntry* DirectorySnapshot::FindByPhoneNumber(std::string_view number) const {
  auto it = byNumber_.find(std::string(number));
  return it == byNumber_.end() ? nullptr : &entries_[it->second];
}

std::optional<uint16_t> DirectorySnapshot::NextFreeShortNumber() const {
  const uint32_t limit = ShortNumberLimit();
  // The scan starts at 0 and returns the lowest number with no entry, or nothing when every number
  // below the limit is taken.
  for (uint32_t n = 0; n < limit; ++n) {
    if (!byShort_.count(static_cast<uint16_t>(n))) return static_cast<uint16_t>(n);
  }
  return std::nullopt;
}

// 3 digits give 1000 system numbers, while 5 digits would give 100000 and are capped at 65536. The
// private directory always has 100 keys.
uint32_t DirectorySnapshot::ShortNumberLimit() const {
  if (kind_ == DirectoryKind::kPrivate) return 100;
  uint32_t limit = 1;
  for (int i = 0; i < digits_; ++i) limit *= 10;
  // The short number is the record's 16-bit owner.
  return limit > 0x10000 ? 0x10000 : limit;
}

std::string DirectorySnapshot::DisplayShortNumber(uint16_t shortNumber) const {
  return zy::DisplayShortNumber(prefix_, digits_, shortNumber);
}

std::vector<CDirEntry> DirectorySnapshot::EntriesOfArea(uint8_t area) const {
  std::vector<CDirEntry> out;
  for (const auto& e : entries_) {
    if (e.area == area) out.push_back(e);
  }
  return out;
}

DirectoryCopy::DirectoryCopy(DirectoryKind kind)
    : kind_(kind),
      snapshot_(std::make_shared<DirectorySnapshot>(
          kind, false, kind == DirectoryKind::kSystem ? kDefaultDigits : kPrivateDigits,
          std::string(), std::vector<CDirEntry>())) {}

// The lock covers only copying the pointer; the snapshot itself is read without it.
DirectorySnapshotPtr DirectoryCopy::Snapshot() const {
  std::lock_guard lock(mutex_);
  return snapshot_;
}

// The exchanged-out snapshot is held in old until the function returns.
void DirectoryCopy::Publish(DirectorySnapshotPtr snapshot) {
  DirectorySnapshotPtr old;
  {
    std::lock_guard lock(mutex_);
    old = std::exchange(snapshot_, std::move(snapshot));
  }
  // The old copy goes (if nobody holds it) outside the lock.
}

void DirectoryCopy::Clear() {
  // An emptied copy keeps the last digits and prefix and is marked not loaded, so LoadDirectories
  // reloads it.
  const auto cur = Snapshot();
  Publish(std::make_shared<DirectorySnapshot>(kind_, false, cur->Digits(), cur->Prefix(),
                                              std::vector<CDirEntry>()));
}

// A failed load clears the copy rather than keeping entries that may no longer match the PBX.
bool DirectoryCopy::Load(LinkClient& link) {
  DirectorySnapshotPtr loaded;
  const bool ok =
      kind_ == DirectoryKind::kSystem ? LoadSystem(link, loaded) : LoadPrivate(link, loaded);
  if (!ok) {
    Clear();
    return false;
  }
  Publish(std::move(loaded));
  return true;
}

bool DirectoryCopy::LoadSystem(LinkClient& link, DirectorySnapshotPtr& out) {
  uint8_t digits = kDefaultDigits;
  // A missing digits parameter leaves 3, whereas a missing prefix below makes the whole load fail.
  if (auto value = link.ReadParameter(0, kParamDirDigits)) digits = ParseDigits(*value);
  const auto prefix = link.ReadParameter(kOwnerDirPrefix, kParamServiceCode);
  if (!prefix) return false;
  // Records written by this phone or deleted by another station since the
  // last read must not survive in the cache.
  link.DropCachedRange(0xFFFF, kParamDirEntry);
  if (!link.ReadParameterRange(0xFFFF, kParamDirEntry)) return false;
  std::vector<CDirEntry> entries;
  uint64_t position = 0;
  uint16_t owner = 0;
  std::string value;
  // Each system record's owner is its short number.
  while (link.NextParameter(position, 0xFFFF, kParamDirEntry, owner, &value)) {
    entries.push_back(ParseSystemRecord(owner, value));
  }
  out = std::make_shared<DirectorySnapshot>(kind_, true, digits, ParameterText(*prefix),
                                            std::move(entries));
  return true;
}

bool DirectoryCopy::LoadPrivate(LinkClient& link, DirectorySnapshotPtr& out) {
  const auto prefix = link.ReadParameter(kOwnerPrivatePrefix, kParamServiceCode);
  if (!prefix) return false;
  link.DropCachedRange(0xFF00, kParamPrivateEntry);
  if (!link.ReadParameterRange(0xFF00, kParamPrivateEntry)) return false;
  // The range read brings every extension's speed dials; only this
  // extension's 100 keys are looked up, not the whole family walked.
  const uint16_t ownId = link.State().ownId;
  std::vector<CDirEntry> entries;
  // The private short numbers run from 0 to 99, each looked up under this extension's ownId.
  for (uint16_t n = 0; n <= 99; ++n) {
    if (auto value = link.Cache().Find(ownId, static_cast<uint16_t>(kParamPrivateEntry + n))) {
      entries.push_back(ParsePrivateRecord(n, *value));
    }
  }
  out = std::make_shared<DirectorySnapshot>(kind_, true, kPrivateDigits, ParameterText(*prefix),
                                            std::move(entries));
  return true;
}

WriteStatus DirectoryCopy::Write(LinkClient& link, const CDirEntry& entry) {
  // Short numbers above 99 are refused here because ParameterOf would otherwise fold them into
  // 0..99 through the low byte.
  if (kind_ == DirectoryKind::kPrivate && entry.shortNumber > 99) return WriteStatus::kOutOfRange;
  std::string record;
  switch (EncodeRecord(kind_, entry, record)) {
    case RecordStatus::kTooLong:
      return WriteStatus::kTooLong;
    case RecordStatus::kBadText:
      return WriteStatus::kBadText;
    case RecordStatus::kOk:
      break;
  }
  // OwnerOf and ParameterOf pick the address for the kind: owner equal to the short number for the
  // system directory, owner ownId and parameter 0x0300 + n for the private one.
  if (!link.WriteParameter(OwnerOf(link, entry.shortNumber), ParameterOf(entry.shortNumber),
                           std::string_view(record))) {
    return WriteStatus::kNoLink;
  }
  return WriteStatus::kOk;
}

bool DirectoryCopy::Delete(LinkClient& link, uint16_t shortNumber) {
  return link.DeleteParameter(OwnerOf(link, shortNumber), ParameterOf(shortNumber), true);
}

bool DirectoryCopy::DeleteAll(LinkClient& link) {
  const auto cur = Snapshot();
  bool ok = true;
  // Delete is called before && ok, so every entry is tried even after a failure, and the result
  // reports whether all deletions succeeded.
  for (const auto& e : cur->Entries()) ok = Delete(link, e.shortNumber) && ok;
  // The copy is cleared even when some deletions failed, so the next load shows what the PBX still
  // holds.
  Clear();
  return ok;
}

std::optional<CDirEntry> DirectoryCopy::FindByShortNumber(uint16_t shortNumber) const {
  const auto s = Snapshot();
  const CDirEntry* e = s->FindByShortNumber(shortNumber);
  // The entry is returned by value, so it stays usable after the snapshot is replaced.
  return e ? std::optional<CDirEntry>(*e) : std::nullopt;
}

std::optional<CDirEntry> DirectoryCopy::FindByPhoneNumber(std::string_view number) const {
  const auto s = Snapshot();
  const CDirEntry* e = s->FindByPhoneNumber(number);
  return e ? std::optional<CDirEntry>(*e) : std::nullopt;
}

std::optional<uint16_t> DirectoryCopy::NextFreeShortNumber() const {
  return Snapshot()->NextFreeShortNumber();
}

std::string DirectoryCopy::DisplayShortNumber(uint16_t shortNumber) const {
  return Snapshot()->DisplayShortNumber(shortNumber);
}

std::optional<std::string> CPdirInfo::NameByNumber(std::string_view number) const {
  const auto s = Snapshot();
  const CDirEntry* e = s->FindByPhoneNumber(number);
  return e ? std::optional<std::string>(e->name) : std::nullopt;
}

std::vector<CDirEntry> CPdirInfo::EntriesOfArea(uint8_t area) const {
  return Snapshot()->EntriesOfArea(area);
}

uint16_t CPdirInfo::OwnerOf(const LinkClient&, uint16_t shortNumber) const { return shortNumber; }
uint16_t CPdirInfo::ParameterOf(uint16_t) const { return kParamDirEntry; }

uint16_t CPdipInfo::OwnerOf(const LinkClient& link, uint16_t) const { return link.State().ownId; }
uint16_t CPdipInfo::ParameterOf(uint16_t shortNumber) const {
  // Write has already limited the number to 0..99, so the mask leaves it unchanged there.
  return static_cast<uint16_t>(kParamPrivateEntry + (shortNumber & 0xFF));
}

bool LoadDirectories(LinkClient& link, Directories& directories, bool first) {
  for (DirectoryCopy* copy : {static_cast<DirectoryCopy*>(&directories.system),
                              static_cast<DirectoryCopy*>(&directories.personal)}) {
    // On later passes a copy that is already loaded is skipped; the first pass reloads both.
    if (!first && copy->IsLoaded()) continue;
    // The first failure stops the step, so the personal copy is not loaded when the system load
    // fails.
    if (!copy->Load(link)) return false;
  }
  return true;
}

void AttachDirectories(PbxModel& model, Directories& directories) {
  // The lambda captures directories by reference, so the Directories object must outlive every run
  // of this load step.
  model.AddLoadStep(3, [&directories](LinkClient& link, bool first) {
    return LoadDirectories(link, directories, first);
  });
}

}  // namespace zy
