/*
 * Keeps the extension's call list and moves it between three places. The first is a binary store
 * file per extension. The second is the call handler database when it is active. The third is call
 * record frames from the PBX, which ParseCallRecord turns into entries and MergeLocked folds into
 * the list. Entries are only appended until ResetLocked clears them all, so each gets a key from
 * nextKey_ and Find reaches it by its distance from firstKey_. Hash indexes by group, call id and
 * time point into entries_. All shared state sits behind mutex_, and observers are called after it
 * is released.
 */
#include "history/CallInfo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/DebugTrace.h"
#include "base/FileReplace.h"
#include "base/SettingsStore.h"
#include "history/CallHandlerDb.h"
#include "link/Codes.h"
#include "link/FrameBuilders.h"

namespace zy {

namespace {

// Bytes of a store record before its number text.
constexpr size_t kRecordHead = 28;
// The value the writer puts in the first four bytes of every record.
constexpr uint32_t kRecordMark = 0;

// Little-endian: Put16 of 0x1234 stores 0x34 then 0x12, and Get16/Get32 read the same order back.
void Put16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
  out[at] = static_cast<uint8_t>(v);
  out[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Get32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// Two decimal digits of a text, nothing when either is not a digit.
std::optional<int> TwoDigits(std::string_view text, size_t at) {
  if (text.size() < at + 2) return std::nullopt;
  const char a = text[at], b = text[at + 1];
  if (a < '0' || a > '9' || b < '0' || b > '9') return std::nullopt;
  return (a - '0') * 10 + (b - '0');
}

// An entry from a row of the call handler's table; nothing for a row with a
// NULL or a value that cannot be what it should be.
std::optional<CCallEntry> EntryOfRow(const DbRow& row, unsigned columns, bool withCallId) {
  // Every column the entry uses must be present and non-NULL; a single NULL drops the whole row.
  if (row.FieldCount() < columns) return std::nullopt;
  for (unsigned i = 0; i < columns; ++i) {
    if (!row.Text(i)) return std::nullopt;
  }
  // "YYYY-MM-DD HH:MM..."
  const std::string_view when = *row.Text(1);
  // Offsets 2, 5, 8, 11 and 14 take the year's last two digits, then the month, day, hour and
  // minute.
  const auto year = TwoDigits(when, 2), month = TwoDigits(when, 5), day = TwoDigits(when, 8),
             hour = TwoDigits(when, 11), minute = TwoDigits(when, 14);
  const auto type = row.Unsigned(3);
  const auto count = row.Signed(4);
  const auto party = row.Unsigned(6);
  if (!year || !month || !day || !hour || !minute || !type || !count || !party) return std::nullopt;
  if (*party > 0xFFFF) return std::nullopt;
  CCallEntry e;
  e.year = static_cast<uint8_t>(*year);
  // Packed from the high byte to the low byte: month 3, day 15, hour 9 and minute 7 give
  // 0x030F0907.
  e.dateWord = static_cast<uint32_t>(*month) << 24 | static_cast<uint32_t>(*day) << 16 |
               static_cast<uint32_t>(*hour) << 8 | static_cast<uint32_t>(*minute);
  e.type = CallTypeBits(*type);
  // A count below 1 becomes 1, and one above kMaxOccurrences is capped, so the 16-bit field never
  // wraps.
  e.occurrences = static_cast<uint16_t>(*count < 1                 ? 1
                                        : *count > kMaxOccurrences ? kMaxOccurrences
                                                                   : *count);
  e.number = std::string(*row.Text(5));
  e.partyId = static_cast<uint16_t>(*party);
  // Only the expanded query reads an eighth column as the call id; grouped rows leave callId
  // unset.
  if (withCallId) {
    const auto id = row.Unsigned(7);
    if (!id) return std::nullopt;
    e.callId = *id;
  }
  return e;
}

}  // namespace

uint16_t CallTypeBits(uint32_t code) {
  // Codes 1, 2 and 3 map to missed, received and made; any other code gives no type bit.
  switch (code) {
    case 1:
      return kCallMissed;
    case 2:
      return kCallReceived;
    case 3:
      return kCallMade;
    default:
      return 0;
  }
}

CCallEntry ParseCallRecord(std::span<const uint8_t> payload) {
  CCallEntry e;
  size_t at = 0;
  // Fields are NUL-terminated texts. A last field without a NUL takes the rest, and at then passes
  // the end, so the loop stops. Fields beyond the eighth are ignored.
  for (int field = 0; field < 8 && at < payload.size(); ++field) {
    const uint8_t* start = payload.data() + at;
    const size_t left = payload.size() - at;
    const void* nul = std::memchr(start, 0, left);
    const size_t n = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - start) : left;
    const std::string_view text(reinterpret_cast<const char*>(start), n);
    at += n + 1;
    // Field 2 is the number as text; every other field goes through ParseHexNumber.
    if (field == 2) {
      e.number = std::string(text);
      continue;
    }
    const uint32_t v = ParseHexNumber(text);
    switch (field) {
      case 0:
        e.type = CallTypeBits(v);
        break;
      case 1:
        break;  // the merge decides the count
      case 3:
        e.year = static_cast<uint8_t>(v);
        break;
      case 4:
        // Fields 4 and 5 fill the high and low 16 bits of dateWord. These are the halves that hold
        // month-day and hour-minute in the database path.
        e.dateWord = (e.dateWord & 0xFFFF) | (v & 0xFFFF) << 16;
        break;
      case 5:
        e.dateWord = (e.dateWord & 0xFFFF0000u) | (v & 0xFFFF);
        break;
      case 6:
        e.partyId = static_cast<uint16_t>(v);
        break;
      case 7:
        e.callId = v;
        break;
    }
  }
  return e;
}

std::string CallStoreFileName(uint16_t ownId) {
  char name[32];
  // "%04.4x": at least four lower-case hexadecimal digits.
  std::snprintf(name, sizeof name, "Dlps%04x.dat", ownId);
  return name;
}

// Record layout, little-endian: 0-3 mark, 4-5 reserved, 6-7 type, 8-9 occurrences, 10-11 party id,
// 12-15 date word, 16-19 number length, 20 year, then the number without a NUL. A number "123"
// makes a 31-byte record.
std::vector<uint8_t> EncodeCallStore(const std::vector<CCallEntry>& entries) {
  size_t total = 0;
  for (const CCallEntry& e : entries) total += kRecordHead + e.number.size();
  std::vector<uint8_t> out(total, 0);
  size_t at = 0;
  for (const CCallEntry& e : entries) {
    Put32(out, at, kRecordMark);
    Put16(out, at + 4, e.reserved);
    Put16(out, at + 6, e.type);
    Put16(out, at + 8, e.occurrences);
    Put16(out, at + 10, e.partyId);
    Put32(out, at + 12, e.dateWord);
    Put32(out, at + 16, static_cast<uint32_t>(e.number.size()));
    out[at + 20] = e.year;
    // 21-23 padding and 24-27 the call id stay 0.
    std::memcpy(out.data() + at + kRecordHead, e.number.data(), e.number.size());
    at += kRecordHead + e.number.size();
  }
  return out;
}

// Stops at the first record whose head or number does not fit in what is left. It keeps the
// records before it and reports complete=false. The mark and call id bytes are not read.
std::vector<CCallEntry> DecodeCallStore(std::span<const uint8_t> bytes, bool* complete) {
  std::vector<CCallEntry> out;
  size_t at = 0;
  bool whole = true;
  while (at < bytes.size()) {
    const size_t left = bytes.size() - at;
    const uint8_t* p = bytes.data() + at;
    if (left < kRecordHead) {
      whole = false;
      break;
    }
    const uint32_t n = Get32(p + 16);
    // The length is checked against what the file holds before anything is
    // taken: a damaged length never makes a large allocation.
    if (n > left - kRecordHead) {
      whole = false;
      break;
    }
    CCallEntry e;
    e.reserved = Get16(p + 4);
    e.type = Get16(p + 6);
    e.occurrences = Get16(p + 8);
    e.partyId = Get16(p + 10);
    e.dateWord = Get32(p + 12);
    e.year = p[20];
    e.number.assign(reinterpret_cast<const char*>(p + kRecordHead), n);
    out.push_back(std::move(e));
    at += kRecordHead + n;
  }
  if (complete) *complete = whole;
  return out;
}

// ---------------------------------------------------------------------------

void CCallInfo::SetStoreFolder(std::filesystem::path folder) {
  std::lock_guard lock(mutex_);
  folder_ = std::move(folder);
}

std::filesystem::path CCallInfo::StorePath(uint16_t ownId) const {
  std::lock_guard lock(mutex_);
  return folder_ / CallStoreFileName(ownId);
}

void CCallInfo::SetObserver(Observer observer) {
  std::lock_guard lock(mutex_);
  observer_ = std::move(observer);
}

bool CCallInfo::DatabaseActive() const { return db_ != nullptr && db_->Active(); }

bool CCallInfo::Expanded() const {
  std::lock_guard lock(mutex_);
  return expanded_;
}
void CCallInfo::SetExpanded(bool expanded) {
  std::lock_guard lock(mutex_);
  expanded_ = expanded;
}
uint16_t CCallInfo::TypeMask() const {
  std::lock_guard lock(mutex_);
  return typeMask_;
}
void CCallInfo::SetTypeMask(uint16_t mask) {
  std::lock_guard lock(mutex_);
  typeMask_ = mask & kCallTypeBits;
}

std::vector<CCallEntry> CCallInfo::Snapshot() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

std::optional<CCallEntry> CCallInfo::Find(uint64_t key) const {
  std::lock_guard lock(mutex_);
  // Keys are consecutive from firstKey_. With firstKey_ 10 and three entries, keys 10 to 12 are
  // found, while 13 and any key from before the last reset give nothing.
  if (key < firstKey_ || key - firstKey_ >= entries_.size()) return std::nullopt;
  return entries_[key - firstKey_];
}

size_t CCallInfo::Size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

void CCallInfo::ResetLocked() {
  entries_.clear();
  byGroup_.Clear();
  byCallId_.Clear();
  withoutId_.Clear();
  // firstKey_ moves to nextKey_ rather than back to 0, so a key kept from the old list never finds
  // an entry of the new one.
  firstKey_ = nextKey_;
}

uint64_t CCallInfo::GroupHash(const CCallEntry& e) {
  return CombineHash(std::hash<std::string_view>{}(e.number), e.type);
}

uint64_t CCallInfo::SameCallHash(const CCallEntry& e) {
  // Adds the year and date word to the group hash, so entries of one number and type at different
  // times spread over separate buckets.
  return CombineHash(GroupHash(e), uint64_t{e.year} << 32 | e.dateWord);
}

bool CCallInfo::SameGroup(const CCallEntry& a, const CCallEntry& b) {
  return a.type == b.type && a.number == b.number;
}

bool CCallInfo::SameCall(const CCallEntry& a, const CCallEntry& b) {
  return SameGroup(a, b) && a.year == b.year && a.dateWord == b.dateWord;
}

void CCallInfo::AppendLocked(CCallEntry entry) {
  const size_t index = entries_.size();
  entry.key = nextKey_++;
  const uint64_t group = GroupHash(entry);
  // byGroup_ keeps only the first index of each number-and-type group. Later entries of the group
  // are not added, so collapsed merges update that first entry.
  if (!byGroup_.First(group, [&](size_t i) { return SameGroup(entries_[i], entry); })) {
    byGroup_.Add(group, index);
  }
  // Each entry sits in exactly one of byCallId_ and withoutId_, chosen by whether it has a call
  // id.
  if (entry.callId != 0) {
    byCallId_.Add(MixHash(entry.callId), index);
  } else {
    withoutId_.Add(SameCallHash(entry), index);
  }
  entries_.push_back(std::move(entry));
}

void CCallInfo::SetCallIdLocked(size_t index, uint32_t callId) {
  CCallEntry& e = entries_[index];
  if (e.callId == callId) return;
  // Keeps that rule when the id changes. The old hash must be dropped before callId is
  // overwritten, because the hash is computed from it.
  if (e.callId != 0) {
    byCallId_.Drop(MixHash(e.callId), index);
  } else {
    withoutId_.Drop(SameCallHash(e), index);
  }
  e.callId = callId;
  if (callId != 0) {
    byCallId_.Add(MixHash(callId), index);
  } else {
    withoutId_.Add(SameCallHash(e), index);
  }
}

CallStoreLoad CCallInfo::LoadCalls(uint16_t ownId) {
  std::vector<CCallEntry> loaded;
  CallStoreLoad result = CallStoreLoad::kLoaded;
  bool kept = false;
  if (DatabaseActive()) {
    result = LoadFromDb(ownId, Expanded(), loaded);
  } else {
    const std::filesystem::path path = StorePath(ownId);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      // A store that does not exist yet is kMissing and loads an empty list; any other open error
      // counts as unreadable.
      if (errno == ENOENT) {
        result = CallStoreLoad::kMissing;
      } else {
        result = CallStoreLoad::kUnreadable;
      }
    } else {
      std::vector<uint8_t> bytes;
      struct stat st {};
      // The file size only presizes the buffer; reading goes on until read returns 0.
      if (::fstat(fd, &st) == 0 && st.st_size > 0) bytes.reserve(static_cast<size_t>(st.st_size));
      uint8_t buf[65536];
      for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
          result = CallStoreLoad::kUnreadable;
          break;
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), buf, buf + n);
      }
      ::close(fd);
      if (result != CallStoreLoad::kUnreadable) {
        bool complete = true;
        loaded = DecodeCallStore(bytes, &complete);
        // A damaged tail keeps the records decoded before it and leaves storeKept_ false, so the
        // next save rewrites the file with only those records.
        if (!complete) {
          result = CallStoreLoad::kDamaged;
          DebugTrace("call store " + path.string() + ": damaged after " +
                     std::to_string(loaded.size()) + " records");
        }
      }
    }
    // An unreadable file sets storeKept_, which makes SaveCalls return kKept instead of
    // overwriting the file with the empty list loaded here.
    if (result == CallStoreLoad::kUnreadable) {
      kept = true;
      DebugTrace("call store " + path.string() + " could not be read: it is kept as it is");
    }
  }
  {
    std::lock_guard lock(mutex_);
    // Every outcome, failures included, replaces the list and tells the observer to reload.
    ResetLocked();
    entries_.reserve(loaded.size());
    byGroup_.Reserve(loaded.size());
    byCallId_.Reserve(loaded.size());
    withoutId_.Reserve(loaded.size());
    for (CCallEntry& e : loaded) AppendLocked(std::move(e));
    // storeOwner_ records whose file SaveCalls writes later, even if the own id changes meanwhile.
    storeOwner_ = ownId;
    storeKept_ = kept;
  }
  Notify({CallsChange::kReload, 0});
  return result;
}

CallStoreLoad CCallInfo::LoadFromDb(uint16_t ownId, bool expanded, std::vector<CCallEntry>& out) {
  auto connection = db_->OpenConnection();
  if (!connection) return CallStoreLoad::kDbFailed;
  // Every column but the grouped ones is aggregated, so the statement runs
  // under ONLY_FULL_GROUP_BY too; the positions are those of the table.
  const auto statement =
      expanded ? FormatStatement("SELECT * from `dalmcalls` WHERE `ObjId`= '%d'", ownId)
               : FormatStatement(
                     "SELECT max(`Id`), max(`DateTime`), max(`ObjId`), `CallType`, COUNT(*), "
                     "`Number`, max(`PartyObjId`) from dalmcalls WHERE `ObjId` = '%d' GROUP BY "
                     "`Number`, `CallType`",
                     ownId);
  if (!statement) return CallStoreLoad::kDbFailed;
  QueryResult q = db_->RunQuery(*connection, *statement);
  if (!q.ok || !q.rows) return CallStoreLoad::kDbFailed;
  while (auto row = q.rows->Next()) {
    // Rows that EntryOfRow rejects are skipped silently; the load still reports kLoaded.
    if (auto e = EntryOfRow(*row, expanded ? 8 : 7, expanded)) {
      if (expanded) e->occurrences = e->occurrences == 0 ? 1 : e->occurrences;
      out.push_back(std::move(*e));
    }
  }
  return CallStoreLoad::kLoaded;
}

CallStoreSave CCallInfo::SaveCalls() {
  if (DatabaseActive()) return CallStoreSave::kSkipped;
  std::vector<uint8_t> bytes;
  std::filesystem::path path;
  {
    std::lock_guard lock(mutex_);
    // Nothing is written before a LoadCalls. The list is encoded under the lock but written
    // outside it.
    if (!storeOwner_) return CallStoreSave::kSkipped;
    if (storeKept_) return CallStoreSave::kKept;
    bytes = EncodeCallStore(entries_);
    path = folder_ / CallStoreFileName(*storeOwner_);
  }
  if (!ReplaceFileContents(path, bytes, "call store")) return CallStoreSave::kFailed;
  return CallStoreSave::kSaved;
}

bool CCallInfo::DeleteCalls(LinkClient& link) {
  const uint16_t ownId = link.State().ownId;
  if (!DatabaseActive()) {
    std::filesystem::path path;
    {
      std::lock_guard lock(mutex_);
      // Removes the file of the last loaded extension, falling back to the current own id. A file
      // that does not exist gives no error, so the result is then true.
      path = folder_ / CallStoreFileName(storeOwner_.value_or(ownId));
      storeKept_ = false;  // the user chose to delete it
    }
    std::error_code ec;
    std::filesystem::remove(path, ec);
    return !ec;
  }
  auto connection = db_->OpenConnection();
  if (!connection) return false;
  // Only this extension's rows are deleted, and the connection is closed before DeleteCallRecords
  // is called with the link.
  const auto statement = FormatStatement("DELETE from `dalmcalls` WHERE `ObjId`= '%d'", ownId);
  if (!statement || !db_->RunQuery(*connection, *statement).ok) return false;
  connection.reset();
  return DeleteCallRecords(link);
}

void CCallInfo::ClearCalls() {
  {
    std::lock_guard lock(mutex_);
    ResetLocked();
  }
  Notify({CallsChange::kReload, 0});
}

bool CCallInfo::RequestCallRecords(LinkClient& link) { return zy::RequestCallRecords(link); }

bool CCallInfo::RegisterHandler(LinkClient& link) {
  return link.Handlers().Register(
      code::kCallRecord,
      [this, &link](const ReceivedFrame& f) {
        // Call records for other extensions on the same link are ignored.
        if (f.subject != link.State().ownId) return;
        ApplyCallRecord(std::span<const uint8_t>(f.payload, f.length));
      },
      FrameKind::kReply);
}

void CCallInfo::ApplyCallRecord(std::span<const uint8_t> payload) {
  ApplyEntry(ParseCallRecord(payload));
}

void CCallInfo::ApplyEntry(CCallEntry record) {
  char line[48];
  std::snprintf(line, sizeof line, "CallID %d %d", static_cast<int>(record.callId), record.type);
  DebugTrace(line);
  std::vector<CallsChange> changes;
  // The merge runs under the lock and collects its changes; observers are called only once the
  // lock is released.
  bool found = false;
  bool expanded = false;
  {
    std::lock_guard lock(mutex_);
    expanded = expanded_;
    found = MergeLocked(std::move(record), changes);
  }
  DebugTrace(!found ? "!Found " : expanded ? "Found1 " : "Found0 ");
  for (const CallsChange& change : changes) Notify(change);
}

bool CCallInfo::MergeLocked(CCallEntry record, std::vector<CallsChange>& changes) {
  auto newer = [](const CCallEntry& r, const CCallEntry& e) {
    // An equal time counts as newer, so a record of the same moment still updates its entry.
    return r.year > e.year || (r.year == e.year && r.dateWord >= e.dateWord);
  };
  // Copies time, party, type and reserved but not number, occurrences or call id, which the
  // callers handle themselves.
  auto take = [](CCallEntry& e, const CCallEntry& r) {
    e.year = r.year;
    e.dateWord = r.dateWord;
    e.partyId = r.partyId;
    e.type = r.type;
    e.reserved = r.reserved;
  };
  // The same call again: the store keeps no call ids, so the PBX's re-sent
  // last call finds an entry without an id, of the same number, type and
  // time.
  auto sameCallWithoutId = [&]() -> std::optional<size_t> {
    return withoutId_.First(SameCallHash(record), [&](size_t i) {
      return entries_[i].callId == 0 && SameCall(entries_[i], record);
    });
  };

  if (!expanded_) {
    const auto found =
        byGroup_.First(GroupHash(record), [&](size_t i) { return SameGroup(entries_[i], record); });
    if (found) {
      const size_t index = *found;
      CCallEntry& e = entries_[index];
      // A record older than the entry changes nothing but still counts as found, so nothing is
      // appended.
      if (!newer(record, e)) return true;  // older: nothing changes
      // The entry has no id and exactly the record's time; the count is not raised for it below.
      const bool sameCall = e.callId == 0 && e.year == record.year && e.dateWord == record.dateWord;
      take(e, record);
      // When the record's call id equals the entry's, the count stays. A different id raises the
      // count by one, up to kMaxOccurrences, except in the sameCall case.
      if (record.callId != e.callId) {
        if (!sameCall && e.occurrences < kMaxOccurrences) ++e.occurrences;
        SetCallIdLocked(index, record.callId);
      }
      changes.push_back({CallsChange::kUpdated, e.key});
      return true;
    }
  } else {
    // Expanded view, one entry per call: all entries with the record's call id are updated.
    // Otherwise the one same call without an id takes the id.
    std::vector<size_t> matched;
    if (record.callId != 0) {
      matched = byCallId_.All(MixHash(record.callId),
                              [&](size_t i) { return entries_[i].callId == record.callId; });
    }
    if (matched.empty()) {
      if (const auto same = sameCallWithoutId()) {
        SetCallIdLocked(*same, record.callId);
        matched.push_back(*same);
      }
    }
    if (!matched.empty()) {
      for (size_t index : matched) {
        CCallEntry& e = entries_[index];
        take(e, record);
        e.occurrences = 1;
        changes.push_back({CallsChange::kUpdated, e.key});
      }
      return true;
    }
  }
  // With no match the record is appended as a single occurrence; false tells ApplyEntry it was not
  // found.
  record.occurrences = 1;
  AppendLocked(std::move(record));
  changes.push_back({CallsChange::kAdded, entries_.back().key});
  return false;
}

void CCallInfo::Notify(const CallsChange& change) {
  Observer observer;
  {
    std::lock_guard lock(mutex_);
    observer = observer_;
  }
  if (observer) observer(change);
}

}  // namespace zy

namespace zy {

void AttachCallList(PbxModel& model, CCallInfo& calls) {
  // On a reload, the list of the previously loaded extension is saved to its own file before the
  // current extension's list is loaded.
  model.AddLoadStep(kCallListLoadPlace, [&calls](LinkClient& link, bool first) {
    if (!first) {
      // Best effort: a failed save leaves the store as it was and is traced.
      (void)calls.SaveCalls();
    }
    (void)calls.LoadCalls(link.State().ownId);  // every outcome leaves a usable list
    return true;
  });
  model.AddLoadStep(kCallRecordsLoadPlace, [&calls](LinkClient& link, bool first) {
    // Without the database the PBX is asked for call records. With the database, a reload clears
    // the list and reads the database again.
    if (!calls.DatabaseActive()) return calls.RequestCallRecords(link);
    if (!first) {
      calls.ClearCalls();
      (void)calls.LoadCalls(link.State().ownId);
    }
    return true;
  });
}

}  // namespace zy
