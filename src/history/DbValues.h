// Reading what the call handler's database returns, and the rules the phone
// applies to it: a row's columns by position, decimal values, the object id
// qualified with the PBX's node number, and the heartbeat's step.
//
// Everything here is plain computation on values (no server): the module
// (CallHandlerDb.h) reads rows through it, and it is tested and fuzzed alone.
//
// Threading: free functions and value types; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zy {

// A column's value as a decimal number: digits only (no sign, no blanks, no
// "0x", a leading 0 is still decimal), within 32 bits. Nothing otherwise.
std::optional<uint32_t> ParseDecimalU32(std::string_view text);
// The same for a signed value (an optional leading '-').
std::optional<int32_t> ParseDecimalI32(std::string_view text);

// The "ChPort" setting: a plain text-to-number conversion (leading blanks,
// then the leading decimal digits; empty or non-numeric text gives 0, the
// client library's default port). Nothing for a negative value or one above
// 65535, which no connection may use.
std::optional<uint16_t> ParsePortSetting(std::string_view text);

// One row of a result set, read by position. A position past the row's
// field count, or a NULL value, is absent. The row refers to the result
// set's memory: use it before the next row is fetched.
class DbRow {
 public:
  DbRow() = default;
  // `values[i]` is null for NULL; `lengths[i]` its length in bytes (values
  // may hold NUL bytes); `lengths` may be null for NUL-terminated values.
  DbRow(const char* const* values, const unsigned long* lengths, unsigned fieldCount)
      : values_(values), lengths_(lengths), fieldCount_(fieldCount) {}

  unsigned FieldCount() const { return fieldCount_; }
  std::optional<std::string_view> Text(unsigned position) const;
  std::optional<uint32_t> Unsigned(unsigned position) const;
  std::optional<int32_t> Signed(unsigned position) const;

 private:
  const char* const* values_ = nullptr;
  const unsigned long* lengths_ = nullptr;
  unsigned fieldCount_ = 0;
};

// A 16-bit PBX object id with node number `node` folded in, as the database
// rows of missed calls hold it: each step runs on the value the step before
// left.
uint16_t QualifyObjectId(uint16_t id, uint8_t node);

// The heartbeat: the call handler application keeps a counter increasing
// while it runs. State 0 nothing read yet, 1 first value read, 2 changed at
// the last comparison, 3 unchanged over one polling period (stalled).
struct HeartbeatState {
  uint8_t state = 0;
  uint32_t last = 0;
  bool operator==(const HeartbeatState&) const = default;
};

// What the poll asks of its timer.
enum class PeriodRequest { Keep, Slow, Fast };
inline constexpr int kHeartbeatFirstMs = 10000;  // the period the timer starts with
inline constexpr int kHeartbeatSlowMs = 60000;
inline constexpr int kHeartbeatFastMs = 10000;
// The new period in milliseconds; 0 for Keep.
int PeriodMs(PeriodRequest request);
// "keep", "60000" or "10000".
std::string_view PeriodText(PeriodRequest request);

struct HeartbeatStep {
  HeartbeatState next;
  PeriodRequest request = PeriodRequest::Keep;
  bool operator==(const HeartbeatStep&) const = default;
};
// One poll: `value` is the counter read, nothing when the read failed, came
// back empty or NULL (then nothing changes and the period stays).
HeartbeatStep StepHeartbeat(HeartbeatState before, std::optional<uint32_t> value);

}  // namespace zy
