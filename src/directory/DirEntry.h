// One entry of the system directory or of the private speed dials, and the
// data-memory records that carry entries to and from the PBX.
//
// System entry (parameter 0x2D20, owner = short number): routing, area
// (0-based), phone number and name, each a NUL-terminated text, the numbers
// in lower-case hexadecimal. Private entry (parameter 0x0300 + short number,
// owner = the extension's object id): routing, phone number, name. A record
// holds at most 100 bytes, its final NUL counted; a longer one is refused,
// never cut.
//
// Threading: plain values and pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zy {

// Which of the two directories.
enum class DirectoryKind { kSystem, kPrivate };

// Routing values of an entry.
inline constexpr uint16_t kRoutingDefault = 0x7FFF;
inline constexpr uint16_t kRoutingNone = 0;
inline constexpr uint16_t kRoutingRoute = 0x0300;  // + the route number (low byte)
inline constexpr uint16_t kRoutingLine = 0x4000;   // + the line id (without bit 14)

// Data-memory parameters and owners of the directories.
inline constexpr uint16_t kParamDirDigits = 0x2D10;    // owner 0, decimal text
inline constexpr uint16_t kParamServiceCode = 0x2501;  // the prefixes
inline constexpr uint16_t kOwnerDirPrefix = 15;
inline constexpr uint16_t kOwnerPrivatePrefix = 19;
inline constexpr uint16_t kParamDirEntry = 0x2D20;      // owner = short number
inline constexpr uint16_t kParamPrivateEntry = 0x0300;  // + short number, owner = ownId
inline constexpr uint8_t kDefaultDigits = 3;
inline constexpr uint8_t kPrivateDigits = 2;
inline constexpr size_t kMaxRecordBytes = 100;  // the final NUL counted
inline constexpr int kAreaCount = 16;

struct CDirEntry {
  uint16_t shortNumber = 0;
  uint16_t routing = kRoutingDefault;
  std::string name;         // Windows-1252
  std::string phoneNumber;  // Windows-1252
  uint8_t area = 0;         // 0..15, shown and exchanged as 1..16; 0 in private entries
  bool operator==(const CDirEntry&) const = default;
};

// The four choices of the editor's "Instradamento" group.
enum class RoutingChoice { kDefault, kNone, kRoute, kLine };

// The choice a routing value opens with. The line bit 0x4000 is tested
// before the route bits 0x0300, so a line whose id has bit 8 or 9 set stays
// a line.
RoutingChoice RoutingChoiceOf(uint16_t routing);
// The routing value of a choice: the route number or the line id is used by
// kRoute and kLine only.
uint16_t MakeRouting(RoutingChoice choice, uint8_t routeNumber = 0, uint16_t lineId = 0);
// The route number (low byte) or line id (without bit 14) a routing names.
inline uint8_t RouteOf(uint16_t routing) { return static_cast<uint8_t>(routing & 0xFF); }
inline uint16_t LineOf(uint16_t routing) { return static_cast<uint16_t>(routing & ~kRoutingLine); }

// Why a record cannot be built.
enum class RecordStatus {
  kOk,
  kTooLong,  // more than 100 bytes with its final NUL
  kBadText,  // a name or number holding a NUL byte
};

// The record of an entry, fields joined with NUL bytes (a 0xFF byte in a
// name is a letter and stays). `out` is set only when the status is kOk.
[[nodiscard]] RecordStatus EncodeSystemRecord(const CDirEntry& entry, std::string& out);
[[nodiscard]] RecordStatus EncodePrivateRecord(const CDirEntry& entry, std::string& out);
[[nodiscard]] RecordStatus EncodeRecord(DirectoryKind kind, const CDirEntry& entry,
                                        std::string& out);

// An entry from a record's payload, read only within the payload: a missing
// field (or a last one without its NUL) is taken up to the payload's end or
// left at its default; a hexadecimal field that is not hexadecimal or does
// not fit (routing above 0xFFFF, area above 15) keeps its default.
CDirEntry ParseSystemRecord(uint16_t shortNumber, std::string_view payload);
CDirEntry ParsePrivateRecord(uint16_t shortNumber, std::string_view payload);

// The decimal digits setting of the PBX: 1..5, anything else (missing,
// not a number, out of range, overflowing) gives 3.
uint8_t ParseDigits(std::string_view text);

// The short number as shown and dialled: the prefix, then the number
// zero-padded to `digits` digits. The prefix is copied, never interpreted.
std::string DisplayShortNumber(std::string_view prefix, uint8_t digits, uint16_t shortNumber);

}  // namespace zy
