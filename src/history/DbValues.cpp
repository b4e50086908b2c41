/*
 * Turns the database's column texts into numbers, reads a row's columns by position, folds a node
 * number into object ids and steps the heartbeat's poll state, all as plain computation on the
 * arguments.
 */
#include "history/DbValues.h"

#include <cstring>

namespace zy {

namespace {

// Checking against max after every digit keeps the 64-bit value from overflowing, because max is
// at most 0xFFFFFFFF; "4294967296" fails at its last digit.
std::optional<uint64_t> Digits(std::string_view text, uint64_t max) {
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    if (value > max) return std::nullopt;
  }
  return value;
}

}  // namespace

std::optional<uint32_t> ParseDecimalU32(std::string_view text) {
  const auto v = Digits(text, 0xFFFFFFFFull);
  if (!v) return std::nullopt;
  return static_cast<uint32_t>(*v);
}

std::optional<int32_t> ParseDecimalI32(std::string_view text) {
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  // A negative value may reach 2^31 in magnitude, so "-2147483648" parses; "-" alone leaves an
  // empty text and fails.
  const auto v = Digits(text, negative ? 0x80000000ull : 0x7FFFFFFFull);
  if (!v) return std::nullopt;
  return negative ? static_cast<int32_t>(-static_cast<int64_t>(*v)) : static_cast<int32_t>(*v);
}

std::optional<uint16_t> ParsePortSetting(std::string_view text) {
  // Unlike the column parsers this stops at the first non-digit: "80x" gives 80, "abc" and "+"
  // give 0, "-0" gives 0 and "-5" gives nothing.
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  uint64_t value = 0;
  bool any = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    any = true;
    value = value * 10 + static_cast<uint64_t>(text[i] - '0');
    if (value > 65535) return std::nullopt;
  }
  if (negative && any && value != 0) return std::nullopt;
  return static_cast<uint16_t>(value);
}

std::optional<std::string_view> DbRow::Text(unsigned position) const {
  if (!values_ || position >= fieldCount_) return std::nullopt;
  const char* v = values_[position];
  if (!v) return std::nullopt;
  return std::string_view(v, lengths_ ? lengths_[position] : std::strlen(v));
}

std::optional<uint32_t> DbRow::Unsigned(unsigned position) const {
  const auto text = Text(position);
  return text ? ParseDecimalU32(*text) : std::nullopt;
}

std::optional<int32_t> DbRow::Signed(unsigned position) const {
  const auto text = Text(position);
  return text ? ParseDecimalI32(*text) : std::nullopt;
}

uint16_t QualifyObjectId(uint16_t id, uint8_t node) {
  unsigned v = id;
  // Example: id 0x8005 with node 3 gives 0xC00 | 0x8005 = 0x8C05, whose bits 0x4000 and 0x2000 are
  // clear, so that is the result; node 16 sets 0x4000 here and so starts the second step.
  if (v & 0x8000) v = ((node * 1024u) | (v & 0x83FF)) & 0xFFFF;
  if (v & 0x4000) v = ((node * 128u) | (v & 0xC07F)) & 0xFFFF;
  if (v & 0x2000) v = ((node * 64u) | (v & 0xE03F)) & 0xFFFF;
  return static_cast<uint16_t>(v);
}

int PeriodMs(PeriodRequest request) {
  switch (request) {
    case PeriodRequest::Slow:
      return kHeartbeatSlowMs;
    case PeriodRequest::Fast:
      return kHeartbeatFastMs;
    case PeriodRequest::Keep:
      break;
  }
  return 0;
}

std::string_view PeriodText(PeriodRequest request) {
  switch (request) {
    case PeriodRequest::Slow:
      return "60000";
    case PeriodRequest::Fast:
      return "10000";
    case PeriodRequest::Keep:
      break;
  }
  return "keep";
}

HeartbeatStep StepHeartbeat(HeartbeatState before, std::optional<uint32_t> value) {
  if (!value) return {before, PeriodRequest::Keep};
  const uint32_t v = *value;
  // Example: reads 5, 5, 5, 6 go from state 0 to 1 asking Slow, to 3 asking Fast, stay at 3
  // keeping the period, then to 2 asking Slow.
  switch (before.state) {
    case 0:
      return {{1, v}, PeriodRequest::Slow};
    case 1:
    case 2:
      if (v == before.last) return {{3, before.last}, PeriodRequest::Fast};
      return {{2, v}, PeriodRequest::Keep};
    default:
      if (v == before.last) return {{3, before.last}, PeriodRequest::Keep};
      return {{2, v}, PeriodRequest::Slow};
  }
}

}  // namespace zy
