// Missed calls of the operator's groups: calls to a PBX group that nobody
// answered, which the call handler application keeps in its table `missed`.
// This is the logic of the missed-call panel without any window:
//
// - the group table: the PBX groups (parameters 0x2401 label, 0x2402
//   description, 0x2404 member list) that the own extension belongs to;
// - the rows of `missed` for those groups (LoadMissedCalls), reloaded when
//   the change counter `missed_flag` moved (CheckMissedFlag);
// - taking a row in hand for callback (ClaimMissedCall, CallBack), deleting
//   rows (the `calls` row of each is marked 5) and adding a caller's name
//   to the phone book table `newbook`.
//
// Every row carries a key that stays the same across reloads (the row's
// `Id` in `missed`), so a view keeps its selection by key.
//
// Failures are results, never exceptions: a load that fails keeps the rows
// shown before; a claim that another operator won is refused and nothing is
// dialled.
//
// Threading: the rows, the group table and the owner's identity are under
// one lock; Snapshot, Find, Groups and the setters may be called from any
// thread. The database operations (LoadMissedCalls, CheckMissedFlag,
// ClaimMissedCall, CallBack, DeleteMissedCalls, AddName) wait for the
// server: call them on a thread that may wait, or use the ...Later forms,
// which run them on the database module's thread (CallHandlerDb::Post), one
// after the other, and call `done` there (a window queues the result to its
// own thread). The
// observer is called on the thread that changed the rows, outside the lock.
// LoadMissedGroups uses the link: the owner thread only.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "history/CallHandlerDb.h"
#include "history/DbValues.h"

namespace zy {

class LinkClient;
struct PbxModel;

// Data-memory parameters of a PBX group (owner: the group's id).
inline constexpr uint16_t kGroupLabelParam = 0x2401;
inline constexpr uint16_t kGroupDescriptionParam = 0x2402;
inline constexpr uint16_t kGroupMembersParam = 0x2404;

// The period of CheckMissedFlag while the panel is shown.
inline constexpr std::chrono::milliseconds kMissedCheckPeriod{2000};

// Lengths the panel keeps.
inline constexpr size_t kMissedNumberMax = 99;  // caller number of a row
inline constexpr size_t kMissedTextMax = 49;    // text read back for dialling
inline constexpr size_t kGroupLabelMax = 9;
inline constexpr size_t kGroupDescriptionMax = 49;

// `missed`.`Flags`.
inline constexpr int kMissedFree = 0;
inline constexpr int kMissedServed = 1;
// (kMissedClaimed = 2 is in CallHandlerDb.h)
// `calls`.`Flags` of a call whose missed row was deleted.
inline constexpr int kCallsDeleted = 5;

// The icon of a row.
enum class MissedIcon : int {
  kFree = 0,         // not served: may be claimed
  kServedOther = 1,  // served by another extension
  kServedOwn = 2,    // served by this extension
  kClaimed = 5       // being called back by some extension
};
// From `Flags` and `ExtId` (qualified) of a row and the own qualified id.
MissedIcon MissedIconOf(int32_t flags, int32_t extId, uint16_t ownQualified);

struct MissedGroup {
  uint16_t id = 0;          // owner of the group's records
  std::string label;        // 0x2401, at most 9 characters
  std::string description;  // 0x2402, at most 49 characters; "" when none
  bool operator==(const MissedGroup&) const = default;
};

// The extension ids of a member list (0x2404): NUL-terminated hexadecimal
// texts; the last one may lack its NUL (it ends at the payload's end).
// Texts that are not hexadecimal within 16 bits are left out.
std::vector<uint16_t> ParseGroupMembers(std::string_view payload);
bool GroupHasMember(std::string_view payload, uint16_t ownId);

// The group table from the PBX's data memory: one range read of 0x2401,
// then 0x2402 and 0x2404 of each group; only the groups whose members
// include `ownId` (unqualified) are kept, however many. Nothing when the
// range read failed.
std::optional<std::vector<MissedGroup>> LoadMissedGroups(LinkClient& link, uint16_t ownId);

// One row of `SELECT * from missed` as the panel reads it. Positions: 0 Id,
// 1 caller number, 2 caller name, 3 CallTime, 4 ExtId, 5 Flags, 6 group,
// 9 occurrences, 10 must be present.
struct MissedRowFields {
  uint32_t id = 0;
  std::string number;  // whole (a view shows kMissedNumberMax characters)
  std::string name;
  std::string callTime;  // as stored
  int32_t extId = 0;
  int32_t flags = 0;
  uint16_t groupId = 0;     // qualified
  std::string occurrences;  // as stored
  bool operator==(const MissedRowFields&) const = default;
};
// Nothing for a row the panel skips: a NULL among the positions above, an
// `Id` that is not a number (decimal, or hexadecimal after "0x"), `ExtId`
// or `Flags` not decimal, a group id that is not decimal or over 16 bits.
std::optional<MissedRowFields> ParseMissedRow(const DbRow& row);

// A row as the panel shows it.
struct MissedRow {
  uint64_t key = 0;  // the `Id`; the same across reloads
  uint32_t id = 0;
  MissedIcon icon = MissedIcon::kFree;
  std::string number;
  std::string name;
  std::string callTime;
  std::string occurrences;
  uint16_t groupId = 0;  // the group's id (unqualified)
  std::string group;     // the group's description
  int32_t flags = 0;
  int32_t extId = 0;
  bool operator==(const MissedRow&) const = default;
};

// The characters of `number` a callback dials: '0'-'9', '*', '#' only.
std::string CallBackDigits(std::string_view number);

// The own extension, as the claims write it.
struct MissedOwner {
  uint16_t ownId = 0;  // unqualified
  uint8_t node = 0;
  std::string number;  // the extension's number text
  std::string name;    // the extension's name
};

enum class MissedLoad {
  kLoaded,    // the rows are the database's now
  kDbFailed,  // no connection or the statement failed: the rows stay
};

struct MissedCheck {
  bool read = false;                      // the change counter was read
  bool reloaded = false;                  // it had moved, and the rows were loaded again
  MissedLoad load = MissedLoad::kLoaded;  // the reload's result
};

enum class ClaimResult {
  kClaimed,   // the row was free and is now claimed by this extension
  kRefused,   // no such row, not free, or another claim won
  kDbFailed,  // no connection, or a statement failed
};

struct CallBackResult {
  enum Status {
    kDial,      // claimed: dial '0' and then `digits`
    kNotFree,   // the row's icon is not 0: nothing done
    kNoDigits,  // the number holds nothing to dial: not claimed
    kNoRow,     // no such row in the list
    kRefused,   // the claim failed: nothing dialled
    kDbFailed,
  };
  Status status = kNoRow;
  std::string digits;  // what to dial after the '0'
};

struct DeleteResult {
  size_t deleted = 0;      // `missed` rows deleted
  size_t callsMarked = 0;  // `calls` rows set to 5
  bool bumped = false;     // the change counter was raised
  bool ok = false;         // every statement ran
};

enum class AddNameResult {
  kAdded,     // inserted; the row shows the name
  kEmpty,     // no name given: nothing done
  kNoRow,     // no such row in the list
  kTooLong,   // the statement would not fit: nothing written
  kDbFailed,  // not written; the row keeps its name
};

// What a view hears: the whole list is new (a load).
struct MissedChange {
  enum Kind { kReload, kUpdated };
  Kind kind = kReload;
  uint64_t key = 0;  // the row's key for kUpdated
};

class MissedCalls {
 public:
  using Observer = std::function<void(const MissedChange&)>;

  explicit MissedCalls(CallHandlerDb& db);
  // Waits for the queued work of the database thread.
  ~MissedCalls();
  MissedCalls(const MissedCalls&) = delete;
  MissedCalls& operator=(const MissedCalls&) = delete;

  void SetOwner(MissedOwner owner);
  MissedOwner Owner() const;
  void SetGroups(std::vector<MissedGroup> groups);
  std::vector<MissedGroup> Groups() const;
  void SetObserver(Observer observer);
  // The period of the checks (kMissedCheckPeriod; tests inject a short one).
  void SetCheckPeriod(std::chrono::milliseconds period) { period_ = period; }
  std::chrono::milliseconds CheckPeriod() const { return period_; }

  // Reads the change counter and the rows of the own groups. On failure the
  // rows stay as they were.
  MissedLoad LoadMissedCalls();
  // Reloads when the change counter differs from the one seen at the last
  // load (or nothing was loaded yet).
  MissedCheck CheckMissedFlag();
  // Claims row `id` for this extension: only a free row, and only when the
  // update changed exactly that row.
  ClaimResult ClaimMissedCall(uint32_t id);
  // The callback of row `id`: when its icon is 0 and its number has digits,
  // claims it and raises the change counter; the caller dials '0' and the
  // digits on kDial.
  CallBackResult CallBack(uint32_t id);
  // Deletes the rows (the `calls` row of each marked 5 first; a row whose
  // mark failed stays), then raises the change counter once. The settings
  // password is the caller's task.
  DeleteResult DeleteMissedCalls(const std::vector<uint32_t>& ids);
  // Adds the row's caller number with `name` to `newbook`; the row shows
  // the name only when the insert ran.
  AddNameResult AddName(uint32_t id, std::string_view name);

  // The same on the database thread. CheckMissedFlagLater starts no second
  // check while one is queued or running: false then.
  bool CheckMissedFlagLater(std::function<void(MissedCheck)> done);
  void LoadMissedCallsLater(std::function<void(MissedLoad)> done);
  void CallBackLater(uint32_t id, std::function<void(CallBackResult)> done);
  void DeleteMissedCallsLater(std::vector<uint32_t> ids, std::function<void(DeleteResult)> done);
  void AddNameLater(uint32_t id, std::string name, std::function<void(AddNameResult)> done);
  // Waits until the queued work is done.
  void Drain() { db_.Drain(); }

  // Removes the rows (the panel was hidden); the next check loads again.
  void Clear();
  std::vector<MissedRow> Snapshot() const;
  std::optional<MissedRow> Find(uint64_t key) const;
  size_t Size() const;
  // The change counter seen at the last load; nothing before one.
  std::optional<uint32_t> LastSeen() const;

 private:
  void Notify(const MissedChange& change);

  CallHandlerDb& db_;
  mutable std::mutex mutex_;
  MissedOwner owner_;
  std::vector<MissedGroup> groups_;
  std::vector<MissedRow> rows_;
  std::optional<uint32_t> lastSeen_;
  Observer observer_;
  std::chrono::milliseconds period_ = kMissedCheckPeriod;
  bool loaded_ = false;  // a load succeeded since the last Clear
  std::atomic<bool> checking_{false};
};

// The missed calls' place in the load of the model: after the extensions.
inline constexpr int kMissedGroupsLoadPlace = 4;
// Adds the missed calls' step to the model's load: on the first login, the
// group table of the logged-in extension (LoadMissedGroups; when the PBX
// does not answer it stays empty and the load goes on) and the owner (its
// id, the node number, its number and name from the extensions). Both
// outlive the model's load.
void AddMissedGroupsStep(PbxModel& model, MissedCalls& missed);

// The heartbeat indicator's text: the state's digit "0" to "3".
inline char HeartbeatDigit(const HeartbeatState& state) {
  return static_cast<char>('0' + (state.state & 3));
}

}  // namespace zy
