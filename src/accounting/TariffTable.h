// The tariff table: a semicolon-separated text file that groups number
// prefixes into tariff classes and gives each class time bands (a fixed
// charge per answered call and a rate per minute, by weekday and on
// holidays), and the holidays themselves.
//
// File format, one record a line (LF or CR LF), the first line a heading:
//   0;NAME;PREFIX,PREFIX,...        an outgoing class
//   1;NAME;PREFIX,PREFIX,...        an incoming class
//   2;CLASS;-;HH.MM;HH.MM;DAYS;FIXED;RATE   a band of a class defined above
//   3;-;-;-;-;-;-;-;DAY;MONTH       a holiday
// Times take '.' or ':'; days are two-letter codes (DO LU MA ME GI VE SA,
// FE for holidays) in either case, separated by blanks. A record ends at the
// ';' after its last field (the rest of the line is ignored) or at the end
// of its line; the end of the file ends the last line. Class lines of the
// same name and direction merge into one class.
//
// Threading: pure functions, any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/StringTable.h"

namespace zy {

// Day mask bits; the bit of a weekday is 1 << weekday (Sunday 0).
inline constexpr uint8_t kDaySunday = 0x01;
inline constexpr uint8_t kDayMonday = 0x02;
inline constexpr uint8_t kDayTuesday = 0x04;
inline constexpr uint8_t kDayWednesday = 0x08;
inline constexpr uint8_t kDayThursday = 0x10;
inline constexpr uint8_t kDayFriday = 0x20;
inline constexpr uint8_t kDaySaturday = 0x40;
inline constexpr uint8_t kDayHoliday = 0x80;

// A tariff class.
struct CPrefix {
  uint16_t classId = 0;  // 0, 1, 2, ... in the order of the class lines
  std::string name;
  std::vector<std::string> prefixes;  // digit strings; an empty one matches nothing
  bool incoming = false;
  bool operator==(const CPrefix&) const = default;
};

// A time band of a class.
struct CCharge {
  uint16_t classId = 0;
  uint16_t start = 0;  // hour * 256 + minute
  uint16_t end = 0;
  uint16_t rate = 0;   // per minute
  uint16_t fixed = 0;  // per answered call
  uint8_t dayMask = 0;
  bool incoming = false;
  bool operator==(const CCharge&) const = default;
};

struct CHoliday {
  uint8_t day = 0;
  uint8_t month = 0;
  bool operator==(const CHoliday&) const = default;
};

// What a table file holds, in file order.
struct TariffTable {
  std::vector<CPrefix> outgoingClasses;
  std::vector<CCharge> outgoingBands;
  std::vector<CPrefix> incomingClasses;
  std::vector<CCharge> incomingBands;
  std::vector<CHoliday> holidays;
};

// A table file larger than this is refused as unreadable (message 399).
inline constexpr std::size_t kMaxTariffFileSize = 16u * 1024 * 1024;

enum class TariffLoadStatus {
  Ok,
  OpenFailed,  // 397
  ReadFailed,  // 399: a read error, or a file over kMaxTariffFileSize
  LineErrors,  // 401 with the line numbers
};

struct [[nodiscard]] TariffLoadResult {
  TariffLoadStatus status = TariffLoadStatus::Ok;
  // Complete on success; with line errors, what parsed (not to be used).
  TariffTable table;
  // The lines in error, in file order (the heading is line 1).
  std::vector<uint32_t> errorLines;

  bool ok() const { return status == TariffLoadStatus::Ok; }
  // 397, 399, 401, or 0 on success.
  int StringId() const;
  // The message to show (Windows-1252), empty on success. The line list of
  // 401 is "3,7,12"; past the first kMaxListedErrorLines it ends in ",...".
  std::string Message(Language language) const;
};

inline constexpr std::size_t kMaxListedErrorLines = 100;

// Parses the bytes of a table file. `outgoing` and `incoming` say which
// directions are charged by table: bands of a direction that is not are
// dropped unchecked, and on success its classes are emptied.
TariffLoadResult ParseTariffTable(std::string_view bytes, bool outgoing, bool incoming);

// Reads the file at `path` and parses it.
TariffLoadResult LoadTariffTable(const std::string& path, bool outgoing, bool incoming);

}  // namespace zy
