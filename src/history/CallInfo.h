// The extension's call list: the calls the PBX reports with call records
// (0xFE36), merged into one list either grouped (one entry per number and
// type, with the number of occurrences) or expanded (one entry per call),
// kept between runs in the local store file "Dlps%04.4x.dat" or, with the
// call handler's database active, in its `dalmcalls` table.
//
// Every entry carries a key that stays the same while the entry is in the
// list (a new load or a clear gives new keys), so a view updates one row by
// its key instead of rebuilding.
//
// Threading: one lock guards the list, the mode flags and the observer.
// ApplyCallRecord runs on the link's receive thread; everything else on the
// owner thread (the window thread, the command-line client's main thread).
// The observer is called on the thread that changed the list, outside the
// lock: a window queues what it hears to its own thread. LoadCalls,
// DeleteCalls and RequestCallRecords may wait for the database or the PBX.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/PositionIndex.h"
#include "link/LinkClient.h"
#include "phone/Session.h"

namespace zy {

class CallHandlerDb;

// Call type bits; any other code of a record is stored as 0 (kept, never
// shown).
inline constexpr uint16_t kCallMissed = 1;
inline constexpr uint16_t kCallReceived = 2;
inline constexpr uint16_t kCallMade = 4;
inline constexpr uint16_t kCallTypeBits = kCallMissed | kCallReceived | kCallMade;

// Occurrences never grow beyond this.
inline constexpr uint16_t kMaxOccurrences = 32767;

// The type bits of a record's type code: 1, 2, 3 give 1, 2, 4; others 0.
uint16_t CallTypeBits(uint32_t code);

struct CCallEntry {
  uint64_t key = 0;       // stable while in the list; 0 before it is added
  uint16_t reserved = 0;  // the reserved field, carried along
  uint16_t type = 0;      // one of the bits above, or 0
  uint16_t occurrences = 0;
  uint16_t partyId = 0;
  uint32_t dateWord = 0;  // month << 24 | day << 16 | hour << 8 | minute
  uint8_t year = 0;       // year minus 2000
  uint32_t callId = 0;
  std::string number;  // Windows-1252

  int Month() const { return static_cast<int>(dateWord >> 24 & 0xFF); }
  int Day() const { return static_cast<int>(dateWord >> 16 & 0xFF); }
  int Hour() const { return static_cast<int>(dateWord >> 8 & 0xFF); }
  int Minute() const { return static_cast<int>(dateWord & 0xFF); }
  // Shown at all: exactly one of the three type bits.
  bool Showable() const {
    return type == kCallMissed || type == kCallReceived || type == kCallMade;
  }
  bool operator==(const CCallEntry&) const = default;
};

// A call record's payload (0xFE36): NUL-terminated texts, hexadecimal except
// the third, taken in order until the payload ends; a last text without its
// NUL ends at the payload's end; texts after the eighth are ignored; absent
// fields stay 0 and the number empty.
CCallEntry ParseCallRecord(std::span<const uint8_t> payload);

// The store file's name for an extension: "Dlps%04.4x.dat".
std::string CallStoreFileName(uint16_t ownId);

// The store's bytes for a list, and a list from the store's bytes (call ids
// 0). `complete` (when given) tells whether every byte belonged to a whole
// record; the whole records before a damaged one are returned either way.
std::vector<uint8_t> EncodeCallStore(const std::vector<CCallEntry>& entries);
std::vector<CCallEntry> DecodeCallStore(std::span<const uint8_t> bytes, bool* complete = nullptr);

// What happened to a change of the list, for a view.
struct CallsChange {
  enum Kind {
    kReload,  // the whole list is new (load, clear, mode change)
    kAdded,   // one entry appended
    kUpdated  // one entry changed in place
  };
  Kind kind = kReload;
  uint64_t key = 0;  // the entry's key for kAdded and kUpdated
};

enum class CallStoreLoad {
  kLoaded,      // the file was read whole (or the database answered)
  kMissing,     // no file: an empty list
  kDamaged,     // the records before the damage are in the list
  kUnreadable,  // the file exists but could not be read: it is kept as it is
  kDbFailed     // the database did not answer: an empty list
};

enum class CallStoreSave {
  kSaved,
  kSkipped,  // the database keeps the list, or no list has been loaded
  kKept,     // the store could not be read at load: it is not replaced
  kFailed    // not written; the store before stays as it was
};

class CCallInfo {
 public:
  using Observer = std::function<void(const CallsChange&)>;

  // `db` (may be null) is the call handler's database: while it is active
  // the list lives there instead of in the file.
  explicit CCallInfo(CallHandlerDb* db = nullptr) : db_(db) {}

  // The folder of the store file (the program's data folder).
  void SetStoreFolder(std::filesystem::path folder);
  std::filesystem::path StorePath(uint16_t ownId) const;
  void SetObserver(Observer observer);

  // Empties the list and fills it from the database (call handler active)
  // or from the store file of `ownId`.
  CallStoreLoad LoadCalls(uint16_t ownId);
  // Writes the store file of the extension loaded last: a temporary file
  // beside it, flushed to the disk, then renamed over it.
  [[nodiscard]] CallStoreSave SaveCalls();
  // Deletes the stored history: the file, or the database's rows of the
  // extension and then the PBX's records (0xFE2E). False when nothing was
  // deleted.
  [[nodiscard]] bool DeleteCalls(LinkClient& link);
  void ClearCalls();
  // Merges one call record (receive thread).
  void ApplyCallRecord(std::span<const uint8_t> payload);
  void ApplyEntry(CCallEntry record);
  // 0xFE20: the PBX sends its records of the extension, merged as they come.
  [[nodiscard]] bool RequestCallRecords(LinkClient& link);

  // Takes 0xFE36 frames whose subject is the link's own extension.
  [[nodiscard]] bool RegisterHandler(LinkClient& link);

  bool Expanded() const;
  void SetExpanded(bool expanded);
  // The shown types (bits 1, 2, 4); 0 at start.
  uint16_t TypeMask() const;
  void SetTypeMask(uint16_t mask);

  std::vector<CCallEntry> Snapshot() const;
  std::optional<CCallEntry> Find(uint64_t key) const;
  size_t Size() const;
  bool DatabaseActive() const;

 private:
  // All under mutex_.
  void ResetLocked();
  void AppendLocked(CCallEntry entry);
  void SetCallIdLocked(size_t index, uint32_t callId);
  // The entries of the same number and type, and of the same call (the
  // same number, type, year and date).
  static uint64_t GroupHash(const CCallEntry& e);
  static uint64_t SameCallHash(const CCallEntry& e);
  static bool SameGroup(const CCallEntry& a, const CCallEntry& b);
  static bool SameCall(const CCallEntry& a, const CCallEntry& b);
  // True when the record met an entry of the list (changed or older).
  bool MergeLocked(CCallEntry record, std::vector<CallsChange>& changes);
  void Notify(const CallsChange& change);
  CallStoreLoad LoadFromDb(uint16_t ownId, bool expanded, std::vector<CCallEntry>& out);

  CallHandlerDb* db_;
  mutable std::mutex mutex_;
  std::vector<CCallEntry> entries_;
  uint64_t firstKey_ = 1;  // key of entries_[0]; keys are firstKey_ + index
  uint64_t nextKey_ = 1;
  // Positions in entries_. The first entry of each number and type
  // (grouped merge).
  PositionIndex byGroup_;
  // Entries of each non-zero call id (expanded merge).
  PositionIndex byCallId_;
  // Entries without a call id by number, type, year and date (a call the
  // PBX sends again after a start).
  PositionIndex withoutId_;
  bool expanded_ = false;
  uint16_t typeMask_ = 0;
  Observer observer_;
  std::filesystem::path folder_ = ".";
  std::optional<uint16_t> storeOwner_;  // the extension whose store was loaded
  bool storeKept_ = false;              // its file could not be read
};

}  // namespace zy

namespace zy {

// The call list's places in the load of the model: the list first, the
// PBX's records last.
inline constexpr int kCallListLoadPlace = 1;
inline constexpr int kCallRecordsLoadPlace = 5;

// Adds the call list's steps to the model's load:
// - first, the list of the logged-in extension from its store (on a
//   reconnection the calls merged since the login are stored first, so the
//   reload loses none);
// - last, the PBX's records: asked for (0xFE20) while the call handler's
//   database is off; with it on, a reconnection reloads the list from the
//   database instead and the first login asks nothing (the database has
//   them, and asking would count them twice).
// `calls` must outlive the model's loads.
void AttachCallList(PbxModel& model, CCallInfo& calls);

}  // namespace zy
