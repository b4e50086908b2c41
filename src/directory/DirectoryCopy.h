// The phone's copy of a directory read from the PBX: the common part of the
// system directory (CPdirInfo) and the private speed dials (CPdipInfo).
//
// The copy is published as an immutable snapshot: a load builds the whole
// new copy aside and swaps it in at once, so a reader sees the old copy or
// the complete new one, never a half-filled or empty one in between. A
// snapshot handed out stays valid and unchanged for as long as it is held.
// Lookups by phone number and short number are indexed.
//
// Every change is written to the PBX first; the copy is then read again from
// the PBX (Reload), never edited in place. Reading drops the cached records
// of the family first, so the copy shows what the PBX holds now, not what
// this phone wrote or another station has since deleted.
//
// Threading: Snapshot(), IsLoaded() and the lookups from any thread (the
// receive thread's key labels, the call list, the pipe server). Load,
// Reload, Write, Delete and DeleteAll run synchronous link requests: the
// thread that owns the link's requests for the while (the owner thread or
// the session worker).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "directory/DirEntry.h"

namespace zy {

class LinkClient;
struct PbxModel;

// One published state of a directory's copy.
class DirectorySnapshot {
 public:
  DirectorySnapshot() = default;
  DirectorySnapshot(DirectoryKind kind, bool loaded, uint8_t digits, std::string prefix,
                    std::vector<CDirEntry> entries);

  DirectoryKind Kind() const { return kind_; }
  bool Loaded() const { return loaded_; }
  uint8_t Digits() const { return digits_; }
  const std::string& Prefix() const { return prefix_; }
  // In the order the records were found.
  const std::vector<CDirEntry>& Entries() const { return entries_; }

  const CDirEntry* FindByShortNumber(uint16_t shortNumber) const;
  // The first entry whose phone number equals `number` byte for byte.
  const CDirEntry* FindByPhoneNumber(std::string_view number) const;
  // The smallest short number no entry uses (nothing when all are used).
  std::optional<uint16_t> NextFreeShortNumber() const;
  // The largest short number plus one that fits the digits (10^digits,
  // at most 65536): short numbers below it are valid.
  uint32_t ShortNumberLimit() const;
  std::string DisplayShortNumber(uint16_t shortNumber) const;
  // Entries whose area (0-based) is `area`, in list order.
  std::vector<CDirEntry> EntriesOfArea(uint8_t area) const;

 private:
  DirectoryKind kind_ = DirectoryKind::kSystem;
  bool loaded_ = false;
  uint8_t digits_ = kDefaultDigits;
  std::string prefix_;
  std::vector<CDirEntry> entries_;
  std::unordered_map<std::string, size_t> byNumber_;  // first entry per number
  std::unordered_map<uint16_t, size_t> byShort_;
};

using DirectorySnapshotPtr = std::shared_ptr<const DirectorySnapshot>;

// Why a write did not go out.
enum class WriteStatus {
  kOk,
  kTooLong,     // the record would exceed 100 bytes (message 61835)
  kBadText,     // a NUL in the name or number
  kOutOfRange,  // a private short number above 99
  kNoLink,      // no link, or the send failed
};

class DirectoryCopy {
 public:
  explicit DirectoryCopy(DirectoryKind kind);
  virtual ~DirectoryCopy() = default;
  DirectoryCopy(const DirectoryCopy&) = delete;
  DirectoryCopy& operator=(const DirectoryCopy&) = delete;

  DirectoryKind Kind() const { return kind_; }
  // The current copy; never null.
  DirectorySnapshotPtr Snapshot() const;
  bool IsLoaded() const { return Snapshot()->Loaded(); }

  // Reads the copy from the PBX and publishes it whole. False (and the copy
  // empty, not loaded) when the prefix is missing or the range read fails.
  [[nodiscard]] bool Load(LinkClient& link);
  // The same: a reload after a change.
  [[nodiscard]] bool Reload(LinkClient& link) { return Load(link); }
  // Empties the copy and clears its loaded flag.
  void Clear();

  // Writes one entry's record (0xFE12).
  [[nodiscard]] WriteStatus Write(LinkClient& link, const CDirEntry& entry);
  // Deletes one record (0xFE13). Always sent, cached or not: after a
  // reconnection the cache is empty but the PBX still holds the record.
  [[nodiscard]] bool Delete(LinkClient& link, uint16_t shortNumber);
  // Deletes every record of the copy in the PBX and empties the copy.
  [[nodiscard]] bool DeleteAll(LinkClient& link);

  // Lookups on the current copy (copies, safe from any thread).
  std::optional<CDirEntry> FindByShortNumber(uint16_t shortNumber) const;
  std::optional<CDirEntry> FindByPhoneNumber(std::string_view number) const;
  std::optional<uint16_t> NextFreeShortNumber() const;
  std::string DisplayShortNumber(uint16_t shortNumber) const;

 protected:
  // The data-memory key of an entry's record; the private directory needs
  // the extension's object id.
  virtual uint16_t OwnerOf(const LinkClient& link, uint16_t shortNumber) const = 0;
  virtual uint16_t ParameterOf(uint16_t shortNumber) const = 0;
  void Publish(DirectorySnapshotPtr snapshot);

 private:
  [[nodiscard]] bool LoadSystem(LinkClient& link, DirectorySnapshotPtr& out);
  [[nodiscard]] bool LoadPrivate(LinkClient& link, DirectorySnapshotPtr& out);

  const DirectoryKind kind_;
  mutable std::mutex mutex_;  // guards snapshot_ (the pointer, not what it points to)
  DirectorySnapshotPtr snapshot_;
};

// The PBX's shared system directory.
class CPdirInfo : public DirectoryCopy {
 public:
  CPdirInfo() : DirectoryCopy(DirectoryKind::kSystem) {}

  [[nodiscard]] bool LoadDirectory(LinkClient& link) { return Load(link); }
  void ClearDirectory() { Clear(); }
  [[nodiscard]] WriteStatus WriteDirEntry(LinkClient& link, const CDirEntry& entry) {
    return Write(link, entry);
  }
  [[nodiscard]] bool DeleteDirEntry(LinkClient& link, uint16_t shortNumber) {
    return Delete(link, shortNumber);
  }
  [[nodiscard]] bool DeleteAllDirEntries(LinkClient& link) { return DeleteAll(link); }

  // The name of the first entry whose phone number is exactly `number`
  // (the call list, queue, messages and key labels show it); indexed.
  std::optional<std::string> NameByNumber(std::string_view number) const;
  // Entries of one area (0-based), in list order.
  std::vector<CDirEntry> EntriesOfArea(uint8_t area) const;

 protected:
  uint16_t OwnerOf(const LinkClient& link, uint16_t shortNumber) const override;
  uint16_t ParameterOf(uint16_t shortNumber) const override;
};

// The extension's private speed dials (short numbers 0..99).
class CPdipInfo : public DirectoryCopy {
 public:
  CPdipInfo() : DirectoryCopy(DirectoryKind::kPrivate) {}

  [[nodiscard]] bool LoadPrivateDirectory(LinkClient& link) { return Load(link); }
  void ClearDirectory() { Clear(); }
  [[nodiscard]] WriteStatus WritePrivateEntry(LinkClient& link, const CDirEntry& entry) {
    return Write(link, entry);
  }
  [[nodiscard]] bool DeletePrivateEntry(LinkClient& link, uint16_t shortNumber) {
    return Delete(link, shortNumber);
  }
  [[nodiscard]] bool DeleteAllDirEntries(LinkClient& link) { return DeleteAll(link); }

 protected:
  uint16_t OwnerOf(const LinkClient& link, uint16_t shortNumber) const override;
  uint16_t ParameterOf(uint16_t shortNumber) const override;
};

// Both directories of a session.
struct Directories {
  CPdirInfo system;
  CPdipInfo personal;
};

// The model's load step for the directories: the system directory, then the
// private one; on the first login both are read again, on a reconnection
// only those not loaded. False on the first that fails (a PBX without the
// directory prefix fails the login).
[[nodiscard]] bool LoadDirectories(LinkClient& link, Directories& directories, bool first);
// Makes LoadDirectories step 3 of the model's load (after the extensions).
// `directories` must outlive the model.
void AttachDirectories(PbxModel& model, Directories& directories);

}  // namespace zy
