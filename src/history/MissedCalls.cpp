/*
 * Shows the missed calls of the call handler's database that belong to the groups the logged-in
 * extension is a member of, and lets the operator claim one to call back, delete rows and add a
 * name to a number. A load step at login reads the owner and the groups from the PBX;
 * LoadMissedCalls then keeps only the rows whose group matches one of those groups' qualified ids.
 * The blocking methods each open their own connection; the Later wrappers queue them with db_.Post
 * and hand the result to the callback on the thread that ran them. One mutex guards the owner,
 * groups, rows and the counter last seen; the observer is called outside it.
 */
#include "history/MissedCalls.h"

#include <unordered_map>
#include <utility>

#include "base/DebugTrace.h"
#include "link/DataMemCache.h"
#include "link/LinkClient.h"
#include "phone/Session.h"

namespace zy {

namespace sql {
// Oldest call first; rows_ keeps this order.
inline constexpr const char* kSelectMissed = "SELECT * from `missed` ORDER BY `CallTime` ASC";
inline constexpr const char* kSelectMissedFlags = "SELECT `Flags` from `missed` WHERE `Id`=%u";
// Only a free row is taken, so that of two operators who claim at once
// only one changes it.
inline constexpr const char* kClaimMissed =
    "UPDATE `missed` SET `ExtId`=%d, `ExtNum` = \"%s\", `ExtName`=\"%s\", `Flags`=%d WHERE "
    "`Id`=%u AND `Flags`=0";
inline constexpr const char* kSelectMissedCallId = "SELECT `CallId` from `missed` WHERE `Id` = %u";
inline constexpr const char* kMarkCall = "UPDATE `calls` SET `Flags`=%d WHERE `Id`=%u";
inline constexpr const char* kDeleteMissed = "DELETE from `missed` WHERE `Id` = %u";
}  // namespace sql

namespace {

void Trace(std::string_view what) {
  std::string line = "\nMissedCalls: ";
  line += what;
  DebugTrace(line);
}

// One to four hexadecimal digits of either case, no prefix: "1F" gives 0x1F; an empty text, a
// fifth digit or any other character gives nothing, so the value always fits 16 bits.
std::optional<uint16_t> ParseHex16(std::string_view text) {
  if (text.empty() || text.size() > 4) return std::nullopt;
  uint32_t value = 0;
  for (const char c : text) {
    uint32_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<uint32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<uint32_t>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    value = value << 4 | digit;
  }
  return static_cast<uint16_t>(value);
}

// A row's `Id`: decimal, or hexadecimal after "0x".
std::optional<uint32_t> ParseRowId(std::string_view text) {
  // Example: "0x1A" gives 26; "0x" alone is only two characters and falls through to the decimal
  // parse, which fails on the 'x'. More than eight digits would not fit 32 bits and give nothing.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    if (text.size() > 8) return std::nullopt;
    uint32_t value = 0;
    for (const char c : text) {
      const auto digit = ParseHex16(std::string_view(&c, 1));
      if (!digit) return std::nullopt;
      value = value << 4 | *digit;
    }
    return value;
  }
  return ParseDecimalU32(text);
}

// The first column of the first row as a decimal number; nothing for a failed query, no rows, NULL
// or non-decimal text.
std::optional<uint32_t> FirstUnsigned(QueryResult& q) {
  if (!q.ok || !q.rows) return std::nullopt;
  const auto row = q.rows->Next();
  if (!row) return std::nullopt;
  return row->Unsigned(0);
}

}  // namespace

// Only a served row is told apart by who served it, comparing ExtId with the owner's qualified id;
// any flags value other than served or claimed shows as free.
MissedIcon MissedIconOf(int32_t flags, int32_t extId, uint16_t ownQualified) {
  if (flags == kMissedServed) {
    return extId == static_cast<int32_t>(ownQualified) ? MissedIcon::kServedOwn
                                                       : MissedIcon::kServedOther;
  }
  if (flags == kMissedClaimed) return MissedIcon::kClaimed;
  return MissedIcon::kFree;
}

// Example: "12\0ab\0" gives 0x12 and 0xAB, and the loop ends once the text after the last NUL is
// empty; an empty or non-hex text between NULs is skipped, and a last text without a NUL runs to
// the payload's end.
std::vector<uint16_t> ParseGroupMembers(std::string_view payload) {
  std::vector<uint16_t> ids;
  while (!payload.empty()) {
    const size_t end = payload.find('\0');
    const std::string_view text = payload.substr(0, end);
    if (const auto id = ParseHex16(text)) ids.push_back(*id);
    if (end == std::string_view::npos) break;
    payload.remove_prefix(end + 1);
  }
  return ids;
}

bool GroupHasMember(std::string_view payload, uint16_t ownId) {
  for (const uint16_t id : ParseGroupMembers(payload)) {
    if (id == ownId) return true;
  }
  return false;
}

// Gives nothing only when the label range cannot be read; a group whose members cannot be read or
// do not include ownId is left out, and a missing description stays empty. Labels and descriptions
// are cut to their maximum lengths.
std::optional<std::vector<MissedGroup>> LoadMissedGroups(LinkClient& link, uint16_t ownId) {
  if (!link.ReadParameterRange(0xFFFF, kGroupLabelParam)) return std::nullopt;
  std::vector<std::pair<uint16_t, std::string>> labels;
  uint64_t position = 0;
  uint16_t owner = 0;
  std::string value;
  // The labels are all collected before any group's members are read.
  while (link.NextParameter(position, 0xFFFF, kGroupLabelParam, owner, &value)) {
    labels.emplace_back(owner, ParameterText(value).substr(0, kGroupLabelMax));
  }
  std::vector<MissedGroup> groups;
  for (auto& [id, label] : labels) {
    const auto members = link.ReadParameter(id, kGroupMembersParam);
    if (!members || !GroupHasMember(*members, ownId)) continue;
    MissedGroup g;
    g.id = id;
    g.label = std::move(label);
    if (const auto description = link.ReadParameter(id, kGroupDescriptionParam)) {
      g.description = ParameterText(*description).substr(0, kGroupDescriptionMax);
    }
    groups.push_back(std::move(g));
  }
  return groups;
}

void AddMissedGroupsStep(PbxModel& model, MissedCalls& missed) {
  // Runs only on the first load of a login, not on a reconnection. Number and name stay empty when
  // the model has no such extension.
  model.AddLoadStep(kMissedGroupsLoadPlace, [&model, &missed](LinkClient& link, bool first) {
    if (!first) return true;
    MissedOwner owner;
    owner.ownId = link.State().ownId.load();
    owner.node = link.State().nodeNumber.load();
    if (const auto e = model.extensions.FindById(owner.ownId)) {
      owner.number = e->number;
      owner.name = e->name;
    }
    missed.SetOwner(std::move(owner));
    auto groups = LoadMissedGroups(link, link.State().ownId.load());
    if (!groups) Trace("the PBX did not give the groups: no missed calls are shown");
    // With no groups LoadMissedCalls keeps no row; the step still returns true so the model's load
    // goes on.
    missed.SetGroups(groups ? std::move(*groups) : std::vector<MissedGroup>{});
    return true;
  });
}

std::optional<MissedRowFields> ParseMissedRow(const DbRow& row) {
  // Columns 0 to 6, 9 and 10 must not be NULL; 10 is required though not stored, 7 and 8 are not
  // read. A group id above 0xFFFF or any unparsable number drops the row.
  for (const unsigned position : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 9u, 10u}) {
    if (!row.Text(position)) return std::nullopt;
  }
  MissedRowFields f;
  const auto id = ParseRowId(*row.Text(0));
  const auto extId = row.Signed(4);
  const auto flags = row.Signed(5);
  const auto group = row.Unsigned(6);
  if (!id || !extId || !flags || !group || *group > 0xFFFF) return std::nullopt;
  f.id = *id;
  f.number = std::string(*row.Text(1));
  f.name = std::string(*row.Text(2));
  f.callTime = std::string(*row.Text(3));
  f.extId = *extId;
  f.flags = *flags;
  f.groupId = static_cast<uint16_t>(*group);
  f.occurrences = std::string(*row.Text(9));
  return f;
}

// Example: "+49 (30) 123-45" gives "493012345"; a number with none of these characters gives an
// empty text, which CallBack refuses.
std::string CallBackDigits(std::string_view number) {
  std::string digits;
  for (const char c : number) {
    if ((c >= '0' && c <= '9') || c == '*' || c == '#') digits += c;
  }
  return digits;
}

// ---------------------------------------------------------------------------

MissedCalls::MissedCalls(CallHandlerDb& db) : db_(db) {}

MissedCalls::~MissedCalls() { db_.Drain(); }

void MissedCalls::SetOwner(MissedOwner owner) {
  std::lock_guard lock(mutex_);
  owner_ = std::move(owner);
}

MissedOwner MissedCalls::Owner() const {
  std::lock_guard lock(mutex_);
  return owner_;
}

void MissedCalls::SetGroups(std::vector<MissedGroup> groups) {
  std::lock_guard lock(mutex_);
  groups_ = std::move(groups);
}

std::vector<MissedGroup> MissedCalls::Groups() const {
  std::lock_guard lock(mutex_);
  return groups_;
}

void MissedCalls::SetObserver(Observer observer) {
  std::lock_guard lock(mutex_);
  observer_ = std::move(observer);
}

void MissedCalls::Notify(const MissedChange& change) {
  Observer observer;
  {
    std::lock_guard lock(mutex_);
    observer = observer_;
  }
  if (observer) observer(change);
}

MissedLoad MissedCalls::LoadMissedCalls() {
  auto connection = db_.OpenConnection();
  if (!connection) return MissedLoad::kDbFailed;
  // The counter is read before the rows, and its result is released before the next query runs on
  // the same connection.
  QueryResult flag = db_.RunQuery(*connection, sql::kSelectMissedFlag);
  const std::optional<uint32_t> counter = FirstUnsigned(flag);
  flag.rows.reset();
  QueryResult q = db_.RunQuery(*connection, sql::kSelectMissed);
  if (!q.ok || !q.rows) {
    Trace("the missed calls could not be read: the rows stay");
    return MissedLoad::kDbFailed;
  }
  // Rows hold qualified group ids, so each group is looked up by its id qualified with the owner's
  // node; rows of any other group are skipped.
  std::unordered_map<uint16_t, size_t> byQualified;
  std::vector<MissedGroup> groups;
  uint8_t node = 0;
  uint16_t ownQualified = 0;
  {
    std::lock_guard lock(mutex_);
    groups = groups_;
    node = owner_.node;
    // The own id is qualified the same way so MissedIconOf can compare it with a row's ExtId.
    ownQualified = QualifyObjectId(owner_.ownId, node);
  }
  for (size_t i = 0; i < groups.size(); ++i) {
    byQualified.emplace(QualifyObjectId(groups[i].id, node), i);
  }
  std::vector<MissedRow> rows;
  while (const auto row = q.rows->Next()) {
    auto f = ParseMissedRow(*row);
    if (!f) continue;
    const auto group = byQualified.find(f->groupId);
    if (group == byQualified.end()) continue;
    MissedRow r;
    // The key is the row's Id, so Find(id) in CallBack and AddName finds the row by its id.
    r.key = f->id;
    r.id = f->id;
    r.icon = MissedIconOf(f->flags, f->extId, ownQualified);
    r.number = std::move(f->number);
    r.name = std::move(f->name);
    r.callTime = std::move(f->callTime);
    r.occurrences = std::move(f->occurrences);
    r.groupId = groups[group->second].id;
    // The group shown is the group's description, not its label.
    r.group = groups[group->second].description;
    r.flags = f->flags;
    r.extId = f->extId;
    rows.push_back(std::move(r));
  }
  q.rows.reset();
  db_.CloseConnection(std::move(connection));
  {
    std::lock_guard lock(mutex_);
    rows_ = std::move(rows);
    // The counter read before the rows: a change in between reloads again.
    lastSeen_ = counter;
    loaded_ = true;
  }
  Notify({MissedChange::kReload, 0});
  return MissedLoad::kLoaded;
}

// A reload happens only when the counter was read and differs from the one last seen or nothing
// has been loaded yet; a failed read changes nothing and reports read as false.
MissedCheck MissedCalls::CheckMissedFlag() {
  MissedCheck check;
  std::optional<uint32_t> counter;
  if (auto connection = db_.OpenConnection()) {
    QueryResult q = db_.RunQuery(*connection, sql::kSelectMissedFlag);
    counter = FirstUnsigned(q);
  }
  check.read = counter.has_value();
  bool reload = false;
  {
    std::lock_guard lock(mutex_);
    // Example: with 7 seen, a counter of 7 keeps the rows and 8 reloads them.
    reload = counter && (!loaded_ || lastSeen_ != counter);
  }
  if (reload) {
    check.reloaded = true;
    check.load = LoadMissedCalls();
  }
  return check;
}

// Refused when the row is gone or its Flags is not free; otherwise the row is marked claimed with
// the owner's qualified id, escaped number and name, and only if it is still free at the update.
ClaimResult MissedCalls::ClaimMissedCall(uint32_t id) {
  auto connection = db_.OpenConnection();
  if (!connection) return ClaimResult::kDbFailed;
  const auto select = FormatStatement(sql::kSelectMissedFlags, static_cast<unsigned>(id));
  if (!select) return ClaimResult::kDbFailed;
  QueryResult q = db_.RunQuery(*connection, *select);
  if (!q.ok || !q.rows) return ClaimResult::kDbFailed;
  const auto row = q.rows->Next();
  const std::optional<int32_t> flags = row ? row->Signed(0) : std::nullopt;
  q.rows.reset();
  if (!flags || *flags != kMissedFree) return ClaimResult::kRefused;
  const MissedOwner owner = Owner();
  const auto update = FormatStatement(
      sql::kClaimMissed, static_cast<int>(QualifyObjectId(owner.ownId, owner.node)),
      connection->Escaped(owner.number).c_str(), connection->Escaped(owner.name).c_str(),
      kMissedClaimed, static_cast<unsigned>(id));
  if (!update) {
    Trace("claim statement too long, not run");
    return ClaimResult::kDbFailed;
  }
  const QueryResult claimed = db_.RunQuery(*connection, *update);
  if (!claimed.ok) return ClaimResult::kDbFailed;
  // Another operator's claim between the read and the update leaves no row
  // free to change.
  return claimed.affectedRows == 1 ? ClaimResult::kClaimed : ClaimResult::kRefused;
}

// Decides from the cached row first, so a row shown as taken or without dialable digits never
// reaches the database; the digits are returned only with kDial.
CallBackResult MissedCalls::CallBack(uint32_t id) {
  CallBackResult result;
  const auto row = Find(id);
  if (!row) return result;
  if (row->icon != MissedIcon::kFree) {
    result.status = CallBackResult::kNotFree;
    return result;
  }
  result.digits = CallBackDigits(row->number);
  if (result.digits.empty()) {
    result.status = CallBackResult::kNoDigits;
    return result;
  }
  switch (ClaimMissedCall(id)) {
    case ClaimResult::kClaimed:
      result.status = CallBackResult::kDial;
      // Raising the shared counter makes other clients' CheckMissedFlag reload and see the claim.
      if (!db_.BumpMissedFlag()) Trace("the change counter was not raised after a claim");
      break;
    case ClaimResult::kRefused:
      result.status = CallBackResult::kRefused;
      break;
    case ClaimResult::kDbFailed:
      result.status = CallBackResult::kDbFailed;
      break;
  }
  if (result.status != CallBackResult::kDial) result.digits.clear();
  return result;
}

// For each id the call it points to is marked deleted in `calls`, then its `missed` row is
// deleted; a failure sets ok to false and moves on to the next id. Without a connection nothing is
// done and ok stays false. A row without a readable CallId is deleted without marking.
DeleteResult MissedCalls::DeleteMissedCalls(const std::vector<uint32_t>& ids) {
  DeleteResult result;
  auto connection = db_.OpenConnection();
  if (!connection) return result;
  result.ok = true;
  for (const uint32_t id : ids) {
    const auto select = FormatStatement(sql::kSelectMissedCallId, static_cast<unsigned>(id));
    const auto erase = FormatStatement(sql::kDeleteMissed, static_cast<unsigned>(id));
    if (!select || !erase) {
      result.ok = false;
      continue;
    }
    QueryResult q = db_.RunQuery(*connection, *select);
    if (!q.ok) {
      result.ok = false;
      continue;
    }
    std::optional<uint32_t> callId;
    if (q.rows) {
      if (const auto row = q.rows->Next()) callId = row->Unsigned(0);
    }
    q.rows.reset();
    if (callId) {
      const auto mark = FormatStatement(sql::kMarkCall, kCallsDeleted, *callId);
      const QueryResult marked = mark ? db_.RunQuery(*connection, *mark) : QueryResult{};
      if (!marked.ok) {
        // The row stays, with the key of its call, for a later delete.
        result.ok = false;
        continue;
      }
      result.callsMarked += marked.affectedRows;
    }
    const QueryResult deleted = db_.RunQuery(*connection, *erase);
    if (!deleted.ok) result.ok = false;
    result.deleted += deleted.affectedRows;
  }
  db_.CloseConnection(std::move(connection));
  // The counter is raised only when something changed, and a failure to raise it also clears ok.
  if (result.deleted > 0 || result.callsMarked > 0) {
    result.bumped = db_.BumpMissedFlag();
    if (!result.bumped) result.ok = false;
  }
  return result;
}

// An empty name is refused before the database is opened. After the insert, the cached row takes
// the name and the view hears a kUpdated with its id as the key.
AddNameResult MissedCalls::AddName(uint32_t id, std::string_view name) {
  if (name.empty()) return AddNameResult::kEmpty;
  const auto row = Find(id);
  if (!row) return AddNameResult::kNoRow;
  auto connection = db_.OpenConnection();
  if (!connection) return AddNameResult::kDbFailed;
  const auto insert = FormatStatement(sql::kInsertNewbook, connection->Escaped(row->number).c_str(),
                                      connection->Escaped(name).c_str());
  if (!insert) return AddNameResult::kTooLong;
  if (!db_.RunQuery(*connection, *insert).ok) return AddNameResult::kDbFailed;
  db_.CloseConnection(std::move(connection));
  bool changed = false;
  {
    std::lock_guard lock(mutex_);
    for (MissedRow& r : rows_) {
      if (r.id == id) {
        r.name = std::string(name);
        changed = true;
        break;
      }
    }
  }
  if (changed) Notify({MissedChange::kUpdated, id});
  return AddNameResult::kAdded;
}

// ---------------------------------------------------------------------------

bool MissedCalls::CheckMissedFlagLater(std::function<void(MissedCheck)> done) {
  // Only one check is queued at a time: a second call while one waits or runs returns false. The
  // flag clears before done runs, so done may queue the next check.
  if (checking_.exchange(true)) return false;
  db_.Post([this, done = std::move(done)] {
    const MissedCheck check = CheckMissedFlag();
    checking_ = false;
    if (done) done(check);
  });
  return true;
}

void MissedCalls::LoadMissedCallsLater(std::function<void(MissedLoad)> done) {
  // The load and done run on the database thread.
  db_.Post([this, done = std::move(done)] {
    const MissedLoad load = LoadMissedCalls();
    if (done) done(load);
  });
}

void MissedCalls::CallBackLater(uint32_t id, std::function<void(CallBackResult)> done) {
  // The claim, the counter raise and done all run on the database thread, one job after the other
  // with the other queued work.
  db_.Post([this, id, done = std::move(done)] {
    CallBackResult result = CallBack(id);
    if (done) done(std::move(result));
  });
}

void MissedCalls::DeleteMissedCallsLater(std::vector<uint32_t> ids,
                                         std::function<void(DeleteResult)> done) {
  // The ids are moved into the job, so the caller's vector is not used after this returns.
  db_.Post([this, ids = std::move(ids), done = std::move(done)] {
    const DeleteResult result = DeleteMissedCalls(ids);
    if (done) done(result);
  });
}

void MissedCalls::AddNameLater(uint32_t id, std::string name,
                               std::function<void(AddNameResult)> done) {
  // The name is held by the job as a copy until it runs.
  db_.Post([this, id, name = std::move(name), done = std::move(done)] {
    const AddNameResult result = AddName(id, name);
    if (done) done(result);
  });
}

// ---------------------------------------------------------------------------

void MissedCalls::Clear() {
  {
    // Forgetting the counter and the loaded mark makes the next CheckMissedFlag reload as soon as
    // the counter can be read.
    std::lock_guard lock(mutex_);
    rows_.clear();
    lastSeen_.reset();
    loaded_ = false;
  }
  Notify({MissedChange::kReload, 0});
}

std::vector<MissedRow> MissedCalls::Snapshot() const {
  std::lock_guard lock(mutex_);
  return rows_;
}

std::optional<MissedRow> MissedCalls::Find(uint64_t key) const {
  std::lock_guard lock(mutex_);
  // A linear search by key, which equals the row's Id.
  for (const MissedRow& r : rows_) {
    if (r.key == key) return r;
  }
  return std::nullopt;
}

size_t MissedCalls::Size() const {
  std::lock_guard lock(mutex_);
  return rows_.size();
}

std::optional<uint32_t> MissedCalls::LastSeen() const {
  std::lock_guard lock(mutex_);
  return lastSeen_;
}

}  // namespace zy
